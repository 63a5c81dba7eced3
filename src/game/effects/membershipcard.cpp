/*
 * Coin pickups fill savedMoney, and reaching the threshold arms a row that Update then sets off
 * one explosion at a time. The pickup handler stores the owner's position and facing at that
 * moment, so the owner can walk or turn without shifting the row. The direction and stats handlers
 * only keep values up to date for later use. SetStacks derives the threshold, count and damage
 * from the base values and writes the damage into the overrides each explosion is spawned with.
 */
#include "game/effects/membershipcard.h"

#include "game/effects/effectobjects.h"
#include "game/events/feedbackevents.h"
#include "game/events/fightevents.h"
#include "game/events/pickupevents.h"
#include "game/events/spineevents.h"
#include "game/gameobject/gameobject.h"
#include "game/mechanics/fightsystem/effectsystem/effectcreationdataconverter.h"

namespace vantorq::effectsystem {

namespace {
SkullAndBonesMembershipCardData ReadCard(const EffectCreationData& data) {
  SkullAndBonesMembershipCardData read;
  EffectCreationDataConverter::Get(data, "spawnObject", read.spawnObject);
  EffectCreationDataConverter::Get(data, "explosionCount", read.explosionCount);
  EffectCreationDataConverter::Get(data, "explosionSpacing", read.explosionSpacing);
  EffectCreationDataConverter::Get(data, "explosionTimeOffset", read.explosionTimeOffset);
  EffectCreationDataConverter::Get(data, "scrapCollectThreshold", read.scrapCollectThreshold);
  EffectCreationDataConverter::Get(data, "minDamage", read.minDamage);
  EffectCreationDataConverter::Get(data, "maxDamage", read.maxDamage);
  EffectCreationDataConverter::Get(data, "visualEffect", read.visualEffect);
  EffectCreationDataConverter::Get(data, "effectBone", read.effectBone);
  return read;
}

// The sign of a step along x. Neutral would put the whole row on one spot, but OnDirection does
// not store it.
float Side(ObjectDirection direction) {
  if (direction == ObjectDirection::Neutral) return 0.0f;
  return direction == ObjectDirection::Left ? -1.0f : 1.0f;
}
}  // namespace

SkullAndBonesMembershipCard::SkullAndBonesMembershipCard(EffectList& list, EffectContext& context,
                                                         const EffectCreationData& data)
    : EffectBase(list, context, data),
      EffectData<SkullAndBonesMembershipCardData>(ReadCard(data)),
      ScopedEventHandler(&context.GetGameObject()->GetEventQueue()),
      damageMultiplier(OwnerDamageMultiplier(context)) {
  Connect(this, &SkullAndBonesMembershipCard::OnMoneyPickup);
  Connect(this, &SkullAndBonesMembershipCard::OnStatsChanged);
  Connect(this, &SkullAndBonesMembershipCard::OnDirection);
}

void SkullAndBonesMembershipCard::SetStacks(std::int32_t count) {
  const int extra = count - 1;
  const float x = static_cast<float>(extra);
  // Each extra card lowers the threshold by a tenth of the defined value;
  // from the eleventh card on every coin pickup sets off a row. In single
  // precision, as the shipped thresholds were tuned: seven cards of 100 give
  // 39, not 40.
  const float threshold = (1.0f - x / 10.0f) * static_cast<float>(base.scrapCollectThreshold);
  current.scrapCollectThreshold = static_cast<int>(threshold);
  // Each extra card adds one explosion and half the base damage: 4 explosions and a minimum damage
  // of 10 become 6 and 20 with three cards.
  current.explosionCount = base.explosionCount + extra;
  current.minDamage = base.minDamage + x * base.minDamage * 0.5f;
  current.maxDamage = base.maxDamage + x * base.maxDamage * 0.5f;
  auto& explosion = explosionOverrides["@ExplodeDamageComponent"];
  explosion["minDamage"] = OverrideText(current.minDamage);
  explosion["maxDamage"] = OverrideText(current.maxDamage);
}

void SkullAndBonesMembershipCard::BuildParams(EffectQuery::Info& info) const {
  info.params["minDamage"] = current.minDamage * damageMultiplier;
  info.params["maxDamage"] = current.maxDamage * damageMultiplier;
  info.params["explosionCount"] = static_cast<float>(current.explosionCount);
  info.params["explosionSpacing"] = static_cast<float>(current.explosionSpacing);
  info.params["explosionTimeOffset"] = current.explosionTimeOffset;
  info.params["scrapCollectThreshold"] = static_cast<float>(current.scrapCollectThreshold);
}

void SkullAndBonesMembershipCard::OnStatsChanged(const StatsChangedEvent& event) {
  damageMultiplier = DamageMultiplierOf(event, damageMultiplier);
}

// Neutral is ignored so that the last real facing remains for the next row.
void SkullAndBonesMembershipCard::OnDirection(const SetObjectDirectionEvent& event) {
  if (event.direction != ObjectDirection::Neutral) direction = event.direction;
}

void SkullAndBonesMembershipCard::OnMoneyPickup(const MoneyPickupEvent& event) {
  if (event.currency != Currency::Coins) return;
  // Coins beyond the threshold are not carried over: with a threshold of 100, 90 saved coins and a
  // pickup of 30 start a row and leave 0, not 20.
  savedMoney += event.amount;
  if (savedMoney < current.scrapCollectThreshold) return;
  if (!active) {
    active = true;
    timer = 0.0f;
    remainingExplosions = current.explosionCount;
    origin = OwnerPosition(context);
    triggerDirection = direction;
    context.GetGameObject()->PostEvent(VisualFeedbackEvent(
        current.visualEffect, {0.0f, 0.0f}, 0.0f, current.effectBone, true, true, nullptr));
  }
  // Coins that reach the threshold during a row are spent without a second row.
  savedMoney = 0;
}

void SkullAndBonesMembershipCard::Update(float dt) {
  timer += dt;
  if (!active) return;
  // The first explosion also waits one explosionTimeOffset after the pickup. At most one goes off
  // per call, and the timer restarts from zero, so time beyond the offset is dropped and long
  // frames stretch the row.
  if (remainingExplosions > 0 && timer >= current.explosionTimeOffset) {
    // Counts up from 0, so the first explosion lands on the origin. With a spacing of 60 and a
    // left facing, the third has index 2 and lands 120 to the left.
    const float index = static_cast<float>(current.explosionCount - remainingExplosions);
    const glm::vec2 at{
        origin.x + static_cast<float>(current.explosionSpacing) * index * Side(triggerDirection),
        origin.y};
    if (GameObject* spawned =
            SpawnEffectObject(context, current.spawnObject, at, nullptr, explosionOverrides)) {
      HandToOwner(context, spawned, false);
    }
    timer = 0.0f;
    // Counted even when the spawn failed, so that the row still comes to its end.
    remainingExplosions -= 1;
  }
  // Also ends a row that started with no explosions to give; otherwise active would stay set and
  // block later rows.
  if (remainingExplosions < 1) active = false;
}

}  // namespace vantorq::effectsystem
