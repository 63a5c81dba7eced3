// A level's spawners and turrets: 50 active spawn points (half of them
// filling the spawn areas nearest to them, half their own shapes, each with
// at most four of its objects alive; one of them dies every frame and is
// replaced) and 20 awake towers running their attack patterns, with the robot
// among them. Target: at most 0.5 ms for the object list's frame. Run from the repository's root:
// the entity definitions and the collision table are read from assets/config.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "benchmarktargets.h"
#include "game/components/behaviour/towercomponents.h"
#include "game/components/functions/entityspawnpointcomponent.h"
#include "game/entityfactory/entityfactory.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "game/world/areaindex.h"
#include "headlesscore.h"

namespace vantorq {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSpawners = 50;
constexpr int kTowers = 20;
constexpr float kFrame = 1.0f / 60.0f;
const auto kFrameTarget = bench::Target::AtMost("spawners_50_towers_20_frame_ms", 0.5);

PropertyMap SpawnPoint(bool external) {
  return {{"spawnEntity", "[ParallaxPlace]"},
          {"spawnTable", ""},
          {"spawnRate", "0.05"},
          {"spawningEnabled", "true"},
          {"randomRotation", "true"},
          {"scaleAmountByPosition", "false"},
          {"distanceEnable", "-1"},
          {"hasKeepAliveSpawnDelay", "false"},
          {"autoSetTarget", "true"},
          {"spawnOnce", "false"},
          {"spawnStartDelay", "0"},
          {"spawnOffset", "(0, 0)"},
          {"spawnRotation", "0"},
          {"spawnlayer", "INVALID"},
          {"spawnLocationChoosing", external ? "ExternalGround" : "Internal"},
          {"propagateStats", "false"},
          {"propagateAttackHandler", "false"},
          {"minAmount", "-1"},
          {"maxAmount", "-1"},
          {"minKeepAliveAmount", "4"},
          {"maxKeepAliveAmount", "4"},
          {"objectBoundsOverride", "<(0, 0), (0, 100), (200, 100), (200, 0)>"}};
}

PropertyMap Tower() {
  return {{"idleAnimation", ""},          {"activeAnimation", ""},
          {"activateAnimation", ""},      {"deactivateAnimation", ""},
          {"activateDistance", "100000"}, {"attackPattern", "<(0.2, 0.4), (0.3, 0.3)>"},
          {"enabled", "false"},           {"enableOnTargetSeen", "false"}};
}

void BM_SpawnersAndTowersFrame(benchmark::State& state) {
  bench::HeadlessCore core;
  core.GetEntityFactory().LoadDefinitions("assets/config/entity/main.vscm",
                                          "assets/config/entity/interfaces.vscm");
  core.GetAreaIndex() = std::make_unique<AreaIndex>();
  for (int i = 0; i < 40; ++i) {
    const float x = static_cast<float>(i) * 400.0f;
    core.GetAreaIndex()->Insert({{x, 0.0f}, {x + 300.0f, 150.0f}}, kGroundSpawnArea);
    core.GetAreaIndex()->Insert({{x, 400.0f}, {x + 300.0f, 600.0f}}, kAirSpawnArea);
  }
  GameObject* robot = core.Spawn({}, {4000.0f, 0.0f}, rendering::DrawLayer::Actor, "robot");
  GlobalObjectRegistry::Get().player.Watch(robot);
  for (int i = 0; i < kSpawners; ++i) {
    core.Spawn({{"@EntitySpawnPointComponent", SpawnPoint(i % 2 == 0)}},
               {static_cast<float>(i) * 300.0f, 50.0f}, rendering::DrawLayer::Mobs,
               "spawner_" + std::to_string(i));
  }
  for (int i = 0; i < kTowers; ++i) {
    core.Spawn({{"@TowerComponent", Tower()}}, {static_cast<float>(i) * 700.0f, 0.0f},
               rendering::DrawLayer::Mobs, "tower_" + std::to_string(i));
  }
  // Settle: every spawner has its four objects and keeps replacing them.
  for (int i = 0; i < 120; ++i) core.Frame(kFrame);
  Clock::duration total{};
  std::size_t victim = 0;
  for (auto _ : state) {
    // One spawned object dies: its spawner replaces it in the frame.
    const auto& objects = core.GetGameObjectList().GetObjects();
    for (std::size_t n = 0; n < objects.size(); ++n) {
      GameObject* object = objects[(victim + n) % objects.size()].get();
      if (object->GetType() == "ParallaxPlace" && object->GetState() != GameObjectState::Released) {
        object->Remove();
        victim = (victim + n + 1) % objects.size();
        break;
      }
    }
    const auto start = Clock::now();
    core.Frame(kFrame);
    total += Clock::now() - start;
  }
  std::size_t spawned = 0;
  for (const auto& object : core.GetGameObjectList().GetObjects()) {
    spawned += object->GetType() == "ParallaxPlace";
  }
  GlobalObjectRegistry::Get().player.Reset();
  if (spawned == 0) {
    state.SkipWithError("the spawners made nothing");
    return;
  }
  state.counters["spawned_alive"] = static_cast<double>(spawned);
  const double frames =
      static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  kFrameTarget.Report(state, std::chrono::duration<double, std::milli>(total).count() / frames);
}
BENCHMARK(BM_SpawnersAndTowersFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantorq
