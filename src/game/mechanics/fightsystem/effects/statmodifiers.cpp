#include "game/mechanics/fightsystem/effects/statmodifiers.h"

#include "common/platform/runtimeerror.h"
#include "game/components/fight/damagerouter.h"
#include "game/gameobject/gameobject.h"
#include "game/mechanics/fightsystem/effectsystem/effectcreationdataconverter.h"

namespace vantorq::effectsystem {

namespace {
StatModifiersData ReadStatModifiers(const EffectCreationData& data) {
  StatModifiersData read;
  const auto get = [&data](const char* key, float& out, float fallback) {
    EffectCreationDataConverter::Get(data, key, out, fallback);
  };
  get("atk_armorPenetration", read.attack.armorPenetration, 0.0f);
  get("atk_armorReduction", read.attack.armorReduction, 0.0f);
  get("atk_piercing", read.attack.piercing, 0.0f);
  get("atk_critChance", read.attack.critChance, 0.0f);
  get("atk_critDamageMultiplier", read.attack.critDamageMultiplier, 0.0f);
  get("atk_damageMultiplier", read.attack.damageMultiplier, 0.0f);
  get("atk_additionalDamage", read.attack.additionalDamage, 0.0f);
  get("def_armor", read.defense.armor, 0.0f);
  get("def_armorMultiplier", read.defense.armorMultiplier, 0.0f);
  get("def_piercingReduction", read.defense.piercingReduction, 0.0f);
  get("def_critChanceReduction", read.defense.critChanceReduction, 0.0f);
  get("def_critDamageReduction", read.defense.critDamageReduction, 0.0f);
  get("def_damageReduction", read.defense.damageReduction, 0.0f);
  get("utl_attackSpeed", read.attackSpeed, 0.0f);
  get("utl_healthMultiplier", read.healthMultiplier, 1.0f);
  get("utl_additionalHealth", read.additionalHealth, 0.0f);
  get("mov_speedModifier", read.speedModifier, 0.0f);
  return read;
}

}  // namespace

StatModifiers::StatModifiers(EffectList& list, EffectContext& context,
                             const EffectCreationData& data)
    : EffectBase(list, context, data), EffectData<StatModifiersData>(ReadStatModifiers(data)) {
  attack_.emplace(RequireStatHost(context.GetAttackStats(), "StatModifiers", "GetAttackStats"));
  defense_.emplace(RequireStatHost(context.GetDefenseStats(), "StatModifiers", "GetDefenseStats"));
  common_.emplace(RequireStatHost(context.GetAttackSpeedModifiers(), "StatModifiers",
                                  "GetAttackSpeedModifiers"));
  movement_.emplace(
      RequireStatHost(context.GetMovementModifiers(), "StatModifiers", "GetMovementModifiers"));
  auto* stats = context.GetGameObject()->GetComponent<EntityStatsComponent>();
  if (stats == nullptr) VANTORQ_THROW("'StatModifiers' effect needs 'EntityStatsComponent'");

  const StatModifiersData add = current;
  attack_->Update([add](statsystem::AttackStats s) {
    s.armorPenetration += add.attack.armorPenetration;
    s.armorReduction += add.attack.armorReduction;
    s.piercing += add.attack.piercing;
    s.critChance += add.attack.critChance;
    s.critDamageMultiplier += add.attack.critDamageMultiplier;
    s.damageMultiplier += add.attack.damageMultiplier;
    s.additionalDamage += add.attack.additionalDamage;
    return s;
  });
  defense_->Update([add](statsystem::DefenseStats s) {
    s.armor += add.defense.armor;
    s.armorMultiplier += add.defense.armorMultiplier;
    s.piercingReduction += add.defense.piercingReduction;
    s.critChanceReduction += add.defense.critChanceReduction;
    s.critDamageReduction += add.defense.critDamageReduction;
    s.damageReduction += add.defense.damageReduction;
    return s;
  });
  common_->Update([add](statsystem::CommonStats s) {
    s.attackSpeed += add.attackSpeed;
    return s;
  });
  movement_->Update([add](statsystem::CommonMovementStats s) {
    s.speedModifier += add.speedModifier;
    return s;
  });
  // A one-time raise of the base, kept when the effect goes.
  stats->baseHp = (stats->baseHp + add.additionalHealth) * add.healthMultiplier;
  stats->ApplyScale();
}

}  // namespace vantorq::effectsystem
