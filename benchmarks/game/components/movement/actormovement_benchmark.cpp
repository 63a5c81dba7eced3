// One game frame with 100 player robots in a room: each with its box body and
// side sensors, contact handler, body-movement events, wall sensor, user
// input, skeleton (the demo robot), gamepad aim, sound object (on the game's
// sound backend) and movement,
// half of them running. The frame is the world step, the object list's update
// and the hand-over of the frame's sound commands, as the game runs them.
//
// BM_RobotsFrame: one frame (target: at most 0.3 ms).
// BM_BrawlersFrame: one frame of 200 demo brawlers chasing a robot (target:
// at most 1.5 ms), with its ratio to the robots' frame measured in the same run.
// BM_OdinsFrame: the update of 50 odins (the shipped odin's behaviour) in their
// firing cycle around a robot, with walls that hide it from some places, so
// that the search for a firing place with a free line to the robot runs
// (target: at most 0.5 ms); the world's step is reported beside it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "benchmarktargets.h"
#include "config/configloader.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/enemies/brawler/brawlerbehaviourcomponent.h"
#include "game/enemies/odin/odinbehaviourcomponent.h"
#include "game/events/targetevents.h"
#include "game/events/userinputevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "graphics/systems/spine/spineanimation.h"
#include "headlesscore.h"
#include "physics/physicsworld.h"
#include "resources/core/resourcelist.h"
#include "sound/engine/openalbackend.h"
#include "sound/engine/soundengine.h"
#include "sound/wwisesound.h"
#include "util/random/easyrandom.h"

namespace vantorq {
namespace {

constexpr int kRobots = 100;
constexpr float kFrameTime = 1.0f / 60.0f;

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The demo skeleton of the id, without textures.
std::unique_ptr<rendering::SpineAnimationLoadData> ReadShippedSkeleton(const std::string& id) {
  spine::AtlasHooks hooks;
  hooks.createTexture = [](spine::AtlasPage&, const std::string&) {};
  hooks.disposeTexture = [](spine::AtlasPage&) {};
  const std::string folder = "assets/animations/" + id;
  auto data = std::make_unique<rendering::SpineAnimationLoadData>();
  data->atlas =
      spine::Atlas::Read(ReadWhole(folder + "/" + id + ".atlas"), id + ".atlas", folder, hooks);
  data->skeletonData =
      spine::SkeletonData::Read(ReadWhole(folder + "/" + id + ".anim"), id + ".anim", *data->atlas);
  data->stateData = std::make_unique<spine::AnimationStateData>(*data->skeletonData);
  return data;
}

// The headless core with the sound layer that the robots' sound objects play
// through.
class SoundCore : public bench::HeadlessCore {
 public:
  // The resource lists hold the skeletons of the given ids.
  explicit SoundCore(std::initializer_list<const char*> skeletons)
      : lists_(std::make_unique<ResourceLists>()) {
    for (const char* id : skeletons) lists_->spineAnimations.Add(id, ReadShippedSkeleton(id));
  }
  // The objects go before the sound layer and the skeletons.
  ~SoundCore() { GetGameObjectList().Clear(); }
  WWiseSound& GetSound() override {
    if (!sound_) sound_ = std::make_unique<WWiseSound>();
    return *sound_;
  }
  ResourceLists& GetResourceLists() override { return *lists_; }

 private:
  std::unique_ptr<ResourceLists> lists_;
  std::unique_ptr<WWiseSound> sound_;
};

PropertyMap RobotBody() {
  return bench::BodyProperties("Actor", "<(0, 0), (0, 112), (48, 112), (48, 0)>", "ACTOR", "Actor");
}

PropertyMap RobotMovement() {
  return {{"jumpEffect", ""},      {"doubleJumpEffect", ""},  {"slideEffect", ""},
          {"walljumpEffect", ""},  {"landEffect", ""},        {"dashEffect", ""},
          {"slideBone", "torso"},  {"walljumpBone", "head"},  {"moveSpeed", "6"},
          {"jumpHeight", "3"},     {"acceleration", "0.15"},  {"deacceleration", "0.1"},
          {"airControl", "1"},     {"backMoveFactor", "0.5"}, {"dashSpeed", "20"},
          {"dashDistance", "320"}, {"dashCooldown", "1"}};
}

// The game's own sound backend for the run; without an audio device it runs silent.
class GameSoundBackend {
 public:
  GameSoundBackend() {
    auto backend = std::make_unique<soundengine::OpenALBackend>();
    for (soundengine::Module module :
         {soundengine::Module::kMemoryManager, soundengine::Module::kStreamManager,
          soundengine::Module::kStreamDevice, soundengine::Module::kSoundEngine}) {
      backend->Start(module);
    }
    previous_ = soundengine::ReplaceBackend(std::move(backend));
  }
  ~GameSoundBackend() { soundengine::ReplaceBackend(std::move(previous_)); }

 private:
  std::unique_ptr<soundengine::SoundBackend> previous_;
};

PropertyMap Graphics(const std::string& id) {
  return {{"skin", "default"},
          {"animation", "idle"},
          {"resourceId", id},
          {"loop", "true"},
          {"color", "(255, 255, 255, 255)"},
          {"lightInfluence", "1"},
          {"drawBones", "false"},
          {"skipMixList", "<>"},
          {"defaultMix", "0.1"}};
}

PropertyMap SoundObject() {
  return {{"createEvent", ""},
          {"destroyEvent", ""},
          {"setSwitches", "{}"},
          {"entityType", ""},
          {"stopAllOnDestroy", "false"}};
}

// A room 40 x 12 m with the given core's walls.
void BuildRoom(SoundCore& core) {
  core.AddWall({-64.0f, -64.0f, 2688.0f, 64.0f});
  core.AddWall({-64.0f, 768.0f, 2688.0f, 64.0f});
  core.AddWall({-64.0f, 0.0f, 64.0f, 768.0f});
  core.AddWall({2560.0f, 0.0f, 64.0f, 768.0f});
}

// 100 player robots in a room, half of them running, all landed.
class RobotRoom {
 public:
  RobotRoom() {
    // Bodies that set their own gravity read the world's from the config.
    config::GetValue("game.cvar.gravity") = DataValue(-43.0f);
    BuildRoom(core);
    const std::vector<std::pair<std::string, PropertyMap>> components = {
        {"@PhysicsBodyComponent", RobotBody()},
        {"@PhysicsContactHandler", {}},
        {"@BodyMovementEventGeneratorComponent", {}},
        {"@WallSensorEventComponent", {}},
        {"@UserInputComponent", {}},
        {"@SpineGraphicsComponent", Graphics("robot")},
        {"@GamePadAimComponent", {{"shoulderBone", "arm_front"}}},
        {"@SoundObjectComponent", SoundObject()},
        {"@ActorMovementComponent", RobotMovement()}};
    std::vector<GameObject*> robots;
    for (int i = 0; i < kRobots; ++i) {
      robots.push_back(core.Spawn(
          components,
          {64.0f + static_cast<float>(i % 20) * 120.0f, static_cast<float>(i / 20) * 8.0f},
          rendering::DrawLayer::Actor));
      core.GetGameObjectList().HandleObjectChanges();
    }
    // Half of them run; all have landed before the timing starts.
    for (int i = 0; i < kRobots; i += 2) {
      robots[static_cast<std::size_t>(i)]->PostEvent(
          GameActionEvent(i % 4 == 0 ? GameAction::MOVE_LEFT_START : GameAction::MOVE_RIGHT_START));
    }
    for (int i = 0; i < 60; ++i) Frame();
  }

  // One frame as the game runs it: the core's frame, then the hand-over of
  // the frame's sound commands.
  void Frame() {
    core.Frame(kFrameTime);
    soundengine::GetBackend().RenderAudio(false);
  }

 private:
  SoundCore core{"robot"};
};

const auto kRobotsFrame = bench::Target::TimeAtMostMs("robots_frame", 0.3);

void BM_RobotsFrame(benchmark::State& state) {
  GameSoundBackend sound;
  {
    RobotRoom room;
    for (auto _ : state) room.Frame();
  }
  // bench.sh takes the figure from the run's real time.
  kRobotsFrame.ReportTime(state);
}
BENCHMARK(BM_RobotsFrame)->Unit(benchmark::kMillisecond);

// One frame of the core in its two parts, each timed and added to its sum:
// the world's step, then the object list's update (and the frame's sound
// commands).
void TimedFrame(SoundCore& core, double& physicsSeconds, double& objectSeconds) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  core.GetPhysicsWorld().Step(kFrameTime, 8, 3);
  const auto stepped = Clock::now();
  core.GetGameObjectList().Update(kFrameTime);
  soundengine::GetBackend().RenderAudio(false);
  physicsSeconds += std::chrono::duration<double>(stepped - start).count();
  objectSeconds += std::chrono::duration<double>(Clock::now() - stepped).count();
}

const auto kBrawlersFrame = bench::Target::AtMost("brawlers_frame_ms", 1.5);

PropertyMap BrawlerBehaviour() {
  return {{"moveSpeed", "4.5"},
          {"patrolSpeed", "1.5"},
          {"damage", "12"},
          {"attackTimer", "1.2"},
          {"attackCooldown", "0"},
          {"knockbackVector", "(2, 1)"},
          {"walkeEffect", "[EnemyWalkDust]"},
          {"runEffect", "[EnemyRunDust]"},
          {"jumpEffect", "[EnemyJumpPuff]"},
          {"hitEffect", "[EnemyHitSpark]"},
          {"jumpPower", "2.5"},
          {"jumpTimer", "2"},
          {"maxJumps", "2"},
          {"damageDelay", "0.2"}};
}

// 200 brawlers of the demo (body with side sensors, contacts, wall sensor,
// knock-back, sound object, router, stats, skeleton, behaviour) chasing one
// robot across a room with a few walls to jump.
class BrawlerRoom {
 public:
  BrawlerRoom() {
    config::GetValue("game.cvar.gravity") = DataValue(-43.0f);
    BuildRoom(core);
    for (float x : {600.0f, 1200.0f, 1800.0f}) core.AddWall({x, 0.0f, 32.0f, 64.0f});
    const PropertyMap router = bench::RouterProperties();
    PropertyMap stats = bench::StatsProperties("60", "0", true);
    robot = core.Spawn({{"@PhysicsBodyComponent", RobotBody()},
                        {"@PhysicsContactHandler", {}},
                        {"@WallSensorEventComponent", {}},
                        {"@DamageRouterComponent", router},
                        {"@EntityStatsComponent",
                         [&] {
                           PropertyMap p = stats;
                           p["hp"] = "1000000";
                           p["isActor"] = "true";
                           return p;
                         }()}},
                       {1280.0f, 0.0f}, rendering::DrawLayer::Actor);
    core.GetGameObjectList().HandleObjectChanges();
    GlobalObjectRegistry::Get().player.Watch(robot);
    const std::vector<std::pair<std::string, PropertyMap>> components = {
        {"@PhysicsBodyComponent",
         bench::BodyProperties("Enemy", "<(0, 0), (0, 80), (40, 80), (40, 0)>", "NPC", "Npc")},
        {"@PhysicsContactHandler", {}},
        {"@WallSensorEventComponent", {}},
        {"@KnockbackAwareComponent", {{"knockbackMultiplier", "(1, 1)"}, {"timeout", "0.3"}}},
        {"@SoundObjectComponent", SoundObject()},
        {"@DamageRouterComponent", router},
        {"@EntityStatsComponent", stats},
        {"@SpineGraphicsComponent", Graphics("brawler")},
        {"@BrawlerBehaviourComponent", BrawlerBehaviour()}};
    for (int i = 0; i < kBrawlers; ++i) {
      GameObject* brawler = core.Spawn(components, {64.0f + static_cast<float>(i % 40) * 60.0f,
                                                    8.0f + static_cast<float>(i / 40) * 100.0f});
      core.GetGameObjectList().HandleObjectChanges();
      brawler->PostEvent(SetTargetEvent(robot));
    }
    // Past the surprise: every brawler chases.
    for (int i = 0; i < 90; ++i) Frame();
  }
  ~BrawlerRoom() { GlobalObjectRegistry::Get().player.Reset(); }

  // The core's frame in its two parts, each timed: the world's step, then
  // the object list's update (and the frame's sound commands).
  void Frame() { TimedFrame(core, physicsSeconds, objectSeconds); }
  int Chasing() {
    int chasing = 0;
    for (const auto& object : core.GetGameObjectList().GetObjects()) {
      auto* behaviour = object->GetComponent<BrawlerBehaviourComponent>();
      if (behaviour == nullptr) continue;
      for (const auto& action : behaviour->GetActionList().GetActions())
        chasing += action->GetActionName() == "Move" ? 1 : 0;
    }
    return chasing;
  }

  static constexpr int kBrawlers = 200;
  double physicsSeconds = 0.0;
  double objectSeconds = 0.0;

 private:
  SoundCore core{"robot", "brawler"};
  GameObject* robot = nullptr;
};

// One frame of the brawler room, timed against one frame of the robot room
// in the same run: the figure is the brawlers' frame, the ratio is reported
// beside it.
void BM_BrawlersFrame(benchmark::State& state) {
  GameSoundBackend sound;
  {
    RobotRoom robots;
    BrawlerRoom brawlers;
    if (brawlers.Chasing() != BrawlerRoom::kBrawlers) {
      state.SkipWithError("not every brawler chases the robot");
      return;
    }
    using Clock = std::chrono::steady_clock;
    double brawlerSeconds = 0.0;
    double robotSeconds = 0.0;
    brawlers.physicsSeconds = brawlers.objectSeconds = 0.0;
    for (auto _ : state) {
      const auto start = Clock::now();
      brawlers.Frame();
      const auto middle = Clock::now();
      robots.Frame();
      const auto end = Clock::now();
      const double brawlerFrame = std::chrono::duration<double>(middle - start).count();
      brawlerSeconds += brawlerFrame;
      robotSeconds += std::chrono::duration<double>(end - middle).count();
      state.SetIterationTime(brawlerFrame);
    }
    const double frames = static_cast<double>(state.iterations());
    kBrawlersFrame.Report(state, brawlerSeconds / frames * 1000.0);
    state.counters["robots_frame_ms"] = robotSeconds / frames * 1000.0;
    state.counters["ratio_to_100_robots"] = brawlerSeconds / robotSeconds;
    state.counters["brawlers_physics_ms"] = brawlers.physicsSeconds / frames * 1000.0;
    state.counters["brawlers_objects_ms"] = brawlers.objectSeconds / frames * 1000.0;
  }
}
BENCHMARK(BM_BrawlersFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

const auto kOdinsFrame = bench::Target::AtMost("odins_frame_ms", 0.5);

// The shipped odin's behaviour.
PropertyMap OdinBehaviour() {
  return {{"moveSpeed", "3"}, {"attackRange", "500"}, {"aimOffset", "(0, 40)"}};
}

// The shipped odin's body: kinematic, it flies by setting its transform.
PropertyMap OdinBody() {
  PropertyMap body =
      bench::BodyProperties("Enemy", "<(-24, -24), (-24, 24), (24, 24), (24, -24)>", "NPC", "Npc");
  body["bodyType"] = "b2_kinematicBody";
  body["allowSleep"] = "false";
  return body;
}

// 50 odins (body, contacts, sound object, router, stats, skeleton, behaviour)
// over a robot in a room of the camera's view (1280 x 720): a floor, two
// pillars and a ledge between which a firing place needs a free line to the
// robot.
class OdinRoom {
 public:
  static constexpr int kOdins = 50;

  OdinRoom() {
    // The odins draw where they fly and fire from: a fixed seed gives every
    // run the same cycle, whatever the benchmarks before it drew.
    random::GetThreadEngine().seed(20240601);
    config::GetValue("game.cvar.gravity") = DataValue(-43.0f);
    core.AddWall({-64.0f, -64.0f, 1408.0f, 128.0f});
    core.AddWall({-64.0f, 64.0f, 64.0f, 720.0f});
    core.AddWall({1280.0f, 64.0f, 64.0f, 720.0f});
    for (float x : {380.0f, 880.0f}) core.AddWall({x, 64.0f, 32.0f, 320.0f});
    core.AddWall({540.0f, 300.0f, 200.0f, 24.0f});
    const PropertyMap router = bench::RouterProperties();
    PropertyMap stats = bench::StatsProperties("1000000", "0", true);
    stats["isActor"] = "true";
    robot = core.Spawn({{"@PhysicsBodyComponent", RobotBody()},
                        {"@PhysicsContactHandler", {}},
                        {"@DamageRouterComponent", router},
                        {"@EntityStatsComponent", stats}},
                       {600.0f, 64.0f}, rendering::DrawLayer::Actor);
    core.GetGameObjectList().HandleObjectChanges();
    GlobalObjectRegistry::Get().player.Watch(robot);
    const std::vector<std::pair<std::string, PropertyMap>> components = {
        {"@PhysicsBodyComponent", OdinBody()},
        {"@PhysicsContactHandler", {}},
        {"@SoundObjectComponent", SoundObject()},
        {"@DamageRouterComponent", router},
        {"@EntityStatsComponent", bench::StatsProperties("45", "0", true)},
        {"@SpineGraphicsComponent", Graphics("odin")},
        {"@OdinBehaviourComponent", OdinBehaviour()}};
    for (int i = 0; i < kOdins; ++i) {
      GameObject* odin = core.Spawn(components, {64.0f + static_cast<float>(i % 10) * 120.0f,
                                                 420.0f + static_cast<float>(i / 10) * 50.0f});
      core.GetGameObjectList().HandleObjectChanges();
      odin->PostEvent(SetTargetEvent(robot));
    }
    // Every odin has seen the robot and is in its firing cycle, some of
    // them past their first shot.
    for (int i = 0; i < 240; ++i) Frame();
  }
  ~OdinRoom() { GlobalObjectRegistry::Get().player.Reset(); }

  // The world's step and the object list's update (with the frame's sound
  // commands), each timed.
  void Frame() { TimedFrame(core, physicsSeconds, objectSeconds); }

  // How many odins run each step of the firing cycle now.
  struct Cycle {
    int searching = 0;  // flying to a firing place found by the search
    int attacking = 0;
    int cooling = 0;
  };
  Cycle Count() {
    Cycle cycle;
    for (const auto& object : core.GetGameObjectList().GetObjects()) {
      auto* behaviour = object->GetComponent<OdinBehaviourComponent>();
      if (behaviour == nullptr) continue;
      const auto& actions = behaviour->GetActionList().GetActions();
      if (actions.empty()) continue;
      // Every action blocks lane 1: the one pushed last runs.
      const std::string& name = actions.back()->GetActionName();
      cycle.searching += name == "FindAttackPosAction" ? 1 : 0;
      cycle.attacking += name == "AttackAction" ? 1 : 0;
      cycle.cooling += name == "CooldownAction" ? 1 : 0;
    }
    return cycle;
  }

  double physicsSeconds = 0.0;
  double objectSeconds = 0.0;

 private:
  SoundCore core{"odin"};
  GameObject* robot = nullptr;
};

void BM_OdinsFrame(benchmark::State& state) {
  GameSoundBackend sound;
  {
    OdinRoom odins;
    const OdinRoom::Cycle before = odins.Count();
    if (before.searching + before.attacking + before.cooling != OdinRoom::kOdins ||
        before.searching == 0) {
      state.SkipWithError("not every odin is in its firing cycle around the robot");
      return;
    }
    odins.physicsSeconds = odins.objectSeconds = 0.0;
    // Odins in each step of the cycle, summed over the run's frames.
    double searching = 0.0;
    double attacking = 0.0;
    double cooling = 0.0;
    for (auto _ : state) {
      const double objects = odins.objectSeconds;
      odins.Frame();
      state.SetIterationTime(odins.objectSeconds - objects);
      state.PauseTiming();
      const OdinRoom::Cycle cycle = odins.Count();
      searching += cycle.searching;
      attacking += cycle.attacking;
      cooling += cycle.cooling;
      state.ResumeTiming();
    }
    if (searching == 0.0 || attacking == 0.0) {
      state.SkipWithError("the odins neither searched firing places nor shot during the run");
      return;
    }
    const double frames = static_cast<double>(state.iterations());
    kOdinsFrame.Report(state, odins.objectSeconds / frames * 1000.0);
    state.counters["odins_physics_ms"] = odins.physicsSeconds / frames * 1000.0;
    state.counters["searching_odins"] = searching / frames;
    state.counters["attacking_odins"] = attacking / frames;
    state.counters["cooling_odins"] = cooling / frames;
  }
}
BENCHMARK(BM_OdinsFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantorq
