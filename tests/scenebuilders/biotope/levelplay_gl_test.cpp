// The shipped "default" world loaded and built by a real core under a GL
// context, as a game load does: laid out, its resources loaded, the level
// built, the additions applied and the build completed. Then the robot runs
// through its first map, jumping where the ground steps up, with the camera
// following, and the core's render pipeline draws frames that are read back.
// The physics bodies are outlined by the physics debug drawing over the
// scene, so that the robot's body and the walls show against the tiles.
// With VANTORQ_SCREENSHOT=<folder> the frames are written there as
// level-start.ppm and level-run.ppm. A world of the shipped maps that script
// their levels is played too: a pressure plate opening a gate, a lift on its
// path and a teleporter pair; and the voice boss's hall, from its trigger
// through the fight to the boss's death (voice-fight.ppm).

#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../../game/components/physics/recorder.h"
#include "config/gamedata.h"
#include "core/core.h"
#include "coretestfixture.h"
#include "eventsystem/eventqueue.h"
#include "game/components/fight/damagerouter.h"
#include "game/components/functions/entityspawnpointcomponent.h"
#include "game/components/graphics/doorcomponent.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/enemies/voiceboss/voicebehaviourcomponent.h"
#include "game/events/fightevents.h"
#include "game/events/physicsevents.h"
#include "game/events/userinputevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "gltestenvironment.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/systems/box2ddebug/box2ddebugrenderer.h"
#include "input/mapping/gameactions.h"
#include "physics/collisionlayers.h"
#include "physics/physicsworld.h"
#include "resources/core/resourcelist.h"
#include "scenebuilders/biotope/biotopescene.h"
#include "util/random/easyrandom.h"

namespace vantorq {
namespace {

constexpr glm::ivec2 kSize{1280, 720};
constexpr float kFrameTime = 1.0f / 60.0f;

class LevelPlay : public test::CoreTest {
 protected:
  void SetUp() override {
    test::CoreTest::SetUp();
    for (const char* shipped :
         {"assets/maps", "assets/config/world.toml", "assets/config/collisiontable.csv",
          "assets/textures", "assets/resourcegroups", "assets/animations", "assets/particles"}) {
      workdir_->CopyFromSource(shipped);
    }
    CollisionFilters::ResetForTests();
    // The level's draws (where a spawner puts an enemy, damage rolls) come
    // from this thread's engine, seeded from the device: fixed, so that each
    // run plays the same frames.
    random::GetThreadEngine().seed(kSeed);
    config::globalGamedata.ambientLight = glm::vec3(1.0f);
    mainLoop_->window.size = kSize;
    target_ = std::make_unique<test::ReadbackTarget>(kSize);
    StartCore();
  }
  void TearDown() override {
    GlobalObjectRegistry::Get().player.Reset();
    scene_.reset();
    core_.reset();
    target_.reset();
    config::globalGamedata.ambientLight = glm::vec3(0.0f);
    CollisionFilters::ResetForTests();
    test::CoreTest::TearDown();
  }

  // Loaded on the main thread (as the menu's world is) and built.
  void LoadAndBuild(const std::string& name) {
    bool loaded = false;
    scene_ = std::make_unique<BiotopeScene>(
        name, &GetCore(), [&] { loaded = true; }, [](float) {});
    scene_->LayoutWorld();
    scene_->PrepareResourceLoad(BiotopeScene::kAllResources);
    GetCore().SetWorldInfo(biotope::MakeWorldInfo(scene_->GetWorld()));
    scene_->StartResourceLoad();
    ASSERT_TRUE(RunUntil([&] { return loaded; }));
    scene_->BuildWorld();
    GetCore().GetGameObjectList().HandleObjectChanges();
    GetCore().GetGameObjectList().NotifyWorldBuild();
  }

  // What the core's update runs once the game has started, from the frame's
  // start (which empties the frame's debug drawing).
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) {
      GetCore().OnFrameBegin();
      eventsystem::GlobalEventQueue::DispatchQueuedEvents();
      GetCore().GetPhysicsWorld().Step(kFrameTime, 8, 3);
      GetCore().GetGameObjectList().Update(kFrameTime);
    }
  }
  void Act(GameAction action) {
    GlobalObjectRegistry::Get().player->PostEvent(GameActionEvent(action));
  }
  glm::vec2 PositionOf(const std::string& name) {
    GameObject* object = GetCore().GetGameObjectList().FindGameObjectByName(name);
    EXPECT_NE(object, nullptr) << name;
    return object != nullptr ? object->GetTransform()->GetWorldPosition() : glm::vec2(0.0f);
  }
  // The robot put there at once, the camera with it, and left to settle.
  void PutRobot(glm::vec2 at) {
    SetObjecPositionEvent move;
    move.position = at;
    GlobalObjectRegistry::Get().player->PostEvent(move);
    Step(20);
  }
  // A robot that is gone (killed) fails the case instead of ending the program.
  glm::vec2 RobotPosition() {
    GameObject* robot = GlobalObjectRegistry::Get().player.Get();
    EXPECT_NE(robot, nullptr) << "the robot is gone";
    return robot != nullptr ? robot->GetTransform()->GetWorldPosition() : glm::vec2(0.0f);
  }
  // The robot outlasts what attacks it: the cases watch the level.
  void RobotOutlastsTheFight() {
    GameObject* robot = GlobalObjectRegistry::Get().player.Get();
    ASSERT_NE(robot, nullptr);
    auto* stats = robot->GetComponent<EntityStatsComponent>();
    ASSERT_NE(stats, nullptr);
    stats->hp = stats->maxHp = 1.0e7f;
  }

  // Non-black pixels of the frame.
  std::size_t Drawn(const std::vector<std::uint8_t>& rgba, glm::ivec2 from, glm::ivec2 to) {
    std::size_t n = 0;
    for (int y = from.y; y < to.y; ++y) {
      for (int x = from.x; x < to.x; ++x) {
        const std::size_t i = (static_cast<std::size_t>(y) * kSize.x + x) * 4;
        n += rgba[i] + rgba[i + 1] + rgba[i + 2] > 0;
      }
    }
    return n;
  }
  // The frame as the core draws it, with the bodies outlined.
  std::vector<std::uint8_t> Render() {
    if (bodies_ == nullptr) {
      GameObjectCreationInfo info;
      info.core = &GetCore();
      info.drawLayer = rendering::DrawLayer::SceneOverlay;
      auto shapes = std::make_unique<GameObject>("shapes", "shapes", info, 0);
      bodies_ = shapes->GetObjectNode()->AddChild<rendering::Box2dDebugRenderer>();
      bodies_->SetFlags(b2Draw::e_shapeBit);
      GetCore().GetGameObjectList().AddGameObject(std::move(shapes));
      GetCore().GetGameObjectList().HandleObjectChanges();
    }
    bodies_->DrawWorld(GetCore().GetPhysicsWorld().GetWorld(), false);
    GetCore().Render();
    return target_->Pixels();
  }
  void Screenshot(const std::string& name) {
    if (const char* folder = std::getenv("VANTORQ_SCREENSHOT")) {
      target_->WritePpm((std::filesystem::path(folder) / (name + ".ppm")).string());
    }
  }

  static constexpr random::Engine::result_type kSeed = 20261217;

  std::unique_ptr<test::ReadbackTarget> target_;
  std::unique_ptr<BiotopeScene> scene_;
  rendering::Box2dDebugRenderer* bodies_ = nullptr;  // owned by its object
};

TEST_F(LevelPlay, TheRobotRunsThroughItsFirstMapWithTheCameraFollowing) {
  LoadAndBuild("default");
  const biotope::layout::World& world = scene_->GetWorld();
  GameObject* robot = GlobalObjectRegistry::Get().player.Get();
  ASSERT_NE(robot, nullptr);
  EXPECT_EQ(robot->GetType(), "Actor");

  // The robot stands where the map's Actor object is: the start map, after
  // the entrance, on its ground 256 pixels up.
  const biotope::layout::WorldMap& start = world.maps.at(1);
  ASSERT_EQ(start.path, "assets/maps/start.tmx");
  EXPECT_EQ(RobotPosition(), glm::vec2(start.offset.x + 136, 256));
  Step(30);
  EXPECT_NEAR(RobotPosition().x, start.offset.x + 136.0f, 1.0f);
  EXPECT_NEAR(RobotPosition().y, 256.0f, 2.0f);  // on the ground, not in it

  const glm::vec4 bounds(0.0f, 0.0f, world.length, world.height);
  auto checkView = [&] {
    const glm::vec4 view = GetCore().GetCamera().GetViewRect();
    EXPECT_GE(view.x, bounds.x);
    EXPECT_GE(view.y, bounds.y);
    EXPECT_LE(view.x + view.z, bounds.z);
    EXPECT_LE(view.y + view.w, bounds.w);
    return view;
  };
  const glm::vec4 first = checkView();
  EXPECT_GT(RobotPosition().x, first.x);
  EXPECT_LT(RobotPosition().x, first.x + first.z);

  const std::vector<std::uint8_t> standing = Render();
  Screenshot("level-start");
  // Tiles fill the lower part of the picture, where the ground is.
  EXPECT_GT(Drawn(standing, {0, 0}, {kSize.x, 200}), static_cast<std::size_t>(kSize.x * 150));

  // Run to the right, jumping now and then: up the ramp, out of the pit,
  // over the last step.
  const float end = static_cast<float>(start.offset.x + start.map->width * start.map->tileWidth);
  Act(GameAction::MOVE_RIGHT_START);
  int frames = 0;
  glm::vec4 view = first;
  for (; frames < 1800 && RobotPosition().x < end + 64.0f; ++frames) {
    if (frames % 45 == 0) Act(GameAction::JUMP);
    if (frames % 45 == 20) Act(GameAction::JUMP_STOP);
    Step(1);
    view = checkView();
    // The camera keeps the robot in sight.
    EXPECT_GT(RobotPosition().x, view.x) << frames;
    EXPECT_LT(RobotPosition().x, view.x + view.z) << frames;
  }
  EXPECT_GE(RobotPosition().x, end + 64.0f) << "stuck after " << frames << " frames";
  EXPECT_GT(view.x, first.x + 2000.0f);

  const std::vector<std::uint8_t> running = Render();
  Screenshot("level-run");
  EXPECT_GT(Drawn(running, {0, 0}, {kSize.x, kSize.y}), static_cast<std::size_t>(kSize.x * 100));
}

// A world of the shipped maps with level scripting: factory_a's plate opens
// its gate, factory_c's teleporter sends the robot up to its ledge, and
// caverns_c's lift rides its path; the robot is moved, runs and uses as a
// player would.
constexpr const char* kScriptedWorld = R"(
[[biotope]]
name = "scripted_factory"
group = "factory"
type = "linear"
maps = ["assets/maps/factory_a.tmx", "assets/maps/factory_c.tmx"]

[[biotope]]
name = "scripted_caverns"
group = "caverns"
type = "linear"
maps = ["assets/maps/caverns_c.tmx"]

[scripted]
seed = 1
merchantMinDist = 100000
merchantMaxDist = 100000
[[scripted.poi]]
biotope = "start"
position = 0
[[scripted.poi]]
biotope = "scripted_factory"
position = 0
[[scripted.poi]]
biotope = "scripted_caverns"
position = 0
)";

TEST_F(LevelPlay, TheShippedMapsOpenTheGateRideTheLiftAndTeleport) {
  const std::string world = workdir_->ReadFile("assets/config/world.toml");
  workdir_->WriteFile("assets/config/world.toml", world + kScriptedWorld);
  LoadAndBuild("scripted");
  // The maps' enemies (some placed by chance) would fight the robot on its
  // way: the scripted pieces are tested without them.
  for (const auto& object : GetCore().GetGameObjectList().GetObjects()) {
    const std::string& type = object->GetType();
    for (const char* enemy : {"Brawler", "DrHover", "Hades", "Hercules", "Odin", "Spawn_Champion"})
      if (type == enemy) object->Remove();
  }
  GetCore().GetGameObjectList().HandleObjectChanges();
  GameObject* robot = GlobalObjectRegistry::Get().player.Get();
  ASSERT_NE(robot, nullptr);
  test::EventRecorder<EnableUserControls> controls(robot);

  // The gate holds the robot back until it steps on the plate.
  GameObject* gate = GetCore().GetGameObjectList().FindGameObjectByName("factory_a_gate");
  ASSERT_NE(gate, nullptr);
  auto* door = gate->GetComponent<DoorComponent>();
  ASSERT_NE(door, nullptr);
  const glm::vec2 gateAt = PositionOf("factory_a_gate");
  const glm::vec2 plate = PositionOf("factory_a_plate");
  PutRobot({gateAt.x - 150.0f, gateAt.y + 4.0f});
  Act(GameAction::MOVE_RIGHT_START);
  Step(120);
  Act(GameAction::MOVE_RIGHT_STOP);
  EXPECT_LT(RobotPosition().x, gateAt.x);
  EXPECT_GT(RobotPosition().x, gateAt.x - 100.0f) << "the robot did not run up to the gate";
  auto closed = [&] {
    return door->state == DoorState::Closed || door->state == DoorState::ClosedLooping;
  };
  EXPECT_TRUE(closed()) << static_cast<int>(door->state);
  PutRobot({plate.x + 40.0f, plate.y + 4.0f});
  EXPECT_FALSE(closed());
  Step(60);
  EXPECT_TRUE(door->state == DoorState::Open || door->state == DoorState::OpenLooping)
      << static_cast<int>(door->state);
  Act(GameAction::MOVE_RIGHT_START);
  for (int frames = 0; frames < 300 && RobotPosition().x < gateAt.x + 100.0f; ++frames) Step(1);
  Act(GameAction::MOVE_RIGHT_STOP);
  EXPECT_GT(RobotPosition().x, gateAt.x + 100.0f) << "the open gate still holds the robot";

  // The teleporter: use on its pad, and after its ring and the arrival's the
  // robot stands on the ledge with its controls back, the camera there too.
  const glm::vec2 ledge = PositionOf("factory_c_ledge");
  const glm::vec2 pad = PositionOf("factory_c_teleporter");
  PutRobot({pad.x + 30.0f, pad.y + 4.0f});
  ASSERT_GT(glm::distance(RobotPosition(), ledge), 300.0f);
  Act(GameAction::USE_START);
  Step(2);
  Act(GameAction::USE_STOP);
  Step(20);
  ASSERT_EQ(controls.events.size(), 1u);
  EXPECT_FALSE(controls.events[0].enable);
  Step(100);
  EXPECT_NEAR(RobotPosition().x, ledge.x, 2.0f);
  EXPECT_NEAR(RobotPosition().y, ledge.y, 8.0f);
  ASSERT_EQ(controls.events.size(), 2u);
  EXPECT_TRUE(controls.events[1].enable);
  const glm::vec4 view = GetCore().GetCamera().GetViewRect();
  EXPECT_GT(RobotPosition().x, view.x);
  EXPECT_LT(RobotPosition().x, view.x + view.z);

  // The lift rides up its path at 90 pixels a second and comes down again.
  const glm::vec2 lift = PositionOf("caverns_c_lift");
  PutRobot({lift.x - 300.0f, lift.y + 4.0f});
  const glm::vec2 from = PositionOf("caverns_c_lift");
  Step(60);
  const glm::vec2 up = PositionOf("caverns_c_lift");
  EXPECT_NEAR(up.x, from.x, 0.5f);
  EXPECT_NEAR(std::abs(up.y - from.y), 90.0f, 10.0f);
  Step(600);  // 448 pixels each way: back and forth within the path
  const glm::vec2 later = PositionOf("caverns_c_lift");
  EXPECT_NEAR(later.x, lift.x, 0.5f);
  EXPECT_LE(std::abs(later.y - lift.y), 449.0f);
}

// factory_d's ambush: past the pit a trigger starts the spawn point, which
// fills the ground area beyond the steps with brawlers; the tower at the
// map's end wakes as the robot comes near and launches missiles that turn
// after it. The pad on the raised block throws the robot up; champions get
// their effects.
constexpr const char* kAmbushWorld = R"(
[[biotope]]
name = "ambush_factory"
group = "factory"
type = "linear"
maps = ["assets/maps/factory_d.tmx"]

[ambush]
seed = 1
merchantMinDist = 100000
merchantMaxDist = 100000
[[ambush.poi]]
biotope = "start"
position = 0
[[ambush.poi]]
biotope = "ambush_factory"
position = 0
)";

TEST_F(LevelPlay, FactoryDsTriggerStartsItsSpawnerAndItsTowerFiresHomingMissiles) {
  const std::string world = workdir_->ReadFile("assets/config/world.toml");
  workdir_->WriteFile("assets/config/world.toml", world + kAmbushWorld);
  // The difficulty as the game's start reads it from the configuration.
  const config::GlobalGamedata saved = config::globalGamedata;
  config::UpdateGlobalGamedata();
  LoadAndBuild("ambush");
  GameObjectList& objects = GetCore().GetGameObjectList();
  auto count = [&](const std::string& type) {
    std::size_t n = 0;
    for (const auto& object : objects.GetObjects()) n += object->GetType() == type;
    return n;
  };
  // The enemies the map places by itself are taken away: what comes now is
  // the spawner's.
  for (const auto& object : objects.GetObjects()) {
    const std::string& type = object->GetType();
    if (type == "Brawler" || type == "DrHover" || type == "Hades" || type == "Spawn_Champion") {
      object->Remove();
    }
  }
  objects.HandleObjectChanges();
  ASSERT_EQ(count("Brawler"), 0u);
  GameObject* robot = GlobalObjectRegistry::Get().player.Get();
  ASSERT_NE(robot, nullptr);
  // The brawlers and the tower's missiles could kill it before the end.
  RobotOutlastsTheFight();

  // Before the trigger nothing spawns (the robot is at its start); the robot
  // on it starts the spawner.
  const glm::vec2 ambush = PositionOf("factory_d_ambush");
  const glm::vec2 spawner = PositionOf("factory_d_spawner");
  Step(120);
  EXPECT_EQ(count("Brawler"), 0u);
  // Put there, it walks on (a body at rest meets no sensor).
  PutRobot({ambush.x + 32.0f, ambush.y + 4.0f});
  Act(GameAction::MOVE_RIGHT_START);
  Step(10);
  Act(GameAction::MOVE_RIGHT_STOP);
  // They come out in the map's two ground areas beyond the steps (columns 24
  // to 30 and 33 to 38), no more alive at once than the spawner's cap (two,
  // scaled by difficulty).
  std::map<const GameObject*, glm::vec2> cameOut;
  for (int frame = 0; frame < 290; ++frame) {
    Step(1);
    for (const auto& object : objects.GetObjects()) {
      if (object->GetType() == "Brawler") {
        cameOut.emplace(object.get(), object->GetTransform()->GetWorldPosition());
      }
    }
  }
  const auto* point =
      objects.FindGameObjectByName("factory_d_spawner")->GetComponent<EntitySpawnPointComponent>();
  ASSERT_NE(point, nullptr);
  EXPECT_GE(cameOut.size(), 2u);
  EXPECT_LE(count("Brawler"), static_cast<std::size_t>(point->aliveCap));
  for (const auto& [brawler, at] : cameOut) {
    EXPECT_GE(at.x, spawner.x - 3 * 64.0f - 16.0f);
    EXPECT_LE(at.x, spawner.x + 11 * 64.0f + 16.0f);
  }

  // The tower: asleep while the robot is far, awake and firing when near.
  GameObject* tower = objects.FindGameObjectByName("factory_d_tower");
  ASSERT_NE(tower, nullptr);
  const glm::vec2 towerAt = tower->GetTransform()->GetWorldPosition();
  EXPECT_EQ(count("HomingMissile"), 0u);
  PutRobot({towerAt.x - 500.0f, towerAt.y + 4.0f});
  std::size_t seen = 0;
  float nearest = 1e9f;
  for (int frame = 0; frame < 360; ++frame) {
    Step(1);
    for (const auto& object : objects.GetObjects()) {
      if (object->GetType() != "HomingMissile") continue;
      ++seen;
      nearest = std::min(nearest, glm::distance(object->GetTransform()->GetWorldPosition(),
                                                RobotPosition() + glm::vec2(0.0f, 56.0f)));
    }
  }
  EXPECT_GT(seen, 0u) << "no missile left the tower";
  EXPECT_LT(nearest, 80.0f) << "the missiles never came near the robot";
  Render();
  Screenshot("tower-firing");
  config::globalGamedata = saved;
}

constexpr const char* kVoiceWorld = R"(
[voicehall]
seed = 1
merchantMinDist = 100000
merchantMaxDist = 100000
[[voicehall.poi]]
biotope = "start"
position = 0
[[voicehall.poi]]
biotope = "voice_arena"
position = 0
)";

// The robot walks into the voice boss's hall: the trigger wakes the boss,
// the doors shut, the boss teleports between the hall's spots and attacks;
// killed, it opens the doors again.
TEST_F(LevelPlay, TheVoiceBossHallIsFoughtToTheBossesDeath) {
  const std::string world = workdir_->ReadFile("assets/config/world.toml");
  workdir_->WriteFile("assets/config/world.toml", world + kVoiceWorld);
  LoadAndBuild("voicehall");
  GameObjectList& objects = GetCore().GetGameObjectList();
  GameObject* robot = GlobalObjectRegistry::Get().player.Get();
  ASSERT_NE(robot, nullptr);
  // The test watches the boss.
  RobotOutlastsTheFight();
  GameObject* boss = objects.FindGameObjectByName("voice");
  ASSERT_NE(boss, nullptr);
  auto* behaviour = boss->GetComponent<VoiceBehaviourComponent>();
  ASSERT_NE(behaviour, nullptr);
  EXPECT_EQ(behaviour->GetContext().teleportTargets.size(), 4u);
  auto has = [&](const std::string& action) {
    const auto names = enemy::ActionNames(behaviour->GetActionList());
    return std::find(names.begin(), names.end(), action) != names.end();
  };
  std::vector<DoorComponent*> doors;
  objects.ForEachGameObjectWithName("voice_door", [&](GameObject* door) {
    doors.push_back(door->GetComponent<DoorComponent>());
  });
  ASSERT_EQ(doors.size(), 2u);
  auto allDoors = [&](std::initializer_list<DoorState> states) {
    for (const DoorComponent* door : doors)
      if (std::find(states.begin(), states.end(), door->state) == states.end()) return false;
    return true;
  };
  Step(30);
  EXPECT_TRUE(has("Frozen"));

  const glm::vec2 trigger = PositionOf("voice_wakeup");
  PutRobot({trigger.x - 100.0f, trigger.y + 4.0f});
  Act(GameAction::MOVE_RIGHT_START);
  Step(30);
  Act(GameAction::MOVE_RIGHT_STOP);
  bool fighting = false;
  std::set<std::string> attacks;
  for (int frame = 0; frame < 60 * 20 && attacks.size() < 3; ++frame) {
    Step(1);
    fighting = fighting || has("AttackSelector");
    for (const char* attack : {"AnimationAttack", "RocketStorm", "OrbitalLaser", "Shield", "Heal"})
      if (has(attack)) attacks.insert(attack);
  }
  EXPECT_TRUE(fighting) << "the trigger woke the boss and its wake-up ended";
  EXPECT_GE(attacks.size(), 2u) << ::testing::PrintToString(attacks);
  EXPECT_TRUE(allDoors({DoorState::Closed, DoorState::ClosedLooping}));
  // The picture from the middle of the hall: the camera follows the robot.
  PutRobot({trigger.x + 9 * 64.0f, trigger.y + 4.0f});
  // With the boss on a floor spot rather than over a platform, out of view.
  for (int frame = 0; frame < 60 * 20; ++frame) {
    const float above = boss->GetTransform()->GetWorldPosition().y - trigger.y;
    if (above < 100.0f && !has("Teleport")) break;
    Step(1);
  }
  Render();
  Screenshot("voice-fight");

  RequestAttackEvent kill;
  kill.target = boss;
  kill.damage = 1.0e6f;
  robot->PostEvent(kill);
  Step(120);
  EXPECT_EQ(enemy::ActionNames(behaviour->GetActionList()), std::vector<std::string>{"Death"});
  EXPECT_TRUE(allDoors({DoorState::Open, DoorState::OpenLooping}));
  EXPECT_EQ(objects.FindGameObjectByName("VoiceShieldOrb"), nullptr);
}

}  // namespace
}  // namespace vantorq
