/*
 * Runs money pickups from the owner's event queue through a CoinCounter and acts once for each
 * stack it reports as completed. Settings are read and checked in the constructors' initializer
 * lists, so a stack size below 1 throws before a handler is connected. SetStacks derives the
 * current values from the base ones and the number of copies held. The scavenger tool's handler
 * also calls it after each completed stack, because its bonus depends on both numbers.
 */
#include "game/effects/coineffects.h"

#include <algorithm>

#include "common/platform/runtimeerror.h"
#include "game/effects/effectobjects.h"
#include "game/events/pickupevents.h"
#include "game/gameobject/gameobject.h"
#include "game/mechanics/fightsystem/effectsystem/effectcreationdataconverter.h"

namespace vantorq::effectsystem {

namespace {
// A stack of no coins would complete without end.
void RequireStackSize(int size) {
  // The data structs start with a size of 0, so a size that was not filled in is refused here as
  // well.
  if (size < 1) VANTORQ_THROW("invalid stackSize '" << size << "', it must be at least 1");
}

ScrapDiggerData ReadDigger(const EffectCreationData& data) {
  ScrapDiggerData read;
  EffectCreationDataConverter::Get(data, "stackSize", read.stackSize);
  EffectCreationDataConverter::Get(data, "visualEffect", read.visualEffect);
  RequireStackSize(read.stackSize);
  return read;
}

ScavengerToolData ReadScavenger(const EffectCreationData& data) {
  ScavengerToolData read;
  EffectCreationDataConverter::Get(data, "stackSize", read.stackSize);
  EffectCreationDataConverter::Get(data, "critChance", read.critChance);
  EffectCreationDataConverter::Get(data, "dmgMultiplayer", read.dmgMultiplayer);
  EffectCreationDataConverter::Get(data, "visualEffect", read.visualEffect);
  EffectCreationDataConverter::Get(data, "effectBone", read.effectBone);
  RequireStackSize(read.stackSize);
  return read;
}
}  // namespace

int CoinCounter::Add(const MoneyPickupEvent& event, int stackSize) {
  // Other currencies and amounts of zero or less leave the count as it is, but the division below
  // still runs. A remainder that has become a full stack because the size shrank is therefore paid
  // out on the next pickup of whatever kind.
  if (event.currency == Currency::Coins && event.amount > 0) collected += event.amount;
  const int size = std::max(stackSize, 1);
  // With 7 coins kept, a pickup of 9 and a size of 5, 16 / 5 gives 3 stacks and 1 coin stays for
  // the next call.
  const int stacks = collected / size;
  collected -= stacks * size;
  return stacks;
}

ScrapDigger::ScrapDigger(EffectList& list, EffectContext& context, const EffectCreationData& data)
    : EffectBase(list, context, data),
      EffectData<ScrapDiggerData>(ReadDigger(data)),
      ScopedEventHandler(&context.GetGameObject()->GetEventQueue()) {
  Connect(this, &ScrapDigger::OnMoneyPickup);
}

void ScrapDigger::SetStacks(std::int32_t count) {
  int size = base.stackSize;
  // The first copy leaves the base size alone, and each further one takes a tenth off and drops
  // the fraction: a base of 10 becomes 9, 8 and 7 with 2, 3 and 4 copies.
  for (std::int32_t copy = 1; copy < count; ++copy) {
    size = static_cast<int>(static_cast<float>(size) * 0.9f);
  }
  // Many copies of a small stack would shrink it to nothing: one coin is the least.
  current.stackSize = std::max(size, 1);
}

void ScrapDigger::BuildParams(EffectQuery::Info& info) const {
  info.params["stackSize"] = static_cast<float>(current.stackSize);
}

void ScrapDigger::OnMoneyPickup(const MoneyPickupEvent& event) {
  for (int done = coins.Add(event, current.stackSize); done > 0; --done) {
    ShowOnOwner(context, current.visualEffect, "", false, true);
  }
}

ScavengerTool::ScavengerTool(EffectList& list, EffectContext& context,
                             const EffectCreationData& data)
    : EffectBase(list, context, data),
      EffectData<ScavengerToolData>(ReadScavenger(data)),
      ScopedEventHandler(&context.GetGameObject()->GetEventQueue()) {
  // Must be filled before the handler is connected, because SetStacks dereferences it without a
  // check.
  modifier_.emplace(RequireStatHost(context.GetAttackStats(), "ScavengerTool", "GetAttackStats"));
  Connect(this, &ScavengerTool::OnMoneyPickup);
}

void ScavengerTool::SetStacks(std::int32_t count) {
  // With a base critChance of 0.02, 3 completed stacks and 2 copies, the bonus is 0.12. Until the
  // first stack is completed the scale is 0.
  const float scale = static_cast<float>(completedStacks) * static_cast<float>(count);
  current.critChance = scale * base.critChance;
  current.dmgMultiplayer = scale * base.dmgMultiplayer;
  const float crit = current.critChance;
  const float damage = current.dmgMultiplayer;
  modifier_->Update([crit, damage](statsystem::AttackStats s) {
    s.critChance += crit;
    s.damageMultiplier += damage;
    return s;
  });
}

void ScavengerTool::BuildParams(EffectQuery::Info& info) const {
  const float n = static_cast<float>(stacks);
  info.params["stackSize"] = static_cast<float>(current.stackSize);
  info.params["critChance"] = current.critChance;
  info.params["dmgMul"] = current.dmgMultiplayer;
  // The two base entries give the worth of one completed stack with the copies held, while
  // critChance and dmgMul above are the totals so far.
  info.params["baseCritChance"] = n * base.critChance;
  info.params["baseDmgMul"] = n * base.dmgMultiplayer;
  info.params["stacks"] = static_cast<float>(completedStacks);
}

void ScavengerTool::OnMoneyPickup(const MoneyPickupEvent& event) {
  for (int done = coins.Add(event, current.stackSize); done > 0; --done) {
    // Counted before SetStacks, which multiplies by completedStacks.
    ++completedStacks;
    SetStacks(stacks);
    ShowOnOwner(context, current.visualEffect, current.effectBone, true, true);
  }
}

}  // namespace vantorq::effectsystem
