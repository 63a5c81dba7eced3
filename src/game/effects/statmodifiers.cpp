#include "game/effects/statmodifiers.h"

#include "common/platform/runtimeerror.h"
#include "game/components/fight/damagerouter.h"
#include "game/gameobject/gameobject.h"
#include "game/mechanics/fightsystem/effectsystem/effectcreationdataconverter.h"
#include "game/mechanics/fightsystem/statcombine.h"
#include "game/mechanics/progress/progress.h"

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

// The upgrades that reach the stat records; the ids are configuration keys
// and are spelled as there.
namespace upgrade {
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

// The bought upgrades as additions to the records.
StatModifiersData UpgradeValues() {
  using progress::GetValue;
  StatModifiersData values;
  values.attack.armorPenetration = GetValue(upgrade::kArmorPenetration);
  values.attack.armorReduction = GetValue(upgrade::kArmorReduction);
  values.attack.piercing = GetValue(upgrade::kPiercing);
  values.attack.critChance = GetValue(upgrade::kCritChance);
  values.attack.critDamageMultiplier = GetValue(upgrade::kCritMultiplier);
  values.attack.damageMultiplier = GetValue(upgrade::kDamageMultiplier);
  values.attack.additionalDamage = GetValue(upgrade::kDamageBonus);
  values.defense.armor = GetValue(upgrade::kArmor);
  values.defense.armorMultiplier = GetValue(upgrade::kArmorMultiplier);
  values.defense.piercingReduction = GetValue(upgrade::kPiercingReduction);
  values.defense.critChanceReduction = GetValue(upgrade::kCritChanceReduction);
  values.defense.critDamageReduction = GetValue(upgrade::kCritDamageReduction);
  values.defense.damageReduction = GetValue(upgrade::kDamageReduction);
  values.attackSpeed = GetValue(upgrade::kAttackSpeed);
  return values;
}

}  // namespace

StatRecordModifiers::StatRecordModifiers(EffectContext& context, const char* effectClass)
    : attack_(RequireStatHost(context.GetAttackStats(), effectClass, "GetAttackStats")),
      defense_(RequireStatHost(context.GetDefenseStats(), effectClass, "GetDefenseStats")),
      common_(RequireStatHost(context.GetAttackSpeedModifiers(), effectClass,
                              "GetAttackSpeedModifiers")),
      movement_(
          RequireStatHost(context.GetMovementModifiers(), effectClass, "GetMovementModifiers")) {}

void StatRecordModifiers::Add(const std::function<StatModifiersData()>& values) {
  using statsystem::StatJoin;
  attack_.Update([values](statsystem::AttackStats s) {
    return statsystem::CombineStats(s, values().attack, StatJoin::Bonuses);
  });
  defense_.Update([values](statsystem::DefenseStats s) {
    return statsystem::CombineStats(s, values().defense, StatJoin::Bonuses);
  });
  common_.Update([values](statsystem::CommonStats s) {
    s.attackSpeed += values().attackSpeed;
    return s;
  });
  movement_.Update([values](statsystem::CommonMovementStats s) {
    s.speedModifier += values().speedModifier;
    return s;
  });
}

StatModifiers::StatModifiers(EffectList& list, EffectContext& context,
                             const EffectCreationData& data)
    : EffectBase(list, context, data),
      EffectData<StatModifiersData>(ReadStatModifiers(data)),
      modifiers_(context, "StatModifiers") {
  auto* stats = context.GetGameObject()->GetComponent<EntityStatsComponent>();
  if (stats == nullptr) VANTORQ_THROW("'StatModifiers' effect needs 'EntityStatsComponent'");

  const StatModifiersData add = current;
  modifiers_.Add([add] { return add; });
  // A one-time raise of the base, kept when the effect goes.
  stats->baseHp = (stats->baseHp + add.additionalHealth) * add.healthMultiplier;
  stats->ApplyScale();
}

StatProgress::StatProgress(EffectList& list, EffectContext& context, const EffectCreationData& data)
    : EffectBase(list, context, data),
      EffectData<StatProgressData>(StatProgressData{}),
      modifiers_(context, "StatProgress") {
  progressConnection_ =
      eventsystem::GlobalEventQueue::Connect(this, &StatProgress::OnProgressUpdate);
}

void StatProgress::OnProgressUpdate(const NotifyProgressUpdate&) {
  // The values are read at every recompute, so later purchases count too.
  modifiers_.Add(UpgradeValues);
}

void StatProgress::BuildParams(EffectQuery::Info& info) const {
  const StatModifiersData values = UpgradeValues();
  info.params["atk.armorPenetration"] = values.attack.armorPenetration;
  info.params["atk.armorReduction"] = values.attack.armorReduction;
  info.params["atk.piercing"] = values.attack.piercing;
  info.params["atk.critChance"] = values.attack.critChance;
  info.params["atk.critDamageMultiplier"] = values.attack.critDamageMultiplier;
  info.params["atk.damageMultiplier"] = values.attack.damageMultiplier;
  info.params["atk.additionalDamage"] = values.attack.additionalDamage;
  info.params["def.armor"] = values.defense.armor;
  info.params["def.armorMultiplier"] = values.defense.armorMultiplier;
  info.params["def.piercingReduction"] = values.defense.piercingReduction;
  info.params["def.critChanceReduction"] = values.defense.critChanceReduction;
  info.params["def.critDamageReduction"] = values.defense.critDamageReduction;
  info.params["def.damageReduction"] = values.defense.damageReduction;
  // Reported under this key in the inventory view.
  info.params["def.attackSpeedModifier"] = values.attackSpeed;
}

}  // namespace vantorq::effectsystem
