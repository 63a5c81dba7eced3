#pragma once
// What the damage solver made of one hit: the part every step contributed and
// the final damage. The hit's events carry it to the HUD and the shooter.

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

}  // namespace vantorq::statsystem
