/*
 * Three effects react to events on the owner's queue: a critical bullet kill, a released weapon
 * trigger and a combo level. SetStacks derives the stacked values from the base ones, so repeated
 * calls do not pile up, and the handlers work with the result. The rifle and the tobacco spawn
 * objects inside their handlers, while the clover pin only queues a due time there and fires from
 * Update. The tobacco also mixes the owner's damage multiplier into its damage.
 */
#include "game/effects/killeffects.h"

#include <cmath>

#include "common/log/log.h"
#include "game/components/fight/spineweaponcomponent.h"
#include "game/effects/comboeffects.h"
#include "game/effects/effectobjects.h"
#include "game/events/fightevents.h"
#include "game/events/physicsevents.h"
#include "game/events/weaponevents.h"
#include "game/gameobject/gameobject.h"
#include "game/mechanics/fightsystem/effectsystem/effectcontainer.h"
#include "game/mechanics/fightsystem/effectsystem/effectcreationdataconverter.h"
#include "game/mechanics/fightsystem/weapons.h"
#include "util/random/easyrandom.h"

namespace vantorq::effectsystem {

namespace {
// Thrown objects leave upwards, at least this far (radians) from level.
constexpr float kLowestThrow = 0.2f;
// Added to kLowestThrow this ends at 2.9415926, which is pi minus 0.2, so the fan keeps the same
// distance from level on both sides.
constexpr float kThrowSpread = 2.7415926f;

OsterveldaRifleData ReadRifle(const EffectCreationData& data) {
  OsterveldaRifleData read;
  EffectCreationDataConverter::Get(data, "spawnObject", read.spawnObject);
  EffectCreationDataConverter::Get(data, "kickStrength", read.kickStrength);
  EffectCreationDataConverter::Get(data, "amount", read.amount);
  EffectCreationDataConverter::Get(data, "effectBone", read.effectBone);
  EffectCreationDataConverter::Get(data, "visualEffect", read.visualEffect);
  return read;
}

ScrapCloverPinData ReadCloverPin(const EffectCreationData& data) {
  ScrapCloverPinData read;
  EffectCreationDataConverter::Get(data, "triggerChance", read.triggerChance);
  EffectCreationDataConverter::Get(data, "extraBulletDelay", read.extraBulletDelay);
  EffectCreationDataConverter::Get(data, "visualEffect", read.visualEffect);
  EffectCreationDataConverter::Get(data, "effectBone", read.effectBone);
  return read;
}

ToxicTobaccoData ReadTobacco(const EffectCreationData& data) {
  ToxicTobaccoData read;
  EffectCreationDataConverter::Get(data, "spawnObject", read.spawnObject);
  EffectCreationDataConverter::Get(data, "damage", read.damage);
  EffectCreationDataConverter::Get(data, "duration", read.duration);
  EffectCreationDataConverter::Get(data, "dotDelay", read.dotDelay);
  return read;
}
}  // namespace

// --- Osterveld rifle ---------------------------------------------------------------

OsterveldRifle::OsterveldRifle(EffectList& list, EffectContext& context,
                               const EffectCreationData& data)
    : EffectBase(list, context, data),
      EffectData<OsterveldaRifleData>(ReadRifle(data)),
      ScopedEventHandler(&context.GetGameObject()->GetEventQueue()) {
  Connect(this, &OsterveldRifle::OnAttackResult);
}

// The first copy gives the defined amount and each further one adds a single object: a base of 2
// with three copies gives 3 + 2 - 1 = 4.
void OsterveldRifle::SetStacks(std::int32_t count) { current.amount = count + base.amount - 1; }

void OsterveldRifle::BuildParams(EffectQuery::Info& info) const {
  info.params["amount"] = static_cast<float>(current.amount);
}

void OsterveldRifle::OnAttackResult(const AttackResultMessage& event) {
  // The comparison is negated so that a critDamage that is not a number is turned away along with
  // zero.
  if (!event.killed || !(event.parts.critDamage > 0.0f) || event.attackKind != AttackKind::Bullet ||
      event.target == nullptr) {
    return;
  }
  const glm::vec2 from = MiddleOf(*event.target);
  random::Engine& engine = random::GetThreadEngine();
  // With an amount of 0 or below nothing is thrown, yet the visual after the loop still shows.
  for (int i = 0; i < current.amount; ++i) {
    GameObject* thrown =
        SpawnEffectObject(context, current.spawnObject, from, nullptr, PropertyOverwrites{});
    if (thrown == nullptr) continue;
    // 24 bits: u stays below 1, so no throw leaves level on the far side.
    const float u = static_cast<float>(engine() >> 8) * (1.0f / 16777216.0f);
    // u = 0 gives 0.2, u = 0.5 gives about 1.571, which is straight up, and u just below 1 stays
    // under 2.942.
    const float angle = u * kThrowSpread + kLowestThrow;
    ApplyPhysicsKickEvent kick;
    kick.kick = {std::cos(angle) * current.kickStrength, std::sin(angle) * current.kickStrength};
    kick.resetVelocity = true;
    kick.force = false;
    thrown->PostEvent(kick);
  }
  ShowOnOwner(context, current.visualEffect, current.effectBone, true, true);
}

// --- scrap clover pin ------------------------------------------------------------------

ScrapCloverPin::ScrapCloverPin(EffectList& list, EffectContext& context,
                               const EffectCreationData& data)
    : EffectBase(list, context, data),
      EffectData<ScrapCloverPinData>(ReadCloverPin(data)),
      ScopedEventHandler(&context.GetGameObject()->GetEventQueue()) {
  Connect(this, &ScrapCloverPin::OnTriggerRelease);
}

// Update needs this component for each extra shot, so an owner without it does not keep the
// effect.
void ScrapCloverPin::OnAdd() {
  if (context.GetGameObject()->GetComponent<SpineWeaponComponent>() != nullptr) return;
  VANTORQ_LOG_ERROR("ScrapCloverPin only works with 'SpineWeaponComponent'");
  // The container lets it go once the addition is through.
  effectList.RemoveEffect(name);
}

void ScrapCloverPin::SetStacks(std::int32_t count) {
  current.triggerChance = ScaledChance(count, base.triggerChance);
}

void ScrapCloverPin::BuildParams(EffectQuery::Info& info) const {
  info.params["triggerChance"] = current.triggerChance;
}

// Each release rolls on its own, so several shots can wait at once. With the clock at 12.5 and a
// delay of 0.2 the shot is due at 12.7.
void ScrapCloverPin::OnTriggerRelease(const WeaponTriggerRelease&) {
  if (Roll(current.triggerChance)) extraShots.push_back(clock + current.extraBulletDelay);
}

// Fires each waiting shot in the first update at or after its due time, so a long dt can release
// several in one call. The whole queue is walked, so nothing depends on the due times being in
// order.
void ScrapCloverPin::Update(float dt) {
  clock += dt;
  for (auto it = extraShots.begin(); it != extraShots.end();) {
    if (clock < *it) {
      ++it;
      continue;
    }
    // Erased before the weapon is looked up, so a due shot is used up even when there is nothing
    // to fire it.
    it = extraShots.erase(it);
    // Looked up at each shot: the holder may have lost its weapon component.
    if (auto* holder = context.GetGameObject()->GetComponent<SpineWeaponComponent>()) {
      if (weapon::WeaponBase* weapon = holder->GetCurrentWeapon()) weapon->FireExtraShot();
      ShowOnOwner(context, current.visualEffect, current.effectBone, true, true);
    }
  }
}

// --- toxic tobacco ----------------------------------------------------------------------

ToxicTobacco::ToxicTobacco(EffectList& list, EffectContext& context, const EffectCreationData& data)
    : EffectBase(list, context, data),
      EffectData<ToxicTobaccoData>(ReadTobacco(data)),
      ScopedEventHandler(&context.GetGameObject()->GetEventQueue()),
      damageMultiplier(OwnerDamageMultiplier(context)) {
  Connect(this, &ToxicTobacco::OnComboLevel);
  Connect(this, &ToxicTobacco::OnStatsChanged);
}

// Damage grows by the full base value per copy: a base of 4 with three copies and a multiplier of
// 1.5 gives 18. The results are stored as text in cloudOverrides, which OnComboLevel passes to the
// spawn.
void ToxicTobacco::SetStacks(std::int32_t count) {
  current.damage = static_cast<float>(count) * base.damage * damageMultiplier;
  auto& touch = cloudOverrides["@TouchDamageComponent"];
  touch["minDamage"] = OverrideText(current.damage);
  touch["maxDamage"] = OverrideText(current.damage);
  touch["dotDelay"] = OverrideText(current.dotDelay);
  cloudOverrides["@RemoveOnConditionComponent"]["time"] = OverrideText(current.duration);
}

void ToxicTobacco::BuildParams(EffectQuery::Info& info) const {
  // Damage goes out as it stands, since the multiplier is already part of it.
  info.params["damage"] = current.damage;
  info.params["duration"] = current.duration;
  info.params["dotDelay"] = current.dotDelay;
}

void ToxicTobacco::OnStatsChanged(const StatsChangedEvent& event) {
  if (event.statsKind != statsystem::StatsKind::Attack) return;
  damageMultiplier = DamageMultiplierOf(event, damageMultiplier);
  current.damage = static_cast<float>(stacks) * base.damage * damageMultiplier;
}

void ToxicTobacco::OnComboLevel(const ComboMultiplierChangedEvent& event) {
  if (event.level <= 0) return;
  if (GameObject* cloud = SpawnEffectObject(context, current.spawnObject, OwnerPosition(context),
                                            nullptr, cloudOverrides)) {
    HandToOwner(context, cloud, false);
  }
}

}  // namespace vantorq::effectsystem
