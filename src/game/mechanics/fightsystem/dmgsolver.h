#pragma once
// Turns one attack into the damage the defender takes, keeping the part that
// every step contributed.

#include "game/mechanics/fightsystem/statrecords.h"

namespace vantorq::statsystem {

struct DamageResult {
  float baseDamage = 0.0f;               // the damage handed in
  float critDamage = 0.0f;               // > 0 marks a critical hit
  float armorDamage = 0.0f;              // zero or negative
  float piercingDamage = 0.0f;           // armour loss given back
  float attackMultiplierDamage = 0.0f;   // change by the attacker's multiplier
  float defenseMultiplierDamage = 0.0f;  // change by the defender's reduction
  float additionalDamage = 0.0f;         // the attacker's flat bonus
  float damage = 0.0f;                   // the final damage
};

// Works on clamped copies of both records; draws one number from the calling
// thread's random engine for the critical hit. A damage amount or a result
// that is not finite is refused: it is reported and the whole result is 0.
DamageResult SolveDamage(float damage, const AttackStats& attack, const DefenseStats& defense);

namespace detail {
bool IsNormalized(float value);
float SolveCrit(float damage, DamageResult& result, const AttackStats& attack,
                const DefenseStats& defense);
float SolvePiercing(float damage, DamageResult& result, const AttackStats& attack,
                    const DefenseStats& defense);
}  // namespace detail

}  // namespace vantorq::statsystem
