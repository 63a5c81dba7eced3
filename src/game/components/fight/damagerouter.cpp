/*
 * Carries an attack from the object that deals it to the object that suffers it, and turns it into
 * lost hit points, healing or death. DamageRouterComponent scales a requested attack, merges in
 * its own attack stats and posts an AttackMessage to the target. There EntityStatsComponent solves
 * the damage against its defense stats, lowers hp, informs its own object and the interface, and
 * answers the attack's receiver. Death comes last, because it may remove the object. Both
 * components take their scale either from the object's position in the level or from a fixed
 * factor.
 */
#include "game/components/fight/damagerouter.h"

#include <algorithm>
#include <cmath>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "config/gamedata.h"
#include "coreinterface/coreinterface.h"
#include "game/entityfactory/propertyget.h"
#include "game/events/soundevents.h"
#include "game/gameobject/gameobject.h"
#include "game/mechanics/fightsystem/dmgsolver.h"
#include "game/mechanics/fightsystem/interpolatecurve.h"
#include "game/mechanics/fightsystem/statcombine.h"
#include "game/world/worldinfo.h"
#include "graphics/scenegraph/transform.h"

namespace vantorq {

namespace {
constexpr std::uint32_t kRtpcHitpointsLost = 1108103123u;
constexpr std::uint32_t kRtpcHitpointsLeft = 2031457285u;
constexpr std::uint32_t kHitSound = 1580687481u;

bool Finite(float value) { return std::isfinite(value); }
}  // namespace

// Blends linearly between the two ends of levelRange by the curve's value at the object's relative
// x position. With a range of 1 to 3 and a curve value of 0.25 the result is 0.75 * 1 + 0.25 * 3 =
// 1.5.
float DifficultyScale(const GameObject& object, const config::DifficultyFactor& factor) {
  const int levelLength = object.GetCore()->GetWorldInfo().levelLength;
  // A length of 0 gives an infinity or NaN, which the curve clamps.
  const float x = object.GetTransform()->GetWorldPosition().x / static_cast<float>(levelLength);
  const float t = InterpolateCurve(x, factor.curve);
  return (1.0f - t) * factor.levelRange.x + t * factor.levelRange.y;
}

// --- DamageRouterComponent ------------------------------------------------------

DamageRouterComponent::DamageRouterComponent(const ComponentCreationData& data)
    : GameComponent<DamageRouterComponent>(data) {
  scaleByPosition = PropertyGet::as<bool>(data, "scaleByPosition");
  scaleFactor = PropertyGet::as<float>(data, "scaleFactor");
  // Needs both scale fields, so it must follow the two reads above.
  UpdateScale();
  attackStats.SetListener([this](const statsystem::AttackStats& stats) {
    gameObject->PostEvent(StatsChangedEvent::Make(statsystem::StatsKind::Attack, stats));
  });
  auto& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &DamageRouterComponent::HandleRequestAttack));
  connections.push_back(queue.Connect(this, &DamageRouterComponent::HandleScaleByPosition));
  connections.push_back(queue.Connect(this, &DamageRouterComponent::HandleSetScale));
  connections.push_back(queue.Connect(this, &DamageRouterComponent::HandleSetBaseStats));
  connections.push_back(queue.Connect(this, &DamageRouterComponent::HandleSetReceiver));
  // Until another receiver is set, attack results come back to the object that owns this
  // component.
  receiver.Watch(gameObject);
}

// The scale is cached: the position is sampled here and not at each attack, so an object that
// moves keeps its old scale until a scale event arrives.
void DamageRouterComponent::UpdateScale() {
  scale =
      scaleByPosition ? DifficultyScale(*gameObject, config::globalGamedata.damage) : scaleFactor;
}

// The target's defense plays no part yet. A request of 10 at scale 1.5 leaves as 15, and the
// target's EntityStatsComponent solves it from there.
void DamageRouterComponent::HandleRequestAttack(const RequestAttackEvent& event) {
  if (event.target == nullptr) return;
  AttackMessage message;
  message.receiver = receiver.Get();
  message.damage = event.damage * scale;
  message.attack =
      statsystem::CombineStats(attackStats.Get(), event.attack, statsystem::StatJoin::Factors);
  message.flag = event.flag;
  message.attackKind = event.attackKind;
  event.target->PostEvent(message);
}

void DamageRouterComponent::HandleSetBaseStats(const SetBaseStatsEvent& event) {
  // The kind must be checked before As, which reads the event's record as AttackStats.
  if (event.kind != statsystem::StatsKind::Attack) return;
  const auto record = event.As<statsystem::AttackStats>();
  // Without replace, the record is combined with the current stats and the result becomes the new
  // base, so repeated events build on each other.
  attackStats.SetBase(event.replace ? record
                                    : statsystem::CombineStats(attackStats.Get(), record,
                                                               statsystem::StatJoin::Factors));
}

void DamageRouterComponent::HandleSetReceiver(const SetAttackResultReceiverObject& event) {
  // A null object leaves the previous receiver in place.
  if (event.object != nullptr) receiver.Watch(event.object);
}

void DamageRouterComponent::HandleScaleByPosition(const ScaleEntityByPositionEvent& event) {
  scaleByPosition = event.scaleByPosition;
  UpdateScale();
}

void DamageRouterComponent::HandleSetScale(const SetEntityScaleEvent& event) {
  scaleFactor = event.scaleFactor;
  UpdateScale();
}

// --- EntityStatsComponent -------------------------------------------------------

EntityStatsComponent::EntityStatsComponent(const ComponentCreationData& data)
    : GameComponent<EntityStatsComponent>(data) {
  baseHp = PropertyGet::as<float>(data, "hp");
  baseMaxHp = PropertyGet::as<float>(data, "maxHp");
  // Hit points that are not numbers would never reach 0: the object would be immortal.
  if (!Finite(baseHp) || !Finite(baseMaxHp)) {
    VANTORQ_THROW("invalid hit points [hp: " << baseHp << ", maxHp: " << baseMaxHp << "]");
  }
  // A maximum of 0 means "same as hp": hp 50 with maxHp 0 starts at 50 of 50.
  if (baseMaxHp == 0.0f) baseMaxHp = baseHp;
  hp = baseHp;
  maxHp = baseMaxHp;
  isActor = PropertyGet::as<bool>(data, "isActor");
  fakeDeath = PropertyGet::as<bool>(data, "fakeDeath");
  allowKillEvent = PropertyGet::as<bool>(data, "allowKillEvent");
  scaleByPosition = PropertyGet::as<bool>(data, "scaleByPosition");
  scaleFactor = PropertyGet::as<float>(data, "scaleFactor");
  if (scaleByPosition) ApplyScale();
  commonStats.SetListener([this](const statsystem::CommonStats& stats) {
    gameObject->PostEvent(StatsChangedEvent::Make(statsystem::StatsKind::EntityCommon, stats));
  });
  defenseStats.SetListener([this](const statsystem::DefenseStats& stats) {
    gameObject->PostEvent(StatsChangedEvent::Make(statsystem::StatsKind::Defense, stats));
  });
  statsystem::DefenseStats defense;
  defense.armor = PropertyGet::as<float>(data, "armor");
  defense.armorMultiplier = 1.0f;
  defense.piercingReduction = PropertyGet::as<float>(data, "piercingReduction");
  defense.critChanceReduction = PropertyGet::as<float>(data, "critChanceReduction");
  defense.critDamageReduction = PropertyGet::as<float>(data, "critDamageReduction");
  defense.damageReduction = PropertyGet::as<float>(data, "damageMultiplier");
  defenseStats.SetBase(defense);
  auto& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &EntityStatsComponent::HandleAttackMessage));
  connections.push_back(queue.Connect(this, &EntityStatsComponent::HandleRequestKillEntity));
  connections.push_back(queue.Connect(this, &EntityStatsComponent::HandleSetScale));
  connections.push_back(queue.Connect(this, &EntityStatsComponent::HandleScaleByPosition));
  // Only actors follow progress upgrades, which arrive on the global queue and not on the object's
  // own.
  if (isActor) {
    progressConnection_ = eventsystem::GlobalEventQueue::Connect(
        this, &EntityStatsComponent::HandleProgressStatsChanged);
  }
}

// Both values are recomputed from the base values, so scales do not multiply up over repeated
// calls, and hp restarts at its scaled base whatever it was before.
void EntityStatsComponent::ApplyScale() {
  const float s =
      scaleByPosition ? DifficultyScale(*gameObject, config::globalGamedata.health) : scaleFactor;
  // Both products are checked before either is stored, so a refused scale leaves hp and maxHp as
  // they were.
  if (!Finite(s * baseMaxHp) || !Finite(s * baseHp)) {
    VANTORQ_LOG_ERROR("invalid hit-point scale " << s << " for '" << gameObject->GetName()
                                                 << "', ignored");
    return;
  }
  maxHp = s * baseMaxHp;
  hp = s * baseHp;
}

void EntityStatsComponent::HandleAttackMessage(const AttackMessage& event) {
  if (dead) return;
  const float old = hp;
  const statsystem::DamageResult result =
      statsystem::SolveDamage(event.damage, event.attack, defenseStats.Get());
  const float f = result.damage;
  // The solver refuses what is not finite; a NaN here would make the object immortal.
  if (!Finite(f)) {
    VANTORQ_LOG_ERROR("damage " << f << " refused for '" << gameObject->GetName() << "'");
    return;
  }
  // Caps the loss at what is left. With hp 30, damage 50 deals 30 and leaves 0, while damage 10
  // deals 10 and leaves 20.
  const float dealt = std::min(hp, f);
  hp -= dealt;
  // The exact comparison works because a lethal hit subtracts hp from itself. Requiring f above 0
  // keeps a hit without damage from killing an object already at 0.
  const bool killed = hp == 0.0f && f > 0.0f;
  const DamageParts parts = DamageParts::From(result);
  // Whoever attacked may be destroyed by a listener below; keep a watch.
  SafeGameObjectPtr attacker = WatchObject(event.receiver);

  gameObject->PostEvent(WWiseSetRTPC(kRtpcHitpointsLost, Ratio(std::fabs(old - hp))));
  gameObject->PostEvent(WWiseSetRTPC(kRtpcHitpointsLeft, Ratio(hp)));
  gameObject->PostEvent(WWisePlayEvent(kHitSound));
  PostHitpointsChange(old, std::fabs(old - hp), false, parts);
  ReceivedDamageEvent received;
  received.damage = f;
  received.oldHp = old;
  received.hp = hp;
  received.maxHp = maxHp;
  received.parts = parts;
  gameObject->PostEvent(received);
  if (isActor) QueueGuiChange(old);
  if (GameObject* shooter = attacker.Get()) {
    AttackResultMessage answer;
    answer.target = gameObject;
    // The answer carries both figures: damage is the solver's full result, dealt only what hp
    // could lose.
    answer.damage = f;
    answer.dealt = dealt;
    answer.hp = hp;
    answer.parts = parts;
    answer.killed = killed;
    answer.attackKind = event.attackKind;
    shooter->PostEvent(answer);
  }
  // The watch is read afresh, as the answer just posted may have destroyed the shooter. Dying
  // comes after the notifications, so they still go out from an object that has not been removed.
  if (killed) Die(attacker.Get());
}

// Returns true only when the object was removed here; an object already dead, kept alive or set to
// fakeDeath gives false.
bool EntityStatsComponent::Die(GameObject* killer) {
  if (dead) return false;
  // Set before any event is posted, so an attack or kill request raised by a listener returns at
  // once instead of dying twice.
  dead = true;
  bool keepAlive = false;
  SafeGameObjectPtr killerWatch = WatchObject(killer);
  EntityDiedEvent died;
  // Points at a local variable, so a listener must write its answer during PostEvent and must not
  // keep the pointer.
  died.keepAlive = &keepAlive;
  gameObject->PostEvent(died);
  if (GameObject* k = killerWatch.Get()) {
    EntityKilled killed;
    killed.killed = gameObject;
    k->PostEvent(killed);
  }
  // An object that stays still counts as dead, and HandleAttackMessage ignores further attacks on
  // it.
  if (!keepAlive && !fakeDeath) {
    gameObject->Remove();
    return true;
  }
  return false;
}

void EntityStatsComponent::Heal(float amount, float fraction) {
  const float old = hp;
  const float requested = amount + fraction * maxHp;
  if (!Finite(requested)) {
    VANTORQ_LOG_ERROR("heal " << requested << " refused for '" << gameObject->GetName() << "'");
    return;
  }
  // The inner max keeps the upper bound from falling below 0, since std::clamp requires ordered
  // bounds.
  hp = std::clamp(old + requested, 0.0f, std::max(0.0f, maxHp));
  gameObject->PostEvent(WWiseSetRTPC(kRtpcHitpointsLeft, Ratio(hp)));
  PostHitpointsChange(old, requested, true, DamageParts{});
  ReceivedHealEvent healed;
  healed.amount = requested;
  healed.oldHp = old;
  healed.hp = hp;
  healed.maxHp = maxHp;
  gameObject->PostEvent(healed);
  if (isActor) QueueGuiChange(old);
}

void EntityStatsComponent::HandleRequestKillEntity(const RequestKillEntity& event) {
  const bool removed = allowKillEvent ? Die(event.killer) : false;
  // The sender may leave removed null; otherwise it learns whether the object was removed, which
  // is false when kill events are not allowed.
  if (event.removed != nullptr) *event.removed = removed;
}

void EntityStatsComponent::HandleSetScale(const SetEntityScaleEvent& event) {
  scaleFactor = event.scaleFactor;
  ApplyScale();
}

void EntityStatsComponent::HandleScaleByPosition(const ScaleEntityByPositionEvent& event) {
  scaleByPosition = event.scaleByPosition;
  ApplyScale();
}

void EntityStatsComponent::HandleProgressStatsChanged(const StatsChangedEvent& event) {
  if (event.statsKind != statsystem::StatsKind::ProgressUpgrade) return;
  const float bonus = event.As<statsystem::GlobalProgressUpgradeStats>().maxHealth;
  if (!Finite(bonus)) {
    VANTORQ_LOG_ERROR("maximum-health upgrade " << bonus << " refused");
    return;
  }
  const float old = hp;
  // Must be taken before maxHp changes, because it preserves the damage already suffered. With
  // both base values 100, hp 70 and a bonus of 20, 30 are missing, so the result is 90 of 120.
  const float missing = maxHp - hp;
  // The bonus is added to the base and not to the current maximum, so receiving the same upgrade
  // twice does not raise it twice.
  maxHp = baseMaxHp + bonus;
  hp = std::clamp(baseHp + bonus - missing, 0.0f, std::max(0.0f, maxHp));
  QueueGuiChange(old);
}

// Reads hp and maxHp from the component, so callers must update them first and pass the earlier
// value as oldHp.
void EntityStatsComponent::PostHitpointsChange(float oldHp, float change, bool isHeal,
                                               const DamageParts& parts) {
  HitpointsChangeEvent event;
  event.hp = hp;
  event.maxHp = maxHp;
  event.oldHp = oldHp;
  event.ratio = Ratio(hp);
  event.changeRatio = Ratio(change);
  event.isHeal = isHeal;
  event.parts = parts;
  gameObject->PostEvent(event);
}

void EntityStatsComponent::QueueGuiChange(float oldHp) const {
  GuiHitpointsChanged gui;
  gui.previousHitpoints = oldHp;
  gui.hitpoints = hp;
  gui.maxHitpoints = maxHp;
  eventsystem::QueueGlobalEvent(gui);
}

}  // namespace vantorq
