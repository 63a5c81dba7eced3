/*
 * Item effects that wait for events on their owner's queue and answer with an effect, a knock-back
 * or a laser. Each constructor reads the settings through a Read function into the effect's data,
 * where base keeps the values as read and current holds those scaled by SetStacks. The handlers
 * and BuildParams work with current, so a new stack count takes effect with the next event or
 * query. Most handlers filter the event first, then roll the chance, then post events to their
 * targets and show a visual on the owner. The doom watch and the laser monocle also keep time in
 * Update.
 */
#include "game/effects/applyeffects.h"

#include <cmath>
#include <initializer_list>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "coreinterface/coreinterface.h"
#include "game/components/fight/effectsystemcomponent.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/effects/effectobjects.h"
#include "game/events/effectevents.h"
#include "game/events/fightevents.h"
#include "game/events/physicsevents.h"
#include "game/events/spineevents.h"
#include "game/events/weaponevents.h"
#include "game/gameobject/gameobject.h"
#include "game/mechanics/fightsystem/effectsystem/effectcreationdataconverter.h"
#include "game/mechanics/fightsystem/effectsystem/effectfactory.h"
#include "graphics/systems/spine/spineanimation.h"

namespace vantorq::effectsystem {

namespace {
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;

// Shows values of the applied definition beside the item's own: all of the
// keys or, with the warning, none of them. Nothing for an unknown definition.
void AddAppliedParams(EffectQuery::Info& info, const std::string& applied,
                      std::initializer_list<const char*> keys, const char* warning) {
  const EffectDefinition* definition = EffectFactory::Instance().FindDefinition(applied);
  if (definition == nullptr) return;
  EffectCreationData read;
  read.properties = definition->properties;
  std::unordered_map<std::string, float> values;
  try {
    // values[key] first creates an entry of 0, which Get then fills. If Get throws, the
    // half-filled map is dropped with the function.
    for (const char* key : keys) EffectCreationDataConverter::Get(read, key, values[key]);
  } catch (const RuntimeError&) {
    VANTORQ_LOG_WARN(warning);
    return;
  }
  // Reached only when every key was read. A failure on slowDuration after slowAmount went well
  // therefore leaves info untouched, which writing to info directly in the loop above would not.
  for (const auto& [key, value] : values) info.params[key] = value;
}

// Nothing is caught here or in the other Read functions: a RuntimeError from Get leaves the
// effect's constructor, so no item exists with half of its settings.
FatLadyData ReadFatLady(const EffectCreationData& data) {
  FatLadyData read;
  EffectCreationDataConverter::Get(data, "triggerChance", read.triggerChance);
  EffectCreationDataConverter::Get(data, "applyEffect", read.applyEffect);
  EffectCreationDataConverter::Get(data, "visualEffect", read.visualEffect);
  EffectCreationDataConverter::Get(data, "effectBone", read.effectBone);
  return read;
}

GoldenPocketWatchData ReadPocketWatch(const EffectCreationData& data) {
  GoldenPocketWatchData read;
  EffectCreationDataConverter::Get(data, "triggerChance", read.triggerChance);
  EffectCreationDataConverter::Get(data, "visualEffect", read.visualEffect);
  EffectCreationDataConverter::Get(data, "effectBone", read.effectBone);
  EffectCreationDataConverter::Get(data, "applyEffect", read.applyEffect);
  return read;
}

DoomWatchData ReadDoomWatch(const EffectCreationData& data) {
  DoomWatchData read;
  EffectCreationDataConverter::Get(data, "applyEffect", read.applyEffect);
  EffectCreationDataConverter::Get(data, "requiredEffect", read.requiredEffect);
  EffectCreationDataConverter::Get(data, "effectExecuteTimeout", read.effectExecuteTimeout);
  EffectCreationDataConverter::Get(data, "triggerChance", read.triggerChance);
  EffectCreationDataConverter::Get(data, "radius", read.radius);
  EffectCreationDataConverter::Get(data, "visualEffectCountdown", read.visualEffectCountdown);
  EffectCreationDataConverter::Get(data, "effectBoneCountdown", read.effectBoneCountdown);
  EffectCreationDataConverter::Get(data, "visualEffectIndicator", read.visualEffectIndicator);
  EffectCreationDataConverter::Get(data, "effectBoneIndicator", read.effectBoneIndicator);
  return read;
}

GentlemensCaneData ReadCane(const EffectCreationData& data) {
  GentlemensCaneData read;
  EffectCreationDataConverter::Get(data, "triggerChance", read.triggerChance);
  EffectCreationDataConverter::Get(data, "knockBack", read.knockBack);
  EffectCreationDataConverter::Get(data, "searchDistance", read.searchDistance);
  EffectCreationDataConverter::Get(data, "visualEffect", read.visualEffect);
  EffectCreationDataConverter::Get(data, "effectBone", read.effectBone);
  return read;
}

IceCreamGunData ReadIceCreamGun(const EffectCreationData& data) {
  IceCreamGunData read;
  EffectCreationDataConverter::Get(data, "triggerChance", read.triggerChance);
  EffectCreationDataConverter::Get(data, "triggerModulo", read.triggerModulo);
  EffectCreationDataConverter::Get(data, "visualEffect", read.visualEffect);
  EffectCreationDataConverter::Get(data, "effectBone", read.effectBone);
  EffectCreationDataConverter::Get(data, "applyEffect", read.applyEffect);
  // Every n-th volley of a modulo of 0 would divide by zero; below 0 none
  // would ever count.
  if (read.triggerModulo < 1) {
    VANTORQ_THROW("invalid triggerModulo '" << read.triggerModulo << "', it must be at least 1");
  }
  return read;
}

LaserMonocleData ReadLaserMonocle(const EffectCreationData& data) {
  LaserMonocleData read;
  EffectCreationDataConverter::Get(data, "triggerAmount", read.triggerAmount);
  EffectCreationDataConverter::Get(data, "spawnObject", read.spawnObject);
  EffectCreationDataConverter::Get(data, "activateBone", read.activateBone);
  EffectCreationDataConverter::Get(data, "cooldown", read.cooldown);
  EffectCreationDataConverter::Get(data, "damage", read.damage);
  return read;
}

// Posts one stack by name and asks for neither a refresh nor a stack reset. The target must not be
// null; both callers check or use it before.
void SendAddEffect(GameObject* target, const std::string& name) {
  AddEffectEvent add;
  add.name = name;
  add.refresh = false;
  add.resetStacks = false;
  add.count = 1;
  target->PostEvent(add);
}
}  // namespace

// --- fat lady ------------------------------------------------------------------

FatLady::FatLady(EffectList& list, EffectContext& context, const EffectCreationData& data)
    : EffectBase(list, context, data),
      EffectData<FatLadyData>(ReadFatLady(data)),
      ScopedEventHandler(&context.GetGameObject()->GetEventQueue()) {
  // Connecting comes in the constructor's body, when the base classes and with them the settings
  // are complete. The other items here do the same.
  Connect(this, &FatLady::OnBeginContact);
}

void FatLady::SetStacks(std::int32_t count) {
  // Scales from base, not from current, so repeated calls don't build on each other.
  current.triggerChance = ScaledChance(count, base.triggerChance);
}

void FatLady::BuildParams(EffectQuery::Info& info) const {
  info.params["triggerChance"] = current.triggerChance;
  // The stun's length belongs to the applied effect, not to this item, so it is looked up in that
  // effect's definition.
  AddAppliedParams(info, current.applyEffect, {"stunDuration"},
                   "invalid stun effect to generate property list");
}

void FatLady::OnBeginContact(const BeginContactEvent& event) {
  GameObject* other = event.otherObject.Get();
  // The handle gives null for an object that is no longer there. Both checks come before the roll,
  // so only contacts with a present NPC use up a chance.
  if (event.otherFixture != FixtureID::NPC || other == nullptr) return;
  if (!Roll(current.triggerChance)) return;
  SendAddEffect(other, current.applyEffect);
  ShowOnOwner(context, current.visualEffect, current.effectBone, true, false);
}

// --- golden pocket watch ---------------------------------------------------------

GoldenPocketWatch::GoldenPocketWatch(EffectList& list, EffectContext& context,
                                     const EffectCreationData& data)
    : EffectBase(list, context, data),
      EffectData<GoldenPocketWatchData>(ReadPocketWatch(data)),
      ScopedEventHandler(&context.GetGameObject()->GetEventQueue()) {
  Connect(this, &GoldenPocketWatch::OnEntityKilled);
}

void GoldenPocketWatch::SetStacks(std::int32_t count) {
  current.triggerChance = ScaledChance(count, base.triggerChance);
}

void GoldenPocketWatch::BuildParams(EffectQuery::Info& info) const {
  info.params["triggerChance"] = current.triggerChance;
  AddAppliedParams(info, current.applyEffect, {"slowAmount", "slowDuration"},
                   "invalid slow effect to generate property list");
}

void GoldenPocketWatch::OnEntityKilled(const EntityKilled& event) {
  // One roll decides for the whole screen: either all enemies found get the effect or none does.
  if (!Roll(current.triggerChance)) return;
  for (GameObject* enemy : ObjectsInBox(context, CameraRect(context), "npc")) {
    // The box search may still return the enemy that has just died, so it is passed over.
    if (enemy == event.killed) continue;
    AddEffectDetailEvent add;
    add.name = current.applyEffect;
    add.overwrite.stacks = 1;
    add.refresh = true;
    add.resetStacks = false;
    enemy->PostEvent(add);
  }
  // Outside the loop, so the visual shows once per successful roll, even when no other enemy was
  // on screen.
  ShowOnOwner(context, current.visualEffect, current.effectBone, true, true);
}

// --- doom watch -------------------------------------------------------------------

DoomWatch::DoomWatch(EffectList& list, EffectContext& context, const EffectCreationData& data)
    : EffectBase(list, context, data),
      EffectData<DoomWatchData>(ReadDoomWatch(data)),
      ScopedEventHandler(&context.GetGameObject()->GetEventQueue()) {
  Connect(this, &DoomWatch::OnAttackResult);
}

void DoomWatch::SetStacks(std::int32_t count) {
  // The first stack adds nothing and each further one 100: a base of 200 with 3 stacks gives 200 +
  // 100 * 2 = 400. The search in Update goes by the camera's rectangle and not by this value.
  current.radius = base.radius + 100.0f * static_cast<float>(count - 1);
  current.triggerChance = ScaledChance(count, base.triggerChance);
}

void DoomWatch::BuildParams(EffectQuery::Info& info) const {
  info.params["radius"] = current.radius;
  info.params["triggerChance"] = current.triggerChance;
  AddAppliedParams(info, current.applyEffect, {"stunDuration"},
                   "invalid stun effect to generate property list");
}

void DoomWatch::OnAttackResult(const AttackResultMessage& event) {
  // While a countdown runs, further hits neither restart it nor roll again.
  if (armed || event.target == nullptr) return;
  const auto* marks = event.target->GetComponent<EffectSystemComponent>();
  // The mark is checked only at the moment of the hit. Update doesn't ask for it again, so the
  // countdown goes on if the mark ends meanwhile.
  if (marks == nullptr || !marks->effects.HasEffect(current.requiredEffect)) return;
  if (!Roll(current.triggerChance)) return;
  ShowOnOwner(context, current.visualEffectCountdown, current.effectBoneCountdown, true, true);
  armed = true;
  // Update adds to elapsed even while unarmed, so without this reset the time since the last use
  // would count and the countdown could end at once.
  elapsed = 0.0f;
}

void DoomWatch::Update(float dt) {
  elapsed += dt;
  // Reaching the timeout exactly is enough: with a timeout of 2 and steps of 0.5 the fourth Update
  // after the hit fires.
  if (!armed || elapsed < current.effectExecuteTimeout) return;
  // Targets are collected when the countdown ends, not at the hit, so whoever has come on screen
  // since is included and the enemy hit may have left.
  for (GameObject* target : ObjectsInBox(context, CameraRect(context), "takesDamageNotActor")) {
    if (target->GetComponent<EffectSystemComponent>() != nullptr) {
      SendAddEffect(target, current.applyEffect);
    }
  }
  ShowOnOwner(context, current.visualEffectIndicator, current.effectBoneIndicator, true, true);
  armed = false;
}

// --- gentlemen's cane ----------------------------------------------------------------

GentlemensCane::GentlemensCane(EffectList& list, EffectContext& context,
                               const EffectCreationData& data)
    : EffectBase(list, context, data),
      EffectData<GentlemensCaneData>(ReadCane(data)),
      ScopedEventHandler(&context.GetGameObject()->GetEventQueue()) {
  Connect(this, &GentlemensCane::OnTriggerRelease);
  Connect(this, &GentlemensCane::OnDirection);
}

void GentlemensCane::SetStacks(std::int32_t count) {
  current.triggerChance = ScaledChance(count, base.triggerChance);
}

void GentlemensCane::BuildParams(EffectQuery::Info& info) const {
  info.params["triggerChance"] = current.triggerChance;
  info.params["knockBack"] = current.knockBack;
  info.params["searchDistance"] = current.searchDistance;
}

// Remembers the last direction for later releases; until a first event arrives the owner counts as
// facing right.
void GentlemensCane::OnDirection(const SetObjectDirectionEvent& event) { facing = event.direction; }

AABB GentlemensCane::SearchBox() const {
  const glm::vec2 p = OwnerPosition(context);
  AABB box;
  box.min = p;
  box.max = {p.x + current.searchDistance, p.y + kSearchHeight};
  // The box is built to the right and moved by its full width for the left. With the owner at x
  // 500 and a distance of 120 it spans 500 to 620, or 380 to 500 when facing left.
  if (facing == ObjectDirection::Left && !box.IsEmpty()) {
    box.min.x -= current.searchDistance;
    box.max.x -= current.searchDistance;
  }
  return box;
}

void GentlemensCane::OnTriggerRelease(const WeaponTriggerRelease&) {
  // Every release rolls, whether or not it spawned a projectile, unlike the ice cream gun below.
  if (!Roll(current.triggerChance)) return;
  // The sign pushes enemies away from the owner: a knockBack of 8 becomes -8 when facing left.
  // Neutral gives 0, while the search box stays on the right.
  const float side = facing == ObjectDirection::Left      ? -1.0f
                     : facing == ObjectDirection::Neutral ? 0.0f
                                                          : 1.0f;
  ApplyKnockbackEvent knock;
  knock.knockback = {side * current.knockBack, 0.0f};
  for (GameObject* enemy : ObjectsInBox(context, SearchBox(), "npc")) enemy->PostEvent(knock);
  ShowOnOwner(context, current.visualEffect, current.effectBone, false, false);
}

// --- ice cream gun -------------------------------------------------------------------

IceCreamGun::IceCreamGun(EffectList& list, EffectContext& context, const EffectCreationData& data)
    : EffectBase(list, context, data),
      EffectData<IceCreamGunData>(ReadIceCreamGun(data)),
      ScopedEventHandler(&context.GetGameObject()->GetEventQueue()) {
  Connect(this, &IceCreamGun::OnTriggerRelease);
}

void IceCreamGun::SetStacks(std::int32_t count) {
  current.triggerChance = ScaledChance(count, base.triggerChance);
}

void IceCreamGun::BuildParams(EffectQuery::Info& info) const {
  info.params["triggerChance"] = current.triggerChance;
  info.params["triggerModulo"] = static_cast<float>(current.triggerModulo);
}

void IceCreamGun::OnTriggerRelease(const WeaponTriggerRelease& event) {
  // A release without projectiles isn't counted, so it can't use up the n-th volley.
  if (event.spawned.empty()) return;
  ++releases;
  // The count goes on whatever the roll below gives. With a modulo of 3, volleys 3, 6 and 9 are
  // candidates, and a failed roll on the third means waiting for the sixth.
  if (releases % current.triggerModulo != 0) return;
  if (!Roll(current.triggerChance)) return;
  ShowOnOwner(context, current.visualEffect, current.effectBone, true, false);
  AddEffectToApplyEffectComponentEvent add;
  add.selector = 1;
  add.name = current.applyEffect;
  add.refresh = true;
  add.resetStacks = false;
  add.count = 1;
  // A copy: a projectile that goes while it is told must not end the walk.
  const std::vector<GameObject*> projectiles = event.spawned;
  for (GameObject* projectile : projectiles) {
    if (projectile != nullptr) projectile->PostEvent(add);
  }
}

// --- laser monocle -------------------------------------------------------------------

LaserMonocle::LaserMonocle(EffectList& list, EffectContext& context, const EffectCreationData& data)
    : EffectBase(list, context, data),
      EffectData<LaserMonocleData>(ReadLaserMonocle(data)),
      ScopedEventHandler(&context.GetGameObject()->GetEventQueue()) {
  // Both requirements are checked before the handlers are connected. Fire_ takes the laser's
  // starting point from a bone of this component.
  if (context.GetGameObject()->GetComponent<SpineGraphicsComponent>() == nullptr) {
    VANTORQ_THROW("unable to create LaserMonocle, missing spinegraphics component");
  }
  // The laser attacks with the owner's attack stats: an owner without them
  // has nothing to give it.
  damageMultiplier = RequireStatHost(context.GetAttackStats(), "LaserMonocle", "GetAttackStats")
                         .Get()
                         .damageMultiplier;
  Connect(this, &LaserMonocle::OnEntityKilled);
  Connect(this, &LaserMonocle::OnStatsChanged);
}

void LaserMonocle::SetStacks(std::int32_t count) {
  // Damage grows linearly: a base of 10 with 3 stacks gives 30. Equal minimum and maximum leave no
  // spread, and Fire_ hands these overrides to each laser it creates.
  current.damage = static_cast<float>(count) * base.damage;
  auto& ray = laserOverrides["@HitRayDamageComponent"];
  ray["minDamage"] = OverrideText(current.damage);
  ray["maxDamage"] = OverrideText(current.damage);
}

void LaserMonocle::BuildParams(EffectQuery::Info& info) const {
  // Shown with the owner's multiplier, so 30 at 1.5 reads as 45. The overrides keep the plain 30.
  info.params["damage"] = damageMultiplier * current.damage;
  info.params["cooldown"] = current.cooldown;
  info.params["triggerAmount"] = static_cast<float>(current.triggerAmount);
}

void LaserMonocle::OnStatsChanged(const StatsChangedEvent& event) {
  // Keeps the copy taken in the constructor up to date; within this class only BuildParams reads
  // it.
  damageMultiplier = DamageMultiplierOf(event, damageMultiplier);
}

void LaserMonocle::Update(float dt) {
  elapsed += dt;
  // Only time strictly beyond the cooldown makes the laser ready. Since ready starts as true, the
  // first shot needs no wait.
  if (elapsed > current.cooldown && !ready) ready = true;
}

void LaserMonocle::OnEntityKilled(const EntityKilled&) {
  ++kills;
  // Kills during the cooldown still count, but Update never fires by itself. With a triggerAmount
  // of 3, a third kill that comes too early leaves the shot to the first kill after the cooldown.
  if (kills >= current.triggerAmount && ready) Fire_();
}

void LaserMonocle::Fire_() {
  GameObject* owner = context.GetGameObject();
  rendering::SpineAnimationBoneTransform bone;
  if (auto* graphics = owner->GetComponent<SpineGraphicsComponent>();
      graphics != nullptr && graphics->instance != nullptr) {
    bone = graphics->instance->GetBoneTransform(current.activateBone, false);
  }
  const glm::vec2 at = OwnerPosition(context) + glm::vec2(bone.x, bone.y);
  // The laser is always horizontal: a bone rotation of 0.4 gives angle 0, one of 2.8 or -2.8 gives
  // pi.
  const float angle = std::fabs(bone.rotation) < kHalfPi ? 0.0f : kPi;
  EntityCreationData data(context.GetCore(), current.spawnObject, rendering::DrawLayer::Effects, 0,
                          at, angle, {1.0f, 1.0f}, current.spawnObject, nullptr, laserOverrides,
                          ObjectShape{});
  if (GameObject* laser = context.GetCore()->GetEntityFactory().CreateAndAddGameObject(data)) {
    HandToOwner(context, laser, true);
  }
  // Time and kills start again from zero, so surplus kills don't carry over to the next shot. This
  // also happens when the factory returned no object.
  elapsed = 0.0f;
  kills = 0;
  ready = false;
}

}  // namespace vantorq::effectsystem
