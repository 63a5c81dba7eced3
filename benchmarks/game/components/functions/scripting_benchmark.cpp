// Level scripting costs. (1) 200 triggers of the global scope going off in
// one frame in a level of 2,000 objects, each looking for its few targets by
// name: target at most 0.5 ms for the frame's 200 executions. (2) The object
// list's per-frame cost with a level's always-updated objects, measured
// before and after 1,000 shotgun blasts of the shipped definitions (each
// with its lines, which end on their own): the cost after stays within 1.1
// times the cost before. Each is measured against an untouched twin of the
// level in alternating rounds, so that the machine's changing load cancels
// out. Run from the repository's root: the entity definitions and the
// collision table are read from assets/config, the frames of the effects
// atlas, which the lines are laid out from, from assets/textures.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "benchmarktargets.h"
#include "game/components/behaviour/triggercomponent.h"
#include "game/entityfactory/entityfactory.h"
#include "game/events/fightevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "headlesscore.h"
#include "shortrun.h"

namespace vantorq {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLevelObjects = 2000;
constexpr int kTriggers = 200;
constexpr int kDoors = 50;  // every trigger opens one of them, by name
const auto kTriggerTarget = bench::Target::AtMost("triggers_200_global_frame_ms", 0.5);
const auto kShotsTarget = bench::Target::AtMost("always_list_cost_after_1000_shots_ratio", 1.1);

PropertyMap GlobalTrigger(const std::string& target) {
  return {{"targetName", target},
          {"targetType", ""},
          {"scope", "Global"},
          {"customUserEventEnter", "open_door"},
          {"customUserEventDataEnter", ""},
          {"customUserEventLeave", "close_door"},
          {"customUserEventDataLeave", ""},
          {"executeOn", "Contact"},
          {"allowedFixtures", "<ACTOR>"},
          {"maxExecutes", "-1"}};
}

// Hears the doors' user events, as a door would.
struct DoorProbe {
  explicit DoorProbe(GameObject* door)
      : connection(door->GetEventQueue().Connect(this, &DoorProbe::On)) {}
  void On(const CustomUserEvent&) { ++heard; }
  eventsystem::ScopedConnection connection;
  long heard = 0;
};

void BM_GlobalTriggersInOneFrame(benchmark::State& state) {
  bench::HeadlessCore core;
  std::vector<std::unique_ptr<DoorProbe>> doors;
  for (int i = 0; i < kLevelObjects; ++i) {
    const bool door = i % (kLevelObjects / kDoors) == 0;
    const std::string name =
        door ? "door_" + std::to_string(doors.size()) : "scenery_" + std::to_string(i);
    GameObject* object =
        core.Spawn({}, {static_cast<float>(i) * 64.0f, 0.0f}, rendering::DrawLayer::Mobs, name);
    if (door) doors.push_back(std::make_unique<DoorProbe>(object));
  }
  std::vector<GameObject*> triggers;
  for (int i = 0; i < kTriggers; ++i) {
    triggers.push_back(
        core.Spawn({{"@TriggerComponent", GlobalTrigger("door_" + std::to_string(i % kDoors))}},
                   {static_cast<float>(i) * 128.0f, 0.0f}, rendering::DrawLayer::Mobs,
                   "trigger_" + std::to_string(i)));
  }
  core.GetGameObjectList().HandleObjectChanges();
  BeginContactEvent enter;
  enter.otherFixture = FixtureID::ACTOR;
  EndContactEvent leave;
  leave.otherFixture = FixtureID::ACTOR;
  Clock::duration total{};
  bool entering = true;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (GameObject* trigger : triggers) {
      if (entering) {
        trigger->PostEvent(enter);
      } else {
        trigger->PostEvent(leave);
      }
    }
    total += Clock::now() - start;
    entering = !entering;
  }
  long heard = 0;
  for (const auto& door : doors) heard += door->heard;
  const double frames =
      static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  if (heard != static_cast<long>(state.iterations()) * kTriggers) {
    state.SkipWithError("the doors did not hear every trigger once a frame");
    return;
  }
  state.counters["objects"] = static_cast<double>(core.GetGameObjectList().GetObjects().size());
  kTriggerTarget.Report(state, std::chrono::duration<double, std::milli>(total).count() / frames);
}
BENCHMARK(BM_GlobalTriggersInOneFrame)->Unit(benchmark::kMicrosecond);

constexpr int kAlwaysObjects = 1000;
constexpr int kShots = 1000;
constexpr int kShotsPerFrame = 10;
const int kRounds = bench::Shortened(12, 1);
const int kFramesPerRound = bench::Shortened(500, 10);
constexpr float kFrame = 1.0f / 60.0f;

// A level's always-updated objects (areas without drawing) and a floor, with
// the effects atlas the level's resource group loads for the shots' lines.
void BuildLevel(bench::HeadlessCore& core) {
  core.AddWall({-4000.0f, -100.0f, 8000.0f, 100.0f});
  core.LoadAtlasFrames("fx_atlas", "assets/textures/atlantes/effects.atlas");
  core.GetEntityFactory().LoadDefinitions("assets/config/entity/main.vscm",
                                          "assets/config/entity/interfaces.vscm");
  for (int i = 0; i < kAlwaysObjects; ++i) {
    core.Spawn({{"@TriggerComponent", GlobalTrigger("nobody")}},
               {static_cast<float>(i) * 20.0f, 0.0f});
  }
  core.GetGameObjectList().HandleObjectChanges();
}

double RoundMs(bench::HeadlessCore& core) {
  const auto start = Clock::now();
  for (int i = 0; i < kFramesPerRound; ++i) core.GetGameObjectList().Update(kFrame);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kFramesPerRound;
}

// The object list's own frame (activation, updates, late updates, changes)
// of `measured` over that of its twin `twin`, each the best of rounds taken
// in turn, so that the machine's load falls on both alike.
double ListFrameRatio(bench::HeadlessCore& measured, bench::HeadlessCore& twin, double& ms) {
  double best = 1e9, bestTwin = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    best = std::min(best, RoundMs(measured));
    bestTwin = std::min(bestTwin, RoundMs(twin));
  }
  ms = best;
  return best / bestTwin;
}

// 1,000 blasts of the shipped shotgun, ten a frame, each striking with its
// seven rays and leaving its lines; then the lines' tenth of a second.
std::size_t Fire(bench::HeadlessCore& core) {
  GameObject* shooter = core.Spawn({}, {0.0f, 50.0f});
  core.GetGameObjectList().HandleObjectChanges();
  std::size_t made = 0;
  for (int shot = 0; shot < kShots; shot += kShotsPerFrame) {
    for (int k = 0; k < kShotsPerFrame; ++k) {
      EntityCreationData data;
      data.core = &core;
      data.type = "BulletShotgun";
      data.position = {0.0f, 50.0f};
      data.angle = static_cast<float>(k) * 0.6f;
      GameObject* blast = core.GetEntityFactory().CreateAndAddGameObject(data);
      if (blast == nullptr) continue;
      SetAttackResultReceiverObject receiver;
      receiver.object = shooter;
      blast->PostEvent(receiver);
      ++made;
    }
    core.Frame(kFrame);
  }
  for (int i = 0; i < 60; ++i) core.Frame(kFrame);
  core.GetGameObjectList().RemoveGameObject(shooter);
  core.GetGameObjectList().HandleObjectChanges();
  return made;
}

void BM_AlwaysListCostAfterShots(benchmark::State& state) {
  double before = 0.0, after = 0.0, beforeMs = 0.0, afterMs = 0.0;
  std::size_t alwaysBefore = 0, alwaysAfter = 0, made = 0;
  for (auto _ : state) {
    bench::HeadlessCore core, twin;
    BuildLevel(core);
    BuildLevel(twin);
    const std::size_t objectsBefore = core.GetGameObjectList().GetObjects().size();
    alwaysBefore = core.GetGameObjectList().GetAlwaysUpdateListSize();
    before = ListFrameRatio(core, twin, beforeMs);
    made = Fire(core);
    if (core.GetGameObjectList().GetObjects().size() != objectsBefore) {
      state.SkipWithError("shots are left in the object list");
      return;
    }
    alwaysAfter = core.GetGameObjectList().GetAlwaysUpdateListSize();
    after = ListFrameRatio(core, twin, afterMs);
  }
  if (made != static_cast<std::size_t>(kShots)) {
    state.SkipWithError("the shipped shotgun blast could not be made");
    return;
  }
  state.counters["list_frame_before_ms"] = beforeMs;
  state.counters["list_frame_after_ms"] = afterMs;
  state.counters["always_before"] = static_cast<double>(alwaysBefore);
  state.counters["always_after"] = static_cast<double>(alwaysAfter);
  kShotsTarget.Report(state, after / before);
}
BENCHMARK(BM_AlwaysListCostAfterShots)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace vantorq
