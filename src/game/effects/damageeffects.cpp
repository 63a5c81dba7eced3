/*
 * Holds item effects that answer the owner's hits, the passing of time or the creation of objects
 * by dealing damage or raising the owner's stats. Each reads its settings in the initializer list,
 * and SetStacks rescales current values from the base ones for the number of copies. Attacks, kill
 * requests and animations are posted as events, while stat bonuses go through a modifier that an
 * empty update clears. The magnet and OldMoney cache the owner's damage multiplier at construction
 * and refresh it from stats events. OldMoney works through objects made by the entity factory, so
 * its callback there has to be withdrawn when the effect ends.
 */
#include "game/effects/damageeffects.h"

#include <exception>

#include "common/log/log.h"
#include "common/platform/plainerror.h"
#include "common/platform/runtimeerror.h"
#include "coreinterface/coreinterface.h"
#include "game/components/fight/damagerouter.h"
#include "game/components/fight/touchdamagecomponent.h"
#include "game/components/functions/spawncomponents.h"
#include "game/effects/effectobjects.h"
#include "game/events/fightevents.h"
#include "game/events/spineevents.h"
#include "game/gameobject/gameobject.h"
#include "game/mechanics/fightsystem/effectsystem/effectcreationdataconverter.h"
#include "physics/fixturegroups.h"
#include "physics/physicsqueries.h"

namespace vantorq::effectsystem {

namespace {
IncineraorData ReadIncinerator(const EffectCreationData& data) {
  IncineraorData read;
  EffectCreationDataConverter::Get(data, "triggerChance", read.triggerChance);
  EffectCreationDataConverter::Get(data, "visualEffect", read.visualEffect);
  return read;
}

InvertedMagnetData ReadMagnet(const EffectCreationData& data) {
  InvertedMagnetData read;
  EffectCreationDataConverter::Get(data, "auraRadius", read.auraRadius);
  EffectCreationDataConverter::Get(data, "dmgPerTick", read.dmgPerTick);
  EffectCreationDataConverter::Get(data, "tickRate", read.tickRate);
  EffectCreationDataConverter::Get(data, "visualEffect", read.visualEffect);
  EffectCreationDataConverter::Get(data, "effectBone", read.effectBone);
  return read;
}

OldMoneyData ReadOldMoney(const EffectCreationData& data) {
  OldMoneyData read;
  EffectCreationDataConverter::Get(data, "damage", read.damage);
  EffectCreationDataConverter::Get(data, "hitFixtures", read.hitFixtures);
  EffectCreationDataConverter::Get(data, "objectTypeList", read.objectTypeList);
  return read;
}

GoldenMarbleData ReadMarble(const EffectCreationData& data) {
  GoldenMarbleData read;
  EffectCreationDataConverter::Get(data, "critChance", read.critChance);
  EffectCreationDataConverter::Get(data, "maxStacks", read.maxStacks);
  EffectCreationDataConverter::Get(data, "visualEffect", read.visualEffect);
  EffectCreationDataConverter::Get(data, "effectBone", read.effectBone);
  return read;
}

MoustacheExtensionData ReadMoustache(const EffectCreationData& data) {
  MoustacheExtensionData read;
  EffectCreationDataConverter::Get(data, "attackSpeed", read.attackSpeed);
  EffectCreationDataConverter::Get(data, "effectDuration", read.effectDuration);
  EffectCreationDataConverter::Get(data, "triggerChance", read.triggerChance);
  EffectCreationDataConverter::Get(data, "setAttachementAnimation", read.setAttachementAnimation);
  EffectCreationDataConverter::Get(data, "resetAttachementAnimation",
                                   read.resetAttachementAnimation);
  EffectCreationDataConverter::Get(data, "visualEffect", read.visualEffect);
  EffectCreationDataConverter::Get(data, "effectBone", read.effectBone);
  return read;
}

// The damage the effects deal follows the owner's attack stats: an owner
// without them is refused rather than read through a missing host.
float RequiredDamageMultiplier(EffectContext& context, const char* effectClass) {
  return RequireStatHost(context.GetAttackStats(), effectClass, "GetAttackStats")
      .Get()
      .damageMultiplier;
}

// Adds the component made from the settings; false (logged) when it refuses them.
template <class T>
bool Equip(GameObject* object, const ComponentSettings& settings, const char* className) {
  // The creation data only points at the properties and the name, so the settings must stay in
  // place until AddComponent has returned.
  ComponentCreationData data = object->MakeComponentCreationData();
  data.properties = &settings.properties;
  data.componentName = &settings.name;
  try {
    object->AddComponent<T>(data);
    // Only RuntimeError is turned into a false result; other exceptions pass through to the
    // caller.
    return true;
  } catch (const RuntimeError&) {
    VANTORQ_LOG_ERROR("unable to add '" << className << "' to entity '" << object->GetName()
                                        << "', of type: '" << object->GetType() << "']");
    // current_exception holds the error only while it is being handled, so the messages must be
    // gathered inside this block.
    VANTORQ_LOG_ERROR("<because> " << ExceptionMessages(std::current_exception()));
    return false;
  }
}
}  // namespace

// --- incinerator -------------------------------------------------------------------

Incinerator::Incinerator(EffectList& list, EffectContext& context, const EffectCreationData& data)
    : EffectBase(list, context, data),
      EffectData<IncineraorData>(ReadIncinerator(data)),
      ScopedEventHandler(&context.GetGameObject()->GetEventQueue()) {
  Connect(this, &Incinerator::OnBulletDamage);
}

void Incinerator::SetStacks(std::int32_t count) {
  current.triggerChance = ScaledChance(count, base.triggerChance);
}

void Incinerator::BuildParams(EffectQuery::Info& info) const {
  info.params["triggerChance"] = current.triggerChance;
}

void Incinerator::OnBulletDamage(const BulletDeltDamageTo& event) {
  // The target is checked first, so an event without one uses up no roll.
  if (event.target == nullptr || !Roll(current.triggerChance)) return;
  // Targets without entity stats, or with kill events disallowed, are spared even though the roll
  // succeeded.
  const auto* stats = event.target->GetComponent<EntityStatsComponent>();
  if (stats == nullptr || !stats->allowKillEvent) return;
  // Goes out ahead of the kill request, since the visual belongs to the death that request asks
  // for.
  event.target->PostEvent(AddDeathEffect(current.visualEffect));
  RequestKillEntity kill;
  // Names the owner as the killer, so that the kill is attributed to it and not left without a
  // source.
  kill.killer = context.GetGameObject();
  event.target->PostEvent(kill);
}

// --- inverted magnet -----------------------------------------------------------------

InvertedMagnet::InvertedMagnet(EffectList& list, EffectContext& context,
                               const EffectCreationData& data)
    : EffectBase(list, context, data),
      EffectData<InvertedMagnetData>(ReadMagnet(data)),
      ScopedEventHandler(&context.GetGameObject()->GetEventQueue()) {
  // Starting a full interval ahead of lastPulse makes the first Update pulse at once instead of
  // after a wait.
  clock = current.tickRate;
  lastPulse = 0.0f;
  Connect(this, &InvertedMagnet::OnStatsChanged);
  damageMultiplier = RequiredDamageMultiplier(context, "InvertedMagnet");
}

void InvertedMagnet::SetStacks(std::int32_t count) {
  current.dmgPerTick = static_cast<float>(count) * base.dmgPerTick;
}

void InvertedMagnet::BuildParams(EffectQuery::Info& info) const {
  // The multiplier is applied here for the reported number only. current.dmgPerTick stays
  // unscaled, and Update puts it into the attack as it is.
  info.params["dmgPerTick"] = damageMultiplier * current.dmgPerTick;
  info.params["tickRate"] = current.tickRate;
  info.params["auraRadius"] = current.auraRadius;
}

void InvertedMagnet::OnStatsChanged(const StatsChangedEvent& event) {
  damageMultiplier = DamageMultiplierOf(event, damageMultiplier);
}

void InvertedMagnet::Update(float dt) {
  clock += dt;
  // tickRate is the time between two pulses, in the unit of dt, so a larger value means fewer
  // pulses.
  if (clock - lastPulse < current.tickRate) return;
  const glm::vec2 p = OwnerPosition(context);
  // One result per game object keeps a target with several fixtures from being hit more than once
  // in a pulse.
  physics::AABBQuery query(context.GetCore()->GetPhysicsWorld(),
                           &physics::fixturegroups::takesDamageNotActor,
                           physics::AABBQueryMode::OnePerGameObject);
  query.QueryCircle({p.x, p.y, current.auraRadius});
  GameObject* owner = context.GetGameObject();
  // One request serves the whole pulse; only its target changes from hit to hit.
  RequestAttackEvent attack;
  attack.damage = current.dmgPerTick;
  attack.flag = true;
  attack.attackKind = AttackKind::Explosion;
  for (const physics::AABBQueryResult& hit : query.results) {
    if (hit.gameObject == nullptr) continue;
    attack.target = hit.gameObject;
    owner->PostEvent(attack);
  }
  // Shown on every pulse, including one that found no target.
  ShowOnOwner(context, current.visualEffect, current.effectBone, true, true);
  // Set to the clock and not advanced by tickRate, so time past the due moment is not carried
  // over. With an interval of 0.5 and steps of 0.2, the pulses after the first come every 0.6. A
  // long step likewise gives one pulse, not several.
  lastPulse = clock;
}

// --- old money -----------------------------------------------------------------------

OldMoney::OldMoney(EffectList& list, EffectContext& context, const EffectCreationData& data)
    : EffectBase(list, context, data),
      EffectData<OldMoneyData>(ReadOldMoney(data)),
      ScopedEventHandler(&context.GetGameObject()->GetEventQueue()),
      self_(std::make_shared<OldMoney*>(this)) {
  // The stats event reports later changes only, so the starting value has to be read here.
  damageMultiplier = RequiredDamageMultiplier(context, "OldMoney");
  // The component settings must exist before the creation callback below can hand them to an
  // object.
  UpdateSettings_();
  // Removed by its id: the effect takes out exactly its own callback,
  // whatever was added or removed since.
  callback_ = context.GetCore()->GetEntityFactory().AddCreationCallback(
      [weak = std::weak_ptr<OldMoney*>(self_)](GameObject* object) {
        // The callback holds no owning reference to the effect. Once the effect is gone the token
        // has expired or holds null, and the call does nothing.
        if (const auto self = weak.lock(); self && *self != nullptr) {
          (*self)->OnGameObjectCreated(object);
        }
      });
  Connect(this, &OldMoney::OnStatsChanged);
}

// The token is cleared before the callback is removed, so a copy of the callback that still runs
// finds null instead of a destroyed effect.
OldMoney::~OldMoney() {
  *self_ = nullptr;
  context.GetCore()->GetEntityFactory().RemoveCreationCallback(callback_);
}

void OldMoney::SetStacks(std::int32_t count) {
  // 2 copies of 10 damage with a multiplier of 1.5 give 30. The owner's multiplier is worked in
  // here because the component's own damageMultiplier is set to 1.
  current.damage = static_cast<float>(count) * base.damage * damageMultiplier;
  UpdateSettings_();
}

// Keeps the settings that new objects are equipped with in step with current.damage. Objects
// equipped earlier are not revisited here.
void OldMoney::UpdateSettings_() {
  const std::string damage = OverrideText(current.damage);
  // An empty name means the settings were not built yet, which is the case on the constructor's
  // call. Later calls replace the two damage texts and leave the other properties alone.
  if (!touchDamage.name.empty()) {
    // Minimum and maximum are the same text, so the damage has no spread.
    touchDamage.properties["minDamage"] = damage;
    touchDamage.properties["maxDamage"] = damage;
  } else {
    touchDamage.name = "@TouchDamageComponent";
    // The remaining values are neutral, such as no critical chance and a multiplier of 1, so that
    // the damage worked out above is not altered a second time.
    touchDamage.properties = {{"minDamage", damage},
                              {"maxDamage", damage},
                              {"affectedFixtureIds", current.hitFixtures},
                              {"armorPenetration", "0"},
                              {"armorReduction", "0"},
                              {"piercing", "0"},
                              {"critChance", "0"},
                              {"critDamageMultiplier", "1"},
                              {"damageMultiplier", "1"},
                              {"dotDelay", "0"},
                              {"attackAnimation", ""},
                              {"knockBack", "0"},
                              {"throwBack", "0"},
                              {"resetVelocity", "false"},
                              {"removeOnDamage", "false"}};
  }
  // Nothing in the router settings depends on the damage, so they are built once.
  if (router.name.empty()) {
    router.name = "@DamageRouterComponent";
    router.properties = {{"scaleByPosition", "false"}, {"scaleFactor", "1"}};
  }
}

void OldMoney::BuildParams(EffectQuery::Info& info) const {
  info.params["damage"] = current.damage;
}

void OldMoney::OnStatsChanged(const StatsChangedEvent& event) {
  if (event.statsKind != statsystem::StatsKind::Attack) return;
  damageMultiplier = DamageMultiplierOf(event, damageMultiplier);
  // Starts again from the base so that successive changes do not compound: for 2 copies of 10
  // damage, a multiplier going from 1.5 to 2 moves the damage from 30 to 40.
  current.damage = static_cast<float>(stacks) * base.damage * damageMultiplier;
  UpdateSettings_();
}

// Called through the factory callback for a created object, and equips it if its type is on the
// configured list. Each step depends on the one before: a refused router skips the touch damage
// too, and the receiver is set only when both components were added.
void OldMoney::OnGameObjectCreated(GameObject* object) {
  // A copy: equipping may run code that changes the list.
  const std::vector<std::string> types = current.objectTypeList;
  for (const std::string& type : types) {
    if (type != object->GetType()) continue;
    if (!Equip<DamageRouterComponent>(object, router, "DamageRouterComponent")) continue;
    if (!Equip<TouchDamageComponent>(object, touchDamage, "TouchDamageComponent")) continue;
    // The object, not the owner, deals the touch damage, so the owner has to be named as the one
    // who receives the attack results.
    SetAttackResultReceiverObject receiver;
    receiver.object = context.GetGameObject();
    object->PostEvent(receiver);
  }
}

// --- golden marble --------------------------------------------------------------------

GoldenMarble::GoldenMarble(EffectList& list, EffectContext& context, const EffectCreationData& data)
    : EffectBase(list, context, data),
      EffectData<GoldenMarbleData>(ReadMarble(data)),
      ScopedEventHandler(&context.GetGameObject()->GetEventQueue()) {
  // Filled before the handler is connected, which updates it without a check.
  modifier_.emplace(RequireStatHost(context.GetAttackStats(), "GoldenMarble", "GetAttackStats"));
  Connect(this, &GoldenMarble::OnAttackResult);
}

// The bonus is the product of copies, base chance and counted hits: 2 copies of 0.05 after 3 hits
// give 0.3. With no hits counted it is 0, whatever the number of copies.
void GoldenMarble::SetStacks(std::int32_t count) {
  // The modifier reads the value when the stats are next computed.
  current.critChance = static_cast<float>(count) * base.critChance * static_cast<float>(hits);
}

void GoldenMarble::BuildParams(EffectQuery::Info& info) const {
  // Reports what one counted hit adds with the copies held, not the bonus built up so far.
  info.params["critChance"] = static_cast<float>(stacks) * base.critChance;
}

void GoldenMarble::OnAttackResult(const AttackResultMessage& event) {
  if (event.attackKind != AttackKind::Bullet) return;
  // NaN differs from every number and from itself, so a NaN here is treated as a critical hit as
  // well.
  if (event.parts.critDamage != 0.0f || event.parts.critDamage != event.parts.critDamage) {
    ShowOnOwner(context, current.visualEffect, current.effectBone, true, true);
    // A critical hit uses up the whole bonus. current.critChance keeps its last value until
    // SetStacks runs again, but with the modifier emptied it no longer reaches the stats.
    hits = 0;
    modifier_->Update({});
    return;
  }
  // At the cap the bonus simply holds until the next critical hit. A maxStacks of 0 keeps it from
  // building up at all.
  if (hits >= current.maxStacks) return;
  ++hits;
  // Must follow the increment, because the new value is computed from hits.
  SetStacks(stacks);
  // Captures the effect and not a copied number, so a later SetStacks takes effect without another
  // Update of the modifier. The function must therefore not outlive the effect.
  modifier_->Update([this](statsystem::AttackStats s) {
    s.critChance += current.critChance;
    return s;
  });
}

// --- moustache extension ---------------------------------------------------------------

MoustacheExtension::MoustacheExtension(EffectList& list, EffectContext& context,
                                       const EffectCreationData& data)
    : EffectBase(list, context, data),
      EffectData<MoustacheExtensionData>(ReadMoustache(data)),
      ScopedEventHandler(&context.GetGameObject()->GetEventQueue()) {
  modifier_.emplace(RequireStatHost(context.GetAttackSpeedModifiers(), "MoustacheExtension",
                                    "GetAttackSpeedModifiers"));
  Connect(this, &MoustacheExtension::OnBulletDamage);
}

void MoustacheExtension::SetStacks(std::int32_t count) {
  current.triggerChance = ScaledChance(count, base.triggerChance);
  current.attackSpeed = static_cast<float>(count) * base.attackSpeed;
  // The applied function holds a copy of the old speed, so a running boost needs the new one
  // handed over; an idle one must stay off.
  if (active) Apply_();
}

void MoustacheExtension::BuildParams(EffectQuery::Info& info) const {
  info.params["triggerChance"] = current.triggerChance;
  info.params["attackSpeed"] = current.attackSpeed;
  info.params["effectDuration"] = current.effectDuration;
}

void MoustacheExtension::Apply_() {
  const float speed = current.attackSpeed;
  modifier_->Update([speed](statsystem::CommonStats s) {
    s.attackSpeed += speed;
    return s;
  });
}

void MoustacheExtension::PlayAttachment_(const std::string& animation) {
  // Once, on the attachment track, with the object's mix and time scale.
  SetAnimationEvent play(animation, false);
  play.track = kAttachmentTrack;
  context.GetGameObject()->PostEvent(play);
}

void MoustacheExtension::OnBulletDamage(const BulletDeltDamageTo&) {
  if (!Roll(current.triggerChance)) return;
  // Reset before the check for a running boost: another lucky hit restarts the time limit but does
  // not replay the animation or the visual. A failed roll leaves the time as it is.
  elapsed = 0.0f;
  if (active) return;
  active = true;
  Apply_();
  PlayAttachment_(current.setAttachementAnimation);
  ShowOnOwner(context, current.visualEffect, current.effectBone, true, true);
}

void MoustacheExtension::Update(float dt) {
  elapsed += dt;
  // The negated comparison also returns early when the duration is NaN, which leaves the boost on.
  // The active flag makes the steps below run once per boost, though elapsed keeps growing while
  // idle.
  if (!(elapsed > current.effectDuration) || !active) return;
  active = false;
  modifier_->Update({});
  // Pairs with the animation played at the start of the boost, so the attachment is set back
  // exactly when the speed bonus is withdrawn.
  PlayAttachment_(current.resetAttachementAnimation);
}

}  // namespace vantorq::effectsystem
