#pragma once
// Item effects the player picks up or buys.

#include <optional>
#include <string>

#include "eventsystem/eventqueue.h"
#include "game/mechanics/fightsystem/effectsystem/effectbase.h"
#include "game/mechanics/fightsystem/modifiablestats.h"

namespace vantorq {

struct MoneyPickupEvent;

namespace effectsystem {

struct ScrapyardPiggyBankData {
  int moneyNeededPerStack = 0;
  float critChance = 0.0f;
  float critDamage = 0.0f;
  float attackSpeed = 0.0f;
  std::string visualEffect;
  std::string effectBone;
};

// Every moneyNeededPerStack coins collected give a lasting bank stack; each
// bank stack adds crit chance, crit damage and attack speed per item stack.
class ScrapyardPiggyBank : public EffectBase,
                           public EffectData<ScrapyardPiggyBankData>,
                           public eventsystem::ScopedEventHandler {
 public:
  ScrapyardPiggyBank(EffectList& list, EffectContext& context, const EffectCreationData& data);
  void SetStacks(std::int32_t count) override;
  const char* GetName() const override { return "ScrapyardPiggyBank"; }
  void BuildParams(EffectQuery::Info& info) const override;

  void OnMoneyPickup(const MoneyPickupEvent& event);

  int savedMoney = 0;
  int bankStacks = 0;

 private:
  std::optional<statsystem::ScopedModifier<statsystem::CommonStats>> attackSpeedModifier_;
  std::optional<statsystem::ScopedModifier<statsystem::AttackStats>> attackModifier_;
};

}  // namespace effectsystem
}  // namespace vantorq
