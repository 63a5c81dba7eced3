#pragma once
// Items that count the coins their owner collects and act for every full
// stack of them: the scrap digger shows its feedback, the scavenger tool also
// raises critical chance and damage with every stack completed.

#include <cstdint>
#include <optional>
#include <string>

#include "eventsystem/eventqueue.h"
#include "game/mechanics/fightsystem/effectsystem/effectbase.h"
#include "game/mechanics/fightsystem/modifiablestats.h"

namespace vantorq {

struct MoneyPickupEvent;

namespace effectsystem {

// Counts coin pickups (not circuits, not payments) and returns the stacks of
// `stackSize` they complete, keeping the remainder. A size below 1 counts as 1,
// so that the count always ends.
class CoinCounter {
 public:
  int Add(const MoneyPickupEvent& event, int stackSize);
  int collected = 0;
};

struct ScrapDiggerData {
  int stackSize = 0;
  std::string visualEffect;
};

class ScrapDigger : public EffectBase,
                    public EffectData<ScrapDiggerData>,
                    public eventsystem::ScopedEventHandler {
 public:
  ScrapDigger(EffectList& list, EffectContext& context, const EffectCreationData& data);
  void SetStacks(std::int32_t count) override;
  const char* GetName() const override { return "ScrapDigger"; }
  void BuildParams(EffectQuery::Info& info) const override;

  void OnMoneyPickup(const MoneyPickupEvent& event);

  CoinCounter coins;
};

struct ScavengerToolData {
  int stackSize = 0;
  float critChance = 0.0f;
  float dmgMultiplayer = 0.0f;
  std::string visualEffect;
  std::string effectBone;
};

class ScavengerTool : public EffectBase,
                      public EffectData<ScavengerToolData>,
                      public eventsystem::ScopedEventHandler {
 public:
  ScavengerTool(EffectList& list, EffectContext& context, const EffectCreationData& data);
  void SetStacks(std::int32_t count) override;
  const char* GetName() const override { return "ScavengerTool"; }
  void BuildParams(EffectQuery::Info& info) const override;

  void OnMoneyPickup(const MoneyPickupEvent& event);

  int completedStacks = 0;
  CoinCounter coins;

 private:
  std::optional<statsystem::ScopedModifier<statsystem::AttackStats>> modifier_;
};

}  // namespace effectsystem
}  // namespace vantorq
