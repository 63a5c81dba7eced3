// Fifty item effects held by one actor, updated once per frame while the
// actor fights: each frame a hit, a projectile hit and a coin, every tenth a
// kill, with ten enemies around for the aura to pulse at. Target: at most
// 0.05 ms per frame. Run from the repository's root: the definitions are read
// from assets/config/effects.toml.

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "benchmarktargets.h"
#include "eventsystem/eventqueue.h"
#include "game/components/fight/effectsystemcomponent.h"
#include "game/effects/gameeffects.h"
#include "game/events/fightevents.h"
#include "game/events/pickupevents.h"
#include "game/gameobject/gameobject.h"
#include "game/mechanics/actor/basemovementcomponent.h"
#include "game/mechanics/fightsystem/effectsystem/effectfactory.h"
#include "headlesscore.h"
#include "shortrun.h"

namespace vantorq {
namespace {

constexpr int kEffects = 50;
constexpr float kFrame = 1.0f / 60.0f;
const auto kFrameTarget = bench::Target::TimeAtMostMs("item_effects_frame_ms", 0.05);

// The shipped items that need no skeleton, weapon holder or spawned objects.
const char* const kItems[] = {"Capitalist Gun",      "ComboEffect",    "Fat Lady",
                              "Golden Pocket Watch", "Doom Watch",     "Gentlemen's Cane",
                              "Ice Cream Gun",       "Incinerator",    "Inverted Magnet",
                              "Old Money",           "Golden Marble",  "Moustache Extension",
                              "Scrap Digger",        "Scavenger Tool", "Scrapyard Piggy Bank",
                              "Golden Clover Dice"};

// The movement host the effect system needs beside it.
class BenchMover : public BaseMovementComponent,
                   private ClassIdOverwriteBase<BenchMover, BaseMovementComponent> {
 public:
  explicit BenchMover(const ComponentCreationData& data)
      : BaseMovementComponent(data),
        ClassIdOverwriteBase<BenchMover, BaseMovementComponent>(this) {}
};

void ItemEffectsFrame(benchmark::State& state) {
  auto& factory = effectsystem::EffectFactory::Instance();
  effectsystem::RegisterGameEffects(factory);
  bench::HeadlessCore core;
  for (int i = 0; i < 10; ++i) {
    core.Spawn({{"@PhysicsBodyComponent",
                 bench::BodyProperties("PolygonBody", "<(0, 0), (0, 40), (20, 40), (20, 0)>", "NPC",
                                       "Npc", "0")},
                {"@DamageRouterComponent", bench::RouterProperties()},
                {"@EntityStatsComponent", bench::StatsProperties("1e7", "0")}},
               {-150.0f + 30.0f * static_cast<float>(i), 0.0f});
  }
  GameObject* actor = core.Spawn({{"@DamageRouterComponent", bench::RouterProperties()},
                                  {"@EntityStatsComponent", bench::StatsProperties("1e7", "0")}},
                                 {0.0f, 0.0f});
  ComponentCreationData data = actor->MakeComponentCreationData();
  actor->AddComponent<BenchMover>(data);
  const PropertyMap system = {{"isActor", "false"}, {"initalEffects", "<>"}};
  data.properties = &system;
  auto* effects = actor->AddComponent<EffectSystemComponent>(data);
  core.Frame(kFrame);
  for (int i = 0; i < kEffects; ++i) {
    effects->effects.AddEffect(factory.BuildEffect(kItems[i % std::size(kItems)], *effects));
  }
  if (static_cast<int>(effects->effects.Held().size()) != kEffects) {
    state.SkipWithError("not every effect was built (is effects.toml readable?)");
    return;
  }
  AttackResultMessage hit;
  BulletDeltDamageTo bullet;
  MoneyPickupEvent coin;
  coin.amount = 1;
  const EntityKilled kill;
  int frame = 0;
  for (auto _ : state) {
    actor->PostEvent(hit);
    actor->PostEvent(bullet);
    actor->PostEvent(coin);
    if (++frame % 10 == 0) actor->PostEvent(kill);
    effects->effects.Update(kFrame);
    eventsystem::GlobalEventQueue::DispatchQueuedEvents();
  }
  kFrameTarget.ReportTime(state);
}
BENCHMARK(ItemEffectsFrame)->Unit(benchmark::kMillisecond)->MinTime(bench::MinTime(2.0));

}  // namespace
}  // namespace vantorq
