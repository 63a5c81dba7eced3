#pragma once
// The headless game with the shipped entity definitions, data tables and
// skeletons loaded, a floor, and recorders of what reaches an object or the
// global queue.

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "../physics/recorder.h"
#include "config/configloader.h"
#include "config/defaultconfig.h"
#include "config/gamedata.h"
#include "eventsystem/eventqueue.h"
#include "game/effects/gameeffects.h"
#include "game/entityfactory/entityfactory.h"
#include "game/events/physicsevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/globalobjectregistry.h"
#include "game/mechanics/drops/spawntable.h"
#include "game/mechanics/fightsystem/effectsystem/effectfactory.h"
#include "game/mechanics/fightsystem/globalmodifiers.h"
#include "game/mechanics/fightsystem/weapondefinitions.h"
#include "game/mechanics/progress/progress.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/transform.h"
#include "input/mapping/gameactions.h"
#include "input/systemevent.h"
#include "input/systemeventqueue.h"
#include "physics/collisionlayers.h"
#include "shippedskeleton.h"
#include "soundtestsupport.h"
#include "testcore.h"
#include "util/random/easyrandom.h"

namespace vantorq::test {

// Every object the entity factory builds while the recorder lives: its type,
// where and on which layer it was made, and the kicks and spins it gets.
class CreationRecorder {
 public:
  struct Created {
    std::string type;
    glm::vec2 position{0.0f, 0.0f};
    rendering::DrawLayer layer = rendering::DrawLayer::INVALID;
    std::vector<ApplyPhysicsKickEvent> kicks;
    std::vector<SetAngularVelocityEvent> spins;
    std::vector<eventsystem::ScopedConnection> connections;
    void Kick(const ApplyPhysicsKickEvent& event) { kicks.push_back(event); }
    void Spin(const SetAngularVelocityEvent& event) { spins.push_back(event); }
  };

  explicit CreationRecorder(EntityFactory& factory) : factory_(factory) {
    id_ = factory_.AddCreationCallback([this](GameObject* object) {
      Created& entry = created.emplace_back();
      entry.type = object->GetType();
      entry.position = object->GetTransform()->GetPosition();
      entry.layer = object->GetDrawLayer();
      eventsystem::EventQueue& queue = object->GetEventQueue();
      entry.connections.push_back(queue.Connect(&entry, &Created::Kick));
      entry.connections.push_back(queue.Connect(&entry, &Created::Spin));
    });
  }
  ~CreationRecorder() { factory_.RemoveCreationCallback(id_); }
  CreationRecorder(const CreationRecorder&) = delete;
  CreationRecorder& operator=(const CreationRecorder&) = delete;

  std::deque<Created> created;  // a deque: the entries stay where they are

 private:
  EntityFactory& factory_;
  EntityFactory::CallbackId id_{};
};

// On the test core, or on a core of the test's own made from it.
template <typename Core = TestCore>
class GameplayOn : public ::testing::Test {
 protected:
  GameplayOn() {
    // The game's draws (a shell's kick and spin, damage rolls, drops) come
    // from this thread's engine, seeded from the device: fixed here, so that
    // every run of a case plays the same frames. A case that wants other
    // draws seeds it again.
    random::GetThreadEngine().seed(kSeed);
    for (const char* file : {"assets/config/entity", "assets/config/weapons.toml",
                             "assets/config/effects.toml", "assets/config/progress.toml",
                             "assets/config/spawntable.toml", "assets/config/collisiontable.csv"}) {
      core.Workdir().CopyFromSource(file);
    }
    core.Workdir().CopyFromSource(kBankFolder);
    ResetTables();
    effectsystem::RegisterGameEffects(effectsystem::EffectFactory::Instance());
    core.GetSound();
    core.GetEntityFactory().LoadDefinitions("assets/config/entity/main.vscm",
                                            "assets/config/entity/interfaces.vscm");
    core.AddWall({{-3000.0f, -100.0f}, {3000.0f, 0.0f}});
    // The owned upgrade levels are configuration keys: the built-in ones, as
    // a fresh start has them (the progress file names only such keys).
    DataStore defaults;
    config::detail::ResetToDefaults(defaults);
    for (auto [it, end] = defaults.PrefixRange("game.cvar.progress."); it != end; ++it) {
      config::LiveConfig[it->first] = it->second;
    }
    // What the core does at its start: heal orbs heal, magnets reach as far
    // as the bought upgrades say.
    statsystem::GlobalModifiers::UpdateProgressUpgradeStats();
    config::globalGamedata.coins = 0;
    config::globalGamedata.circuits = 0;
    eventsystem::GlobalEventQueue::DispatchQueuedEvents();
  }
  ~GameplayOn() override {
    GlobalObjectRegistry::Get().player.Reset();
    ResetTables();
  }

  // The shipped collision table too: in the test core's own one the robot
  // meets pickups' bodies, and pickups meet one another.
  static void ResetTables() {
    CollisionFilters::ResetForTests();
    GlobalWeapons::ResetForTests();
    GlobalSpawnTable::ResetForTests();
    GlobalProgress::ResetForTests();
    effectsystem::EffectFactory::Instance().ResetForTests();
  }

  // Named after its type without a name.
  GameObject* Create(const std::string& type, glm::vec2 at, const std::string& name = "") {
    EntityCreationData data;
    data.core = &core;
    data.type = type;
    data.name = name;
    data.position = at;
    return core.GetEntityFactory().CreateAndAddGameObject(data);
  }
  // The shipped robot, registered as the player.
  GameObject* Robot(glm::vec2 at) {
    GameObject* robot = Create("PlayerRobot", at);
    if (robot != nullptr) GlobalObjectRegistry::Get().player.Watch(robot);
    return robot;
  }
  // The mouse cursor on a point of the world.
  void AimAt(glm::vec2 world) {
    const rendering::CameraView& view = core.GetCamera().GetView();
    const glm::vec2 screen = (world - view.GetScaledOrigin()) * view.GetZoom();
    SystemEvent event(SystemEventType::CursorPos);
    event.x = static_cast<int>(std::lround(screen.x));
    event.y = static_cast<int>(std::lround(screen.y));
    core.GetSystemEventQueue().PostSystemEvent(event);
  }
  void Action(GameAction action) {
    SystemEvent event(SystemEventType::GameActionInput);
    event.code = static_cast<std::int32_t>(action);
    core.GetSystemEventQueue().PostSystemEvent(event);
  }
  std::size_t CountOf(const std::string& type) {
    std::size_t n = 0;
    for (const auto& object : core.GetGameObjectList().GetObjects()) n += object->GetType() == type;
    return n;
  }

  static constexpr random::Engine::result_type kSeed = 20261217;

  RecordedSound sound;
  Core core;

 private:
  static std::vector<std::string> Ids() {
    std::vector<std::string> ids = WorldObjectSkeletonIds();
    ids.push_back("robot");
    return ids;
  }
  ShippedSkeletons skeletons_{core, Ids()};
};

using Gameplay = GameplayOn<>;

}  // namespace vantorq::test
