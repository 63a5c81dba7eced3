/*
 * Works out one hit in a fixed order: critical bonus, armour, piercing, then the multipliers of
 * attack and defence. The running amount passes from step to step while each step notes its share
 * in the DamageResult. Piercing reads the armour share from there, so armour has to come first.
 * ignoreArmor skips armour and piercing; ignoreDefense skips the defender's multiplier too.
 */
#include "game/mechanics/fightsystem/dmgsolver.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "common/log/log.h"
#include "common/platform/assert.h"
#include "util/random/easyrandom.h"

namespace vantorq::statsystem {

namespace {

// NaN goes to the low bound, +inf to the high one.
float Clamp(float value, float low, float high) {
  // A comparison with NaN is false and so picks `low`; with the operands turned round, NaN would
  // get through.
  const float atLeastLow = value > low ? value : low;
  return std::min(atLeastLow, high);
}

// Brings the shares into 0 to 1 before the steps assert that range: a critChance of 1.5 becomes 1,
// a NaN piercing 0. additionalDamage is left as it is, and SolveDamage tests it instead.
void ClampCopies(AttackStats& attack, DefenseStats& defense) {
  attack.armorPenetration = Clamp(attack.armorPenetration, 0.0f, FLT_MAX);
  attack.armorReduction = Clamp(attack.armorReduction, 0.0f, 1.0f);
  attack.piercing = Clamp(attack.piercing, 0.0f, 1.0f);
  attack.critChance = Clamp(attack.critChance, 0.0f, 1.0f);
  attack.critDamageMultiplier = Clamp(attack.critDamageMultiplier, 0.0f, FLT_MAX);
  attack.damageMultiplier = Clamp(attack.damageMultiplier, 0.0f, FLT_MAX);
  defense.armorMultiplier = Clamp(defense.armorMultiplier, 0.0f, FLT_MAX);
  defense.piercingReduction = Clamp(defense.piercingReduction, 0.0f, 1.0f);
  defense.critChanceReduction = Clamp(defense.critChanceReduction, 0.0f, 1.0f);
  defense.critDamageReduction = Clamp(defense.critDamageReduction, 0.0f, 1.0f);
  defense.damageReduction = Clamp(defense.damageReduction, 0.0f, FLT_MAX);
}

bool SkipsArmor(const AttackStats& attack) { return attack.ignoreArmor || attack.ignoreDefense; }

}  // namespace

namespace detail {

bool IsNormalized(float value) { return value >= 0.0f && value <= 1.0f; }

float SolveCrit(float damage, DamageResult& result, const AttackStats& attack,
                const DefenseStats& defense) {
  VANTORQ_ASSERT(detail::IsNormalized(defense.critChanceReduction),
                 "critChanceReduction not normalized");
  VANTORQ_ASSERT(detail::IsNormalized(defense.critDamageReduction),
                 "critDamageReduction not normalized");
  VANTORQ_ASSERT(detail::IsNormalized(attack.critChance), "critChance not normalized");
  VANTORQ_ASSERT(attack.critDamageMultiplier >= 1, "invalid crit damage multiplier");
  // A chance of 0.4 against a reduction of 0.5 gives a threshold of 0.2. The draw is made whatever
  // the threshold is.
  const float threshold = (1.0f - defense.critChanceReduction) * attack.critChance;
  const float roll = random::UnitDraw(random::GetThreadEngine());
  result.critDamage = 0.0f;
  if (threshold >= roll) {
    // Only the bonus is reduced: 30 damage at multiplier 2 and reduction 0.5 gains (60 - 30) * 0.5
    // = 15.
    result.critDamage =
        (damage * attack.critDamageMultiplier - damage) * (1.0f - defense.critDamageReduction);
  }
  return damage + result.critDamage;
}

float SolvePiercing(float damage, DamageResult& result, const AttackStats& attack,
                    const DefenseStats& defense) {
  VANTORQ_ASSERT(detail::IsNormalized(defense.piercingReduction),
                 "piercingReduction not normalized");
  VANTORQ_ASSERT(detail::IsNormalized(attack.piercing), "piercing not normalized");
  if (SkipsArmor(attack)) return damage;
  // Gives back part of what armour took, which is stored as a negative number for a positive hit:
  // with -10 stored, piercing 0.5 and no reduction, 5 comes back.
  result.piercingDamage =
      std::fabs(result.armorDamage) * ((1.0f - defense.piercingReduction) * attack.piercing);
  return damage + result.piercingDamage;
}

}  // namespace detail

DamageResult SolveDamage(float damage, const AttackStats& attackIn, const DefenseStats& defenseIn) {
  AttackStats attack = attackIn;
  DefenseStats defense = defenseIn;
  ClampCopies(attack, defense);

  DamageResult result;
  result.baseDamage = damage;
  result.additionalDamage = attack.additionalDamage;
  if (!std::isfinite(damage) || !std::isfinite(attack.additionalDamage)) {
    // A NaN would leave the defender with NaN hit points, an infinity kill
    // outright; neither is a hit the data can mean.
    VANTORQ_LOG_WARN("[damage] refusing a hit with non-finite values (damage: '"
                     << damage << "', additional damage: '" << attack.additionalDamage << "')");
    return DamageResult{};
  }

  float d = damage + attack.additionalDamage;
  d = detail::SolveCrit(d, result, attack, defense);

  VANTORQ_ASSERT(detail::IsNormalized(attack.armorReduction), "armorReduction not normalized");
  if (!SkipsArmor(attack)) {
    // Armour 100 at multiplier 1 and reduction 0.5, without penetration, is 50 effective: 30
    // damage becomes 30 * 100 / 150 = 20 and armorDamage -10. Penetration beyond the armour counts
    // as 0 armour and adds no damage.
    const float effective =
        defense.armorMultiplier * defense.armor * (1.0f - attack.armorReduction) -
        attack.armorPenetration;
    const float reduced = d * 100.0f / (std::max(0.0f, effective) + 100.0f);
    result.armorDamage = reduced - d;
    d = reduced;
  }
  d = detail::SolvePiercing(d, result, attack, defense);

  float m = attack.damageMultiplier * d;
  result.attackMultiplierDamage = m - d;
  if (!attack.ignoreDefense) {
    // damageReduction is the factor that remains, not the part removed: 1 leaves the hit as it is,
    // 0.25 keeps a quarter.
    result.defenseMultiplierDamage = defense.damageReduction * d - d;
    m = m * defense.damageReduction;
  }
  result.damage = m;

  // Finite inputs can still overflow, for instance through a damageMultiplier clamped to FLT_MAX.
  if (!std::isfinite(result.damage)) {
    VANTORQ_LOG_WARN("[damage] refusing a hit whose damage is not finite (damage: '"
                     << damage << "', result: '" << result.damage << "')");
    return DamageResult{};
  }
  return result;
}

}  // namespace vantorq::statsystem
