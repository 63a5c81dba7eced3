// One explosion in a room of 2,000 bodies that can take damage, 50 of them
// in reach, with walls between some: the area query, the sight casts, the
// distances, and each victim's whole road (router, solver, hit points and
// their events). Target: at most 0.5 ms per explosion. Run from the
// repository's root: the collision table is read from assets/config.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "benchmarktargets.h"
#include "game/components/fight/damagecomponents.h"
#include "game/components/fight/damagerouter.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "headlesscore.h"
#include "shortrun.h"

namespace vantorq {
namespace {

constexpr int kColumns = 50;
constexpr int kRows = 40;  // 2,000 bodies
constexpr float kSpacing = 40.0f;
// 50 bodies have an edge in reach; the wall shades a few of them.
constexpr int kInReach = 50;
constexpr int kLeastVictims = 40;
const auto kExplosionTarget = bench::Target::AtMost("explosion_ms", 0.5);

using BenchCore = bench::HeadlessCore;

PropertyMap VictimBody() {
  return bench::BodyProperties("PolygonBody", "<(0, 0), (0, 20), (20, 20), (20, 0)>", "NPC", "Npc",
                               /*gravityScale=*/"0");
}

PropertyMap Blast(float radius) {
  return {{"minDamage", "10"},
          {"maxDamage", "20"},
          {"knockBack", "0"},
          {"throwBack", "1"},
          {"armorPenetration", "0"},
          {"armorReduction", "0"},
          {"piercing", "0"},
          {"critChance", "0.1"},
          {"critDamageMultiplier", "2"},
          {"damageMultiplier", "1"},
          {"aoeRadius", std::to_string(radius)},
          {"delayedExecution", "true"},
          {"hitFixtureGroup", "takesDamage"},
          {"resetVelocity", "false"}};
}

void BM_ExplosionInCrowdedRoom(benchmark::State& state) {
  BenchCore core;
  const std::vector<std::pair<std::string, PropertyMap>> victim = {
      {"@PhysicsBodyComponent", VictimBody()},
      {"@PhysicsContactHandler", {}},
      {"@DamageRouterComponent", bench::RouterProperties()},
      {"@EntityStatsComponent", bench::StatsProperties("1e7", "5")}};
  for (int i = 0; i < kColumns * kRows; ++i) {
    core.Spawn(victim, {kSpacing * static_cast<float>(i % kColumns),
                        kSpacing * static_cast<float>(i / kColumns)});
  }
  // A short wall in reach shades the bodies right behind it.
  core.AddWall({1060, 790, 6, 40});
  core.GetGameObjectList().HandleObjectChanges();
  // Radius 145 around a body's corner: 50 bodies have an edge in reach.
  auto* blast = core.Spawn({{"@DamageRouterComponent", bench::RouterProperties()},
                            {"@ExplodeDamageComponent", Blast(145.0f)}},
                           {1000.0f, 800.0f})
                    ->GetComponent<ExplodeDamageComponent>();
  core.GetGameObjectList().HandleObjectChanges();

  std::vector<EntityStatsComponent*> stats;
  for (const auto& object : core.GetGameObjectList().GetObjects()) {
    if (auto* s = object->GetComponent<EntityStatsComponent>()) stats.push_back(s);
  }
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(blast->Execute());
  }
  const auto elapsed = Clock::now() - start;
  int struck = 0;
  for (EntityStatsComponent* s : stats) struck += s->hp < s->maxHp ? 1 : 0;
  const double ms = std::chrono::duration<double, std::milli>(elapsed).count() /
                    static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  // Of the 2,000 bodies: 50 in reach, some of them behind the wall. An
  // explosion that struck nothing (or everything) was fast for no good reason.
  state.counters["victims"] = struck;
  if (struck < kLeastVictims || struck > kInReach) {
    state.SkipWithError(("struck " + std::to_string(struck) + " bodies, not the " +
                         std::to_string(kLeastVictims) + " to " + std::to_string(kInReach) +
                         " in reach")
                            .c_str());
    return;
  }
  kExplosionTarget.Report(state, ms);
}
BENCHMARK(BM_ExplosionInCrowdedRoom)->Unit(benchmark::kMicrosecond)->MinTime(bench::MinTime(2.0));

}  // namespace
}  // namespace vantorq
