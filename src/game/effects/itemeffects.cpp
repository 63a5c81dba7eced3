/*
 * Saves up the owner's coins and turns every full moneyNeededPerStack into a bank stack that
 * raises critical chance, critical damage and attack speed. Two counts multiply each other: the
 * copies of the item, set through SetStacks, and bankStacks, which OnMoneyPickup raises. Pickups
 * arrive through the owner's event queue, and each new bank stack runs SetStacks again so that the
 * stat modifiers follow.
 */
#include "game/effects/itemeffects.h"

#include "common/platform/runtimeerror.h"
#include "game/effects/statuseffects.h"
#include "game/events/pickupevents.h"
#include "game/gameobject/gameobject.h"
#include "game/mechanics/fightsystem/effectsystem/effectcreationdataconverter.h"

namespace vantorq::effectsystem {

namespace {
ScrapyardPiggyBankData ReadPiggyBank(const EffectCreationData& data) {
  ScrapyardPiggyBankData read;
  EffectCreationDataConverter::Get(data, "moneyNeededPerStack", read.moneyNeededPerStack);
  EffectCreationDataConverter::Get(data, "critChance", read.critChance);
  EffectCreationDataConverter::Get(data, "critDamage", read.critDamage);
  EffectCreationDataConverter::Get(data, "attackSpeed", read.attackSpeed);
  EffectCreationDataConverter::Get(data, "visualEffect", read.visualEffect);
  EffectCreationDataConverter::Get(data, "effectBone", read.effectBone);
  return read;
}

}  // namespace

ScrapyardPiggyBank::ScrapyardPiggyBank(EffectList& list, EffectContext& context,
                                       const EffectCreationData& data)
    : EffectBase(list, context, data),
      EffectData<ScrapyardPiggyBankData>(ReadPiggyBank(data)),
      ScopedEventHandler(&context.GetGameObject()->GetEventQueue()) {
  // Attack speed belongs to CommonStats and the critical values to AttackStats, so two modifiers
  // on two hosts are needed. Both must exist before SetStacks runs, since it dereferences them
  // unchecked.
  attackSpeedModifier_.emplace(RequireStatHost(context.GetAttackSpeedModifiers(),
                                               "ScrapyardPiggyBank", "GetAttackSpeedModifiers"));
  attackModifier_.emplace(
      RequireStatHost(context.GetAttackStats(), "ScrapyardPiggyBank", "GetAttackStats"));
  Connect(this, &ScrapyardPiggyBank::OnMoneyPickup);
}

void ScrapyardPiggyBank::SetStacks(std::int32_t count) {
  // With nothing banked the scale is 0 and the item gives no bonus, however many copies there are.
  // Three bank stacks and 2 copies at a base critChance of 0.01 give 0.06.
  const float scale = static_cast<float>(bankStacks) * static_cast<float>(count);
  current.critChance = scale * base.critChance;
  current.critDamage = scale * base.critDamage;
  current.attackSpeed = scale * base.attackSpeed;
  attackSpeedModifier_->Update([this](statsystem::CommonStats s) {
    s.attackSpeed += current.attackSpeed;
    return s;
  });
  attackModifier_->Update([this](statsystem::AttackStats s) {
    s.critChance += current.critChance;
    s.critDamageMultiplier += current.critDamage;
    return s;
  });
}

void ScrapyardPiggyBank::OnMoneyPickup(const MoneyPickupEvent& event) {
  if (event.currency != Currency::Coins) return;
  savedMoney += event.amount;
  // A bank that needs no coins per stack would fill for ever: it gives none.
  if (current.moneyNeededPerStack <= 0 || savedMoney < current.moneyNeededPerStack) return;
  // One large pickup can fill several stacks and the remainder stays saved: 250 coins at 100 per
  // stack add two and leave 50. The check above also keeps this loop from running without end on a
  // price of zero.
  while (savedMoney >= current.moneyNeededPerStack) {
    ++bankStacks;
    savedMoney -= current.moneyNeededPerStack;
    // The number of copies has not changed. The call is made for its side effect of recomputing
    // the bonuses from the new bankStacks.
    SetStacks(stacks);
  }
  // Sits after the loop, so a pickup that fills several stacks shows the effect once, and one that
  // fills none returns earlier without it.
  context.GetGameObject()->PostEvent(VisualFeedbackEvent(current.visualEffect, {0.0f, 0.0f}, 0.0f,
                                                         current.effectBone, true, true, nullptr));
}

void ScrapyardPiggyBank::BuildParams(EffectQuery::Info& info) const {
  // The base entries tell what one bank stack is worth with the present copies, while the plain
  // ones are the full bonus now. The "stacks" entry reports bankStacks, not the copies.
  const float n = static_cast<float>(stacks);
  info.params["critChance"] = current.critChance;
  info.params["critDamage"] = current.critDamage;
  info.params["attackSpeed"] = current.attackSpeed;
  info.params["baseCritChance"] = n * base.critChance;
  info.params["basecritDamage"] = n * base.critDamage;
  info.params["baseAttackSpeed"] = n * base.attackSpeed;
  info.params["stacks"] = static_cast<float>(bankStacks);
  info.params["moneyNeededPerStack"] = static_cast<float>(current.moneyNeededPerStack);
}

}  // namespace vantorq::effectsystem
