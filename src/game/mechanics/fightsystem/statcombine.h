#pragma once
// The one rule by which a stat record joins another. Additive values add and
// a flag set on either side stays set. The multipliers depend on what the
// second record is: a record of factors (an attacker's own record, a shot's
// record; neutral multipliers are 1) multiplies them, a record of bonuses (an
// item's or a bought upgrade's additions, all neutral at 0) adds them.

#include "game/events/statrecords.h"

namespace vantorq::statsystem {

enum class StatJoin { Factors, Bonuses };

inline float JoinMultiplier(float a, float b, StatJoin join) {
  return join == StatJoin::Factors ? a * b : a + b;
}

inline AttackStats CombineStats(const AttackStats& a, const AttackStats& b, StatJoin join) {
  AttackStats c;
  c.armorPenetration = a.armorPenetration + b.armorPenetration;
  c.armorReduction = a.armorReduction + b.armorReduction;
  c.piercing = a.piercing + b.piercing;
  c.critChance = a.critChance + b.critChance;
  c.additionalDamage = a.additionalDamage + b.additionalDamage;
  c.critDamageMultiplier = JoinMultiplier(a.critDamageMultiplier, b.critDamageMultiplier, join);
  c.damageMultiplier = JoinMultiplier(a.damageMultiplier, b.damageMultiplier, join);
  c.ignoreArmor = a.ignoreArmor || b.ignoreArmor;
  c.ignoreDefense = a.ignoreDefense || b.ignoreDefense;
  return c;
}

inline DefenseStats CombineStats(const DefenseStats& a, const DefenseStats& b, StatJoin join) {
  DefenseStats c;
  c.armor = a.armor + b.armor;
  c.piercingReduction = a.piercingReduction + b.piercingReduction;
  c.critChanceReduction = a.critChanceReduction + b.critChanceReduction;
  c.critDamageReduction = a.critDamageReduction + b.critDamageReduction;
  c.armorMultiplier = JoinMultiplier(a.armorMultiplier, b.armorMultiplier, join);
  c.damageReduction = JoinMultiplier(a.damageReduction, b.damageReduction, join);
  return c;
}

}  // namespace vantorq::statsystem
