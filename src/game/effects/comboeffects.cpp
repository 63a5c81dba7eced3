/*
 * Raises the owner's stats on its kill events and withdraws the raise once a clock advanced by
 * Update passes a time limit. Both effects set that clock back to zero on a renewing event, so the
 * limit runs from the last one, and both withdraw by giving their modifiers an empty update.
 * CapitalistGun rolls a chance per kill, while ComboEffect counts the kills and looks up its
 * bonuses by level. ComboEffect also posts its changes on the owner and gathers display changes in
 * a flag, so that an Update queues at most one GUI message.
 */
#include "game/effects/comboeffects.h"

#include <algorithm>

#include "common/platform/runtimeerror.h"
#include "game/effects/effectobjects.h"
#include "game/events/fightevents.h"
#include "game/events/guievents.h"
#include "game/gameobject/gameobject.h"
#include "game/mechanics/fightsystem/effectsystem/effectcreationdataconverter.h"

namespace vantorq::effectsystem {

namespace {
CapitalistGunData ReadCapitalistGun(const EffectCreationData& data) {
  CapitalistGunData read;
  EffectCreationDataConverter::Get(data, "triggerChance", read.triggerChance);
  EffectCreationDataConverter::Get(data, "attackSpeed", read.attackSpeed);
  EffectCreationDataConverter::Get(data, "critChance", read.critChance);
  EffectCreationDataConverter::Get(data, "effectDuration", read.effectDuration);
  EffectCreationDataConverter::Get(data, "visualEffect", read.visualEffect);
  EffectCreationDataConverter::Get(data, "effectBone", read.effectBone);
  return read;
}

ComboEffectData ReadCombo(const EffectCreationData& data) {
  ComboEffectData read;
  EffectCreationDataConverter::Get(data, "timeout", read.timeout);
  EffectCreationDataConverter::Get(data, "multiplierRanges", read.multiplierRanges);
  EffectCreationDataConverter::Get(data, "critMultiplierTable", read.critMultiplierTable);
  EffectCreationDataConverter::Get(data, "dmgMultiplierTable", read.dmgMultiplierTable);
  return read;
}
}  // namespace

CapitalistGun::CapitalistGun(EffectList& list, EffectContext& context,
                             const EffectCreationData& data)
    : EffectBase(list, context, data),
      EffectData<CapitalistGunData>(ReadCapitalistGun(data)),
      ScopedEventHandler(&context.GetGameObject()->GetEventQueue()) {
  // Both stat hosts are fetched before either modifier is attached, and the handler is connected
  // last, since Apply_ dereferences both modifiers.
  auto& attack = RequireStatHost(context.GetAttackStats(), "CapitalistGun", "GetAttackStats");
  auto& speed = RequireStatHost(context.GetAttackSpeedModifiers(), "CapitalistGun",
                                "GetAttackSpeedModifiers");
  attackModifier_.emplace(attack);
  speedModifier_.emplace(speed);
  Connect(this, &CapitalistGun::OnEntityKilled);
}

void CapitalistGun::SetStacks(std::int32_t count) {
  const float n = static_cast<float>(count);
  current.triggerChance = ScaledChance(count, base.triggerChance);
  current.attackSpeed = n * base.attackSpeed;
  current.critChance = n * base.critChance;
  // The modifiers hold copies of the old numbers, so a running boost has to be applied again. An
  // idle one must not be, or it would start without a kill.
  if (active) Apply_();
}

void CapitalistGun::Apply_() {
  const float crit = current.critChance;
  const float speed = current.attackSpeed;
  attackModifier_->Update([crit](statsystem::AttackStats s) {
    s.critChance += crit;
    return s;
  });
  speedModifier_->Update([speed](statsystem::CommonStats s) {
    s.attackSpeed += speed;
    return s;
  });
}

void CapitalistGun::OnEntityKilled(const EntityKilled&) {
  if (!Roll(current.triggerChance)) return;
  // Restarted before the check for a running boost, so a lucky kill prolongs it without adding to
  // it or repeating the visual. With a duration of 3, triggers at 0 and 2 keep the boost until
  // just after 5.
  clock = 0.0f;
  if (active) return;
  active = true;
  Apply_();
  ShowOnOwner(context, current.visualEffect, current.effectBone, true, true);
}

void CapitalistGun::Update(float dt) {
  clock += dt;
  // The clock also advances while idle; the active flag makes the withdrawal happen once per
  // boost.
  if (clock > current.effectDuration && active) {
    active = false;
    attackModifier_->Update({});
    speedModifier_->Update({});
  }
}

void CapitalistGun::BuildParams(EffectQuery::Info& info) const {
  info.params["triggerChance"] = current.triggerChance;
  info.params["attackSpeed"] = current.attackSpeed;
  info.params["critChance"] = current.critChance;
  info.params["effectDuration"] = current.effectDuration;
}

ComboEffect::ComboEffect(EffectList& list, EffectContext& context, const EffectCreationData& data)
    : EffectBase(list, context, data),
      EffectData<ComboEffectData>(ReadCombo(data)),
      ScopedEventHandler(&context.GetGameObject()->GetEventQueue()) {
  modifier_.emplace(RequireStatHost(context.GetAttackStats(), "ComboEffect", "GetAttackStats"));
  const std::size_t n = current.multiplierRanges.size();
  // The tables are parallel, with one entry per level, and the level search needs at least one
  // entry. A mismatch throws before the handlers are connected.
  if (n == 0 || current.critMultiplierTable.size() != n || current.dmgMultiplierTable.size() != n) {
    VANTORQ_THROW("multiplier table(s) empty or table size mismatch");
  }
  // Kept apart from timeout so that upgrades are added to the configured value and not to an
  // already extended one.
  baseTimeout = current.timeout;
  timeout = current.timeout;
  Connect(this, &ComboEffect::OnEntityKilled);
  Connect(this, &ComboEffect::OnAttackResult);
  globalConnection_ = eventsystem::GlobalEventQueue::Connect(this, &ComboEffect::OnGlobalStats);
}

void ComboEffect::OnEntityKilled(const EntityKilled&) {
  clock = 0.0f;
  active = true;
  ++count;
  const auto& ranges = current.multiplierRanges;
  const int last = static_cast<int>(ranges.size()) - 1;
  level = last;
  // The first threshold not yet reached ends the search, so the ranges must ascend; entry 0 is not
  // read. With ranges 0, 5, 10, a count of 4 gives level 0, 5 gives level 1, and 12 passes every
  // test and keeps the last level, 2.
  for (int i = 0; i < last; ++i) {
    if (count < ranges[static_cast<std::size_t>(i) + 1]) {
      level = i;
      break;
    }
  }
  const auto at = [this](const std::vector<float>& table) {
    return table[std::min(static_cast<std::size_t>(level), table.size() - 1)];
  };
  critBonus = at(current.critMultiplierTable);
  damageBonus = at(current.dmgMultiplierTable);
  GameObject* owner = context.GetGameObject();
  // Posted on a change of level only. A first kill that stays at level 0 posts nothing here,
  // because announcedLevel also starts at 0.
  if (level != announcedLevel) {
    ComboMultiplierChangedEvent changed;
    changed.level = level;
    owner->PostEvent(changed);
  }
  announcedLevel = level;
  const float crit = critBonus;
  const float damage = damageBonus;
  modifier_->Update([crit, damage](statsystem::AttackStats s) {
    s.critChance += crit;
    s.damageMultiplier += damage;
    return s;
  });
  ComboChangedEvent combo;
  combo.level = level;
  combo.count = count;
  owner->PostEvent(combo);
  displayDirty = true;
}

void ComboEffect::OnAttackResult(const AttackResultMessage&) {
  // A hit keeps a combo alive but neither counts nor activates one, so a combo begins with a kill.
  // The display is refreshed only when there are kills to show.
  clock = 0.0f;
  if (count > 0) displayDirty = true;
}

void ComboEffect::OnGlobalStats(const StatsChangedEvent& event) {
  if (event.statsKind != statsystem::StatsKind::ProgressUpgrade) return;
  // Computed from the base each time: with a base of 3, upgrades of 0.5 and then 1 give 3.5 and
  // then 4, not 4.5. A running combo is measured against the new limit at the next Update.
  timeout = baseTimeout + event.As<statsystem::GlobalProgressUpgradeStats>().comboDuration;
}

void ComboEffect::Update(float dt) {
  clock += dt;
  // An expired combo is reset before the display block, so the zeroed values go out in this same
  // call.
  if (clock > timeout && active) Reset();
  if (displayDirty) {
    GuiUpdateCombo gui;
    gui.kills = static_cast<std::uint32_t>(count);
    gui.multiplier = static_cast<std::uint32_t>(level);
    gui.tier = 0;
    gui.timeout = timeout;
    eventsystem::QueueGlobalEvent(gui);
    displayDirty = false;
  }
}

// Clearing announcedLevel lets the next climb be announced again. The two events are posted with
// their default values of zero, which tells listeners on the owner that the combo is over.
void ComboEffect::Reset() {
  count = 0;
  level = 0;
  announcedLevel = 0;
  critBonus = 0.0f;
  damageBonus = 0.0f;
  active = false;
  displayDirty = true;
  modifier_->Update({});
  GameObject* owner = context.GetGameObject();
  owner->PostEvent(ComboChangedEvent{});
  owner->PostEvent(ComboMultiplierChangedEvent{});
}

void ComboEffect::BuildParams(EffectQuery::Info& info) const {
  info.params["duration"] = baseTimeout;
}

}  // namespace vantorq::effectsystem
