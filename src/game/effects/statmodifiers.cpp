/*
 * Two effects add to the owner's attack, defense, attack speed and movement records through a
 * shared helper that holds one modifier per record. The helper takes callables rather than
 * numbers, and these are called when a record is recomputed. StatModifiers gives it values fixed
 * at construction and also raises the base health directly. StatProgress gives it functions that
 * read the bought upgrades, and does so when a progress notification arrives on the global queue.
 */
#include "game/effects/statmodifiers.h"

#include <utility>

#include "common/platform/runtimeerror.h"
#include "game/components/fight/damagerouter.h"
#include "game/gameobject/gameobject.h"
#include "game/mechanics/fightsystem/effectsystem/effectcreationdataconverter.h"
#include "game/mechanics/fightsystem/statcombine.h"
#include "game/mechanics/progress/progress.h"

namespace vantorq::effectsystem {

namespace {
// Each fallback is the value that changes nothing: 0 where the constructor adds, 1 for
// healthMultiplier, which it multiplies into the base health. A fallback of 0 there would leave
// the owner with no base health.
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
// The key itself contains this spelling; tidying it up here alone would look up another key.
constexpr const char* kCritDamageReduction = "game.cvar.progress.defense.crit_redction.multiplier";
constexpr const char* kDamageReduction = "game.cvar.progress.defense.damage.multiplier";
constexpr const char* kAttackSpeed = "game.cvar.progress.attack.speed";
}  // namespace upgrade

// The bought upgrades as additions to the records, each record's own read
// when that record is recomputed.
statsystem::AttackStats UpgradeAttack() {
  using progress::GetValue;
  // Starts from explicit zeros so that the result holds additions only. The seven numbers are
  // filled below, and the two flags stay false because no upgrade sets them.
  statsystem::AttackStats values{0, 0, 0, 0, 0, 0, 0, false, false};
  values.armorPenetration = GetValue(upgrade::kArmorPenetration);
  values.armorReduction = GetValue(upgrade::kArmorReduction);
  values.piercing = GetValue(upgrade::kPiercing);
  values.critChance = GetValue(upgrade::kCritChance);
  values.critDamageMultiplier = GetValue(upgrade::kCritMultiplier);
  values.damageMultiplier = GetValue(upgrade::kDamageMultiplier);
  values.additionalDamage = GetValue(upgrade::kDamageBonus);
  return values;
}

statsystem::DefenseStats UpgradeDefense() {
  using progress::GetValue;
  statsystem::DefenseStats values{0, 0, 0, 0, 0, 0};
  values.armor = GetValue(upgrade::kArmor);
  values.armorMultiplier = GetValue(upgrade::kArmorMultiplier);
  values.piercingReduction = GetValue(upgrade::kPiercingReduction);
  values.critChanceReduction = GetValue(upgrade::kCritChanceReduction);
  values.critDamageReduction = GetValue(upgrade::kCritDamageReduction);
  values.damageReduction = GetValue(upgrade::kDamageReduction);
  return values;
}

float UpgradeAttackSpeed() { return progress::GetValue(upgrade::kAttackSpeed); }

}  // namespace

// All four hosts are asked for even if an effect adds to only some of them, and this happens
// before any addition is made. effectClass tells RequireStatHost which effect is asking.
StatRecordModifiers::StatRecordModifiers(EffectContext& context, const char* effectClass)
    : attack_(RequireStatHost(context.GetAttackStats(), effectClass, "GetAttackStats")),
      defense_(RequireStatHost(context.GetDefenseStats(), effectClass, "GetDefenseStats")),
      common_(RequireStatHost(context.GetAttackSpeedModifiers(), effectClass,
                              "GetAttackSpeedModifiers")),
      movement_(
          RequireStatHost(context.GetMovementModifiers(), effectClass, "GetMovementModifiers")) {}

// Takes each callable by value and moves it into an update function that outlasts this call.
// Whatever a callable captures must therefore stay valid after Add returns; captured copies and
// plain functions meet that.
void StatRecordModifiers::Add(std::function<statsystem::AttackStats()> attack,
                              std::function<statsystem::DefenseStats()> defense,
                              std::function<float()> attackSpeed,
                              std::function<float()> speedModifier) {
  using statsystem::StatJoin;
  // The callable runs inside the update function, not here, so a value that changes between
  // recomputes is picked up at the next one.
  attack_.Update([attack = std::move(attack)](statsystem::AttackStats s) {
    return statsystem::CombineStats(s, attack(), StatJoin::Bonuses);
  });
  defense_.Update([defense = std::move(defense)](statsystem::DefenseStats s) {
    return statsystem::CombineStats(s, defense(), StatJoin::Bonuses);
  });
  // Only one field of this record is concerned, so it is added directly: 1.0 with an addition of
  // 0.25 becomes 1.25, and the other fields pass through unchanged.
  common_.Update([attackSpeed = std::move(attackSpeed)](statsystem::CommonStats s) {
    s.attackSpeed += attackSpeed();
    return s;
  });
  movement_.Update([speedModifier = std::move(speedModifier)](statsystem::CommonMovementStats s) {
    s.speedModifier += speedModifier();
    return s;
  });
}

StatModifiers::StatModifiers(EffectList& list, EffectContext& context,
                             const EffectCreationData& data)
    : EffectBase(list, context, data),
      EffectData<StatModifiersData>(ReadStatModifiers(data)),
      modifiers_(context, "StatModifiers") {
  auto* stats = context.GetGameObject()->GetComponent<EntityStatsComponent>();
  // Checked before the additions and the health raise, so a missing component stops construction
  // with neither done.
  if (stats == nullptr) VANTORQ_THROW("'StatModifiers' effect needs 'EntityStatsComponent'");

  // A local copy lets the lambdas own their values. They run at later recomputes and would
  // otherwise have to reach through this and follow any change to current.
  const StatModifiersData add = current;
  modifiers_.Add([add] { return add.attack; }, [add] { return add.defense; },
                 [add] { return add.attackSpeed; }, [add] { return add.speedModifier; });
  // A one-time raise of the base, kept when the effect goes.
  stats->baseHp = (stats->baseHp + add.additionalHealth) * add.healthMultiplier;
  // Runs once the new base is in place. The added health is multiplied too: a base of 100 with 20
  // more and a multiplier of 1.5 gives 180, not 170.
  stats->ApplyScale();
}

StatProgress::StatProgress(EffectList& list, EffectContext& context, const EffectCreationData& data)
    : EffectBase(list, context, data),
      EffectData<StatProgressData>(StatProgressData{}),
      modifiers_(context, "StatProgress") {
  // Construction only subscribes; the upgrades enter the records through OnProgressUpdate.
  progressConnection_ =
      eventsystem::GlobalEventQueue::Connect(this, &StatProgress::OnProgressUpdate);
}

void StatProgress::OnProgressUpdate(const NotifyProgressUpdate&) {
  // The values are read at every recompute, so later purchases count too.
  // No upgrade changes the speed.
  modifiers_.Add(UpgradeAttack, UpgradeDefense, UpgradeAttackSpeed, [] { return 0.0f; });
}

// Reads the upgrades directly instead of the owner's records, so it shows the bought amounts
// alone, even before a notification has added them. These keys have a dot where those read for
// StatModifiers have an underscore.
void StatProgress::BuildParams(EffectQuery::Info& info) const {
  const statsystem::AttackStats attack = UpgradeAttack();
  const statsystem::DefenseStats defense = UpgradeDefense();
  info.params["atk.armorPenetration"] = attack.armorPenetration;
  info.params["atk.armorReduction"] = attack.armorReduction;
  info.params["atk.piercing"] = attack.piercing;
  info.params["atk.critChance"] = attack.critChance;
  info.params["atk.critDamageMultiplier"] = attack.critDamageMultiplier;
  info.params["atk.damageMultiplier"] = attack.damageMultiplier;
  info.params["atk.additionalDamage"] = attack.additionalDamage;
  info.params["def.armor"] = defense.armor;
  info.params["def.armorMultiplier"] = defense.armorMultiplier;
  info.params["def.piercingReduction"] = defense.piercingReduction;
  info.params["def.critChanceReduction"] = defense.critChanceReduction;
  info.params["def.critDamageReduction"] = defense.critDamageReduction;
  info.params["def.damageReduction"] = defense.damageReduction;
  // Reported under this key in the inventory view.
  info.params["def.attackSpeedModifier"] = UpgradeAttackSpeed();
}

}  // namespace vantorq::effectsystem
