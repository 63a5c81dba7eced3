/*
 * Changes an entity's attack, defence, common and movement stats through one scoped modifier per
 * record. StatModifiers reads fixed amounts from the effect's properties and applies them in its
 * constructor. StatProgress takes its amounts from the progress values instead, and installs its
 * functions only when a progress event arrives. Both need all four stat hosts and refuse to be
 * built without them.
 */
#include "game/mechanics/fightsystem/effects/statmodifiers.h"

#include "common/platform/runtimeerror.h"
#include "game/components/fight/damagerouter.h"
#include "game/gameobject/gameobject.h"
#include "game/mechanics/fightsystem/effectsystem/effectcreationdataconverter.h"
#include "game/mechanics/progress/progress.h"

namespace vantorq::effectsystem {

namespace {
// Starts from neutral values and overwrites them with the properties present. An absent key adds
// nothing: the additions fall back to 0 and the health multiplier to 1, because it is multiplied
// in and 0 would wipe out the base hit points. A key that is present but can't be converted makes
// the converter throw, and the effect is not built.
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

// The upgrades that reach the stat records; the ids are configuration keys
// and are spelled as there.
namespace upgrade {
// StatProgress uses each of these ids twice, once to change a stat and once to report it in
// BuildParams, so sharing the constant keeps the two on the same upgrade.
constexpr const char* kArmorPenetration = "game.cvar.progress.attack.armor.penetration";
constexpr const char* kArmorReduction = "game.cvar.progress.attack.armor.reduction";
constexpr const char* kPiercing = "game.cvar.progress.attack.piercing";
constexpr const char* kCritChance = "game.cvar.progress.attack.crit.chance";
constexpr const char* kCritMultiplier = "game.cvar.progress.attack.crit.multiplier";
constexpr const char* kDamageMultiplier = "game.cvar.progress.attack.damage.multiplier";
constexpr const char* kDamageBonus = "game.cvar.progress.attack.damage.flat_bonus";
constexpr const char* kArmor = "game.cvar.progress.defense.armor.flat_bonus";
constexpr const char* kArmorMultiplier = "game.cvar.progress.defense.armor.multiplier";
constexpr const char* kPiercingReduction = "game.cvar.progress.defense.piercing_reduction";
constexpr const char* kCritChanceReduction = "game.cvar.progress.defense.crit_reduction.chance";
constexpr const char* kCritDamageReduction = "game.cvar.progress.defense.crit_redction.multiplier";
constexpr const char* kDamageReduction = "game.cvar.progress.defense.damage.multiplier";
constexpr const char* kAttackSpeed = "game.cvar.progress.attack.speed";
}  // namespace upgrade

}  // namespace

// Acquires everything first and changes stats afterwards. If a host or the component is missing,
// the exception leaves before any Update call and before the base hit points are touched, and the
// modifiers already emplaced are destroyed with the half-built object.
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

  // The functions capture this copy by value, so they don't depend on the effect object, and a
  // later change to `current` would not reach them. The stack count plays no part in the amounts.
  const StatModifiersData add = current;
  attack_->Update([add](statsystem::AttackStats s) {
    s.armorPenetration += add.attack.armorPenetration;
    s.armorReduction += add.attack.armorReduction;
    s.piercing += add.attack.piercing;
    s.critChance += add.attack.critChance;
    // Multipliers are summed, not multiplied together. A damage multiplier of 1.0 with two effects
    // of 0.25 each becomes 1.5, not 1.5625.
    s.critDamageMultiplier += add.attack.critDamageMultiplier;
    s.damageMultiplier += add.attack.damageMultiplier;
    s.additionalDamage += add.attack.additionalDamage;
    return s;
  });
  // The functions take the record by value and return the changed copy, so each adds to whatever
  // the record holds when it is handed in.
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
  // The flat amount goes in before the multiplier: a base of 100 with 20 extra and a multiplier of
  // 1.5 gives 180, where the other order would give 170. A second such effect starts from the 180.
  // ApplyScale has to follow the assignment to work with the new base.
  stats->ApplyScale();
}

// Only prepares the modifiers; no function is given to them here, so the upgrades don't count yet.
StatProgress::StatProgress(EffectList& list, EffectContext& context, const EffectCreationData& data)
    : EffectBase(list, context, data), EffectData<StatProgressData>(StatProgressData{}) {
  attack_.emplace(RequireStatHost(context.GetAttackStats(), "StatProgress", "GetAttackStats"));
  defense_.emplace(RequireStatHost(context.GetDefenseStats(), "StatProgress", "GetDefenseStats"));
  common_.emplace(RequireStatHost(context.GetAttackSpeedModifiers(), "StatProgress",
                                  "GetAttackSpeedModifiers"));
  movement_.emplace(
      RequireStatHost(context.GetMovementModifiers(), "StatProgress", "GetMovementModifiers"));
  // Connected last, because OnProgressUpdate dereferences the four optionals without checking them
  // and they have to be filled before an event can come in.
  progressConnection_ =
      eventsystem::GlobalEventQueue::Connect(this, &StatProgress::OnProgressUpdate);
}

// The event serves only as a signal and its contents are not read. The functions capture nothing
// and ask for the upgrade values themselves, unlike those of StatModifiers, which carry fixed
// amounts.
void StatProgress::OnProgressUpdate(const NotifyProgressUpdate&) {
  using progress::GetValue;
  // The values are read at every recompute, so later purchases count too.
  attack_->Update([](statsystem::AttackStats s) {
    s.armorPenetration += GetValue(upgrade::kArmorPenetration);
    s.armorReduction += GetValue(upgrade::kArmorReduction);
    s.piercing += GetValue(upgrade::kPiercing);
    s.critChance += GetValue(upgrade::kCritChance);
    s.critDamageMultiplier += GetValue(upgrade::kCritMultiplier);
    // The upgrade value is added to the multiplier: a value of 0.1 turns 1.0 into 1.1, and 0
    // leaves the record unchanged.
    s.damageMultiplier += GetValue(upgrade::kDamageMultiplier);
    s.additionalDamage += GetValue(upgrade::kDamageBonus);
    return s;
  });
  defense_->Update([](statsystem::DefenseStats s) {
    s.armor += GetValue(upgrade::kArmor);
    s.armorMultiplier += GetValue(upgrade::kArmorMultiplier);
    s.piercingReduction += GetValue(upgrade::kPiercingReduction);
    s.critChanceReduction += GetValue(upgrade::kCritChanceReduction);
    s.critDamageReduction += GetValue(upgrade::kCritDamageReduction);
    s.damageReduction += GetValue(upgrade::kDamageReduction);
    return s;
  });
  common_->Update([](statsystem::CommonStats s) {
    s.attackSpeed += GetValue(upgrade::kAttackSpeed);
    return s;
  });
  // None of the upgrade ids concerns movement, so this record passes through unchanged.
  movement_->Update([](statsystem::CommonMovementStats s) { return s; });
}

// Reports the upgrades' own share, read directly from progress and not from the stat records, so
// other effects on the entity don't show up in these numbers. The entries may therefore hold
// values before the first progress event has applied them. The keys use a dot after the prefix,
// whereas the creation properties of StatModifiers use an underscore.
void StatProgress::BuildParams(EffectQuery::Info& info) const {
  using progress::GetValue;
  info.params["atk.armorPenetration"] = GetValue(upgrade::kArmorPenetration);
  info.params["atk.armorReduction"] = GetValue(upgrade::kArmorReduction);
  info.params["atk.piercing"] = GetValue(upgrade::kPiercing);
  info.params["atk.critChance"] = GetValue(upgrade::kCritChance);
  info.params["atk.critDamageMultiplier"] = GetValue(upgrade::kCritMultiplier);
  info.params["atk.damageMultiplier"] = GetValue(upgrade::kDamageMultiplier);
  info.params["atk.additionalDamage"] = GetValue(upgrade::kDamageBonus);
  info.params["def.armor"] = GetValue(upgrade::kArmor);
  info.params["def.armorMultiplier"] = GetValue(upgrade::kArmorMultiplier);
  info.params["def.piercingReduction"] = GetValue(upgrade::kPiercingReduction);
  info.params["def.critChanceReduction"] = GetValue(upgrade::kCritChanceReduction);
  info.params["def.critDamageReduction"] = GetValue(upgrade::kCritDamageReduction);
  info.params["def.damageReduction"] = GetValue(upgrade::kDamageReduction);
  // Reported under this key in the inventory view.
  info.params["def.attackSpeedModifier"] = GetValue(upgrade::kAttackSpeed);
}

}  // namespace vantorq::effectsystem
