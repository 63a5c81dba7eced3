/*
 * Runs the hercules's fight as a set of actions on one list. The chase, the attack behaviour and
 * the contact damage are created paused and run side by side once resumed. When the target is in
 * reach, the attack behaviour pushes a charge, a dash and a daze, which hold up lane 1 and with it
 * the chase, while contact damage in lane 4 goes on. The damage action learns of a dash from the
 * list's last run actions, not from the dash itself.
 */
#include "game/enemies/hercules/hercules.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "common/log/log.h"
#include "game/components/physics/wallsensoreventcomponent.h"

namespace vantorq::enemy {

template class enemy::WaitBehaviour<HerculesTraits>;

// The raw pointers for the resume order are collected before the moves empty the unique_ptrs; they
// stay usable only while the list keeps the actions. The attack behaviour is pushed after the
// chase because the chase blocks lane 1 for what lies below it.
std::vector<HerculesTraits::ActionBase*> HerculesTraits::CreatePausedChase(
    actionlist::ActionListActionInterface<ActionBase>* list, Context* context) {
  auto damage = std::make_unique<hercules::DealDamageAction>(list, context);
  auto attack = std::make_unique<hercules::AttackBehaviour>(list, context);
  auto move = std::make_unique<hercules::MoveToTargetAction>(list, context);
  damage->SetPaused(true);
  attack->SetPaused(true);
  move->SetPaused(true);
  std::vector<ActionBase*> resumeOrder{move.get(), attack.get(), damage.get()};
  list->PushBack(std::move(move));
  list->PushBack(std::move(damage));
  list->PushBack(std::move(attack));
  return resumeOrder;
}

namespace hercules {

namespace {
// The holder's own pointer marks the effect as shown, so a second call does nothing. Its address
// goes out with the event, and StopEffect names the effect by that same address, so the pointer
// must not move in between.
void ShowEffect(const ContextData& context, const std::string& name, SafeGameObjectPtr& shown) {
  if (shown) return;
  context.Send(VisualFeedbackEvent(name, {0.0f, 0.0f}, 0.0f, "", true, true, &shown));
}
void StopEffect(const ContextData& context, SafeGameObjectPtr& shown) {
  if (!shown) return;
  context.Send(StopVisualFeedbackEvent(&shown, true));
  shown.Reset();
}
void Brake(const ContextData& context, float dt) {
  physics::DecelerateHorizontally(context.body, 0.2f, 5.0f, dt);
}
// The x of the unit vector towards the target. On the target's very spot
// this is 0 / 0, NaN, which faces Right; only the facing is used.
float UnitX(glm::vec2 v) { return v.x / std::hypot(v.x, v.y); }
}  // namespace

// Takes out waiting actions as well as the running one. The attack behaviour's cooldown is left
// alone, so after a stun the rest of it must still run down before the next dash.
void RemoveDashSequence(List& list) {
  list.RemoveAllOfType(actionlist::TypeIdOf<DazedAction>());
  list.RemoveAllOfType(actionlist::TypeIdOf<ChargeAction>());
  list.RemoveAllOfType(actionlist::TypeIdOf<DashAction>());
}

// --- chase ---------------------------------------------------------------------------

MoveToTargetAction::MoveToTargetAction(List* list, ContextData* context)
    : DefaultEnemyAction(list, context, "Move", 1, 1) {
  store.jumps = context->maxJumps;
  Subscribe(this, &MoveToTargetAction::HandleLeaveWall);
}

void MoveToTargetAction::Show() {
  SendSound(Ctx(), Sounds::kChase);
  SendAnimation(Ctx(), "chase", true);
}

void MoveToTargetAction::Update(float dt) {
  if (!ChaseTarget(Ctx(), store, dt)) SetFinished();
}

void MoveToTargetAction::HandleLeaveWall(const SensorLeaveWall& event) {
  // A charge, dash or daze blocks the chase and keeps the hercules on the
  // ground; a chase still paused by the surprise jumps.
  if (!IsBlocked()) JumpOffLedgeTowardsTarget(Ctx(), store, event);
}

// --- attack behaviour ----------------------------------------------------------------

AttackBehaviour::AttackBehaviour(List* list, ContextData* context)
    : DefaultEnemyAction(list, context, "AttackBehaviour", 1, 0) {
  Subscribe(this, &AttackBehaviour::HandleBeginContact);
  Subscribe(this, &AttackBehaviour::HandleEndContact);
}

// Both contact handlers work without asking whether this behaviour is paused or blocked, so the
// flag is current when Update next reads it.
void AttackBehaviour::HandleBeginContact(const BeginContactEvent& event) {
  if (event.otherFixture == FixtureID::ACTOR) touchingPlayer = true;
}

// One flag serves all of the player's fixtures: any ended one clears it.
void AttackBehaviour::HandleEndContact(const EndContactEvent& event) {
  if (event.otherFixture == FixtureID::ACTOR) touchingPlayer = false;
}

void AttackBehaviour::Update(float dt) {
  // The timer runs before the cooling check, so the update that ends the cooldown can already
  // queue the next dash.
  timer.Update(dt);
  if (!Ctx().target) {
    SetFinished();
    return;
  }
  if (cooling) return;
  const glm::vec2 v = GetDirectionToTarget(Ctx());
  // The range includes its limit, the height does not: with startDashRange 300, an offset of
  // (-300, 63) starts a dash and (-300, 64) does not. The hercules must also stand on the ground
  // and not touch the player already.
  if (std::fabs(v.x) <= Ctx().startDashRange && std::fabs(v.y) < kLevel && !touchingPlayer &&
      Ctx().wallSensor->HasContact(BoxBodySensorSides::Bottom)) {
    QueueDash();
  }
}

// Charge on top, then the dash, then the daze: each blocks lane 1, so they
// run one after the other while the chase and this behaviour wait (and the
// cooldown, on this behaviour's timer, waits with them).
void AttackBehaviour::QueueDash() {
  // Set at queueing, so no second sequence can pile up. With a dashCooldown of 2 s and a sequence
  // of at most about 2.65 s (0.75 charge, 1 dash, 0.9 daze), the next dash comes up to about 4.65
  // s after this one was queued.
  cooling = true;
  timer.AddCallback(EventAction::OnceSimple(Ctx().dashCooldown, [this] { cooling = false; }));
  GetOwner()->PushBack(std::make_unique<DazedAction>(GetOwner(), &Ctx()));
  GetOwner()->PushBack(std::make_unique<DashAction>(GetOwner(), &Ctx()));
  GetOwner()->PushBack(std::make_unique<ChargeAction>(GetOwner(), &Ctx()));
}

// --- charge, dash, daze ---------------------------------------------------------------

ChargeAction::ChargeAction(List* list, ContextData* context)
    : DefaultEnemyAction(list, context, "Charge", 1, 1) {
  timer.AddCallback(EventAction::OnceSimple(kDuration, [this] { SetFinished(); }));
}

// Covers both ways out, the normal finish and the removal by a stun; without it a removed charge
// would leave its effect running.
ChargeAction::~ChargeAction() { StopEffect(Ctx(), effect); }

void ChargeAction::OnStarted() { ShowEffect(Ctx(), Ctx().chargeEffect, effect); }

void ChargeAction::Update(float dt) {
  if (!Ctx().target) {
    started = true;
    SetFinished();
    return;
  }
  timer.Update(dt);
  // Done once, on the first update with a target. The facing is taken at that moment and not
  // corrected during the charge.
  if (!started) {
    started = true;
    StopHorizontally(Ctx().body);
    const glm::vec2 v = GetDirectionToTarget(Ctx());
    SendAnimation(Ctx(), "charge", false);
    SendDirection(Ctx(), SignWithDeadZone(UnitX(v)));
    SendSound(Ctx(), Sounds::kCharge);
  }
  Brake(Ctx(), dt);
}

// Direction and end point are fixed when the dash is queued, before the charge runs, so a player
// who changes sides during the charge is not followed. Queued at x 1000 with the player to the
// left, the dash ends at x 200.
DashAction::DashAction(List* list, ContextData* context)
    : DefaultEnemyAction(list, context, "Dash", 1, 1) {
  startPoint = WorldPosition(context->gameObject);
  const glm::vec2 v = GetDirectionToTarget(*context);
  const float length = std::hypot(v.x, v.y);
  if (length > 1500.0f) VANTORQ_LOG_WARN("extreme long dash distance, correct?");
  direction = SignWithDeadZone(UnitX(v));
  endPoint = {startPoint.x + kDistance * static_cast<float>(direction), startPoint.y};
}

DashAction::~DashAction() { StopEffect(Ctx(), effect); }

// The factor 64 turns metres into pixels. For 800 px at dashSpeed 20 this gives 800 / 1280 + 0.1 =
// 0.725 s; at dashSpeed 10 the sum is 1.35 s and the cap of 1 s ends the dash after about 640 px.
float DashAction::TimeLimit(float distance, float dashSpeed) {
  return std::min(distance / (dashSpeed * 64.0f) + 0.1f, 1.0f);
}

void DashAction::OnStarted() {
  SendAnimation(Ctx(), "dash", true);
  SendDirection(Ctx(), direction);
  // The dash starts once: only a stun blocks it, and a stun removes it.
  if (!timed) {
    timed = true;
    timer.AddCallback(EventAction::OnceSimple(
        TimeLimit(std::fabs(endPoint.x - startPoint.x), Ctx().dashSpeed), [this] { StopDash(); }));
  }
  SendSound(Ctx(), Sounds::kDash);
  ShowEffect(Ctx(), Ctx().dashEffect, effect);
  b2Body* body = Ctx().body;
  if (body->GetType() == b2_staticBody) return;
  body->SetLinearVelocity(
      {static_cast<float>(direction) * Ctx().dashSpeed, body->GetLinearVelocity().y});
}

void DashAction::Update(float dt) {
  timer.Update(dt);
  // The timer may just have stopped the dash, which must not be stopped a second time. The timer
  // is also what ends a dash that a wall keeps from its end point.
  if (IsFinished()) return;
  const float x = WorldPosition(Ctx().gameObject).x;
  if ((direction == ObjectDirection::Left && x < endPoint.x) ||
      (direction == ObjectDirection::Right && x > endPoint.x)) {
    StopDash();
  }
}

// A full stop, the vertical speed too.
void DashAction::StopDash() {
  b2Body* body = Ctx().body;
  if (body->GetType() != b2_staticBody) body->SetLinearVelocity({0.0f, 0.0f});
  SetFinished();
}

DazedAction::DazedAction(List* list, ContextData* context)
    : DefaultEnemyAction(list, context, "Dazed", 1, 1) {
  timer.AddCallback(EventAction::OnceSimple(kDuration, [this] { SetFinished(); }));
}

void DazedAction::Update(float dt) {
  timer.Update(dt);
  if (!started) {
    started = true;
    StopHorizontally(Ctx().body);
    SendSound(Ctx(), Sounds::kDaze);
    SendAnimation(Ctx(), "dazed", true);
  }
  Brake(Ctx(), dt);
}

// --- contact damage -------------------------------------------------------------------

DealDamageAction::DealDamageAction(List* list, ContextData* context)
    : DefaultEnemyAction(list, context, "DealDamage", 4, 0),
      damage(context->damage),
      dashDamage(context->dashDamage),
      hitCooldown(context->hitCooldown) {
  Subscribe(this, &DealDamageAction::HandleBeginContact);
  Subscribe(this, &DealDamageAction::HandleEndContact);
}

// Callers run Forget first and pass no null, since null would match the entry of a destroyed
// object. The result points into the vector and holds only until entries changes.
DealDamageAction::Entry* DealDamageAction::Find(GameObject* object) {
  for (Entry& entry : entries)
    if (entry.object.Get() == object) return &entry;
  return nullptr;
}

void DealDamageAction::Forget() {
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [](const Entry& entry) { return !entry.object; }),
                entries.end());
}

void DealDamageAction::HandleBeginContact(const BeginContactEvent& event) {
  GameObject* other = event.otherObject.Get();
  if (other == nullptr || event.otherFixture != FixtureID::ACTOR) return;
  Forget();
  // A known object that touches again is not hit here; Update hits it once its cooldown is over,
  // so stepping in and out brings no extra hits.
  if (Entry* entry = Find(other)) {
    entry->touching = true;
    return;
  }
  // The watch is made before the hit because the hit may destroy the object. An entry whose object
  // is gone is dropped by the next Forget.
  SafeGameObjectPtr watch(other);
  DealDamageTo(other, dashing ? dashDamage : damage, dashing);
  entries.push_back({std::move(watch), clock, true});
}

void DealDamageAction::HandleEndContact(const EndContactEvent& event) {
  GameObject* other = event.otherObject.Get();
  if (other == nullptr) return;
  Forget();
  if (Entry* entry = Find(other)) {
    entry->touching = false;
    return;
  }
  entries.push_back({SafeGameObjectPtr(other), 0.0f, false});
}

void DealDamageAction::Update(float dt) {
  if (!Ctx().target) {
    SetFinished();
    return;
  }
  clock += dt;
  Forget();
  const auto dashType = actionlist::TypeIdOf<DashAction>();
  const auto& lastRun = GetOwner()->GetLastRunActions();
  dashing = std::any_of(lastRun.begin(), lastRun.end(), [dashType](const HerculesActionBase* a) {
    return a->GetTypeId() == dashType;
  });

  // A hit may end its victim (or another toucher) at once: every entry is
  // read through its watch right before it is used.
  if (wasDashing && !dashing) {
    wasDashing = false;
    // Restarts every cooldown, so ordinary contact hits resume a full hitCooldown after the dash.
    for (Entry& entry : entries) entry.lastHit = clock;
  } else if (!wasDashing && dashing) {
    // The start of a dash hits all touchers at once, whatever their cooldown. For the others
    // lastHit goes back to 0, so that once clock has passed hitCooldown they are dropped below and
    // count as a first contact if the dash reaches them.
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (!entries[i].touching) {
        entries[i].lastHit = 0.0f;
        continue;
      }
      if (GameObject* victim = entries[i].object.Get()) DealDamageTo(victim, dashDamage, true);
      entries[i].lastHit = clock;
    }
    wasDashing = true;
  }

  for (std::size_t i = 0; i < entries.size();) {
    Entry& entry = entries[i];
    // With hitCooldown 0.5 and a hit at 2.0, the next falls in the first update after 2.5.
    // Touchers just hit by the dash carry the current clock and are not hit twice in one update.
    const bool expired = clock > entry.lastHit + hitCooldown;
    GameObject* object = entry.object.Get();
    if (object == nullptr || (!entry.touching && expired)) {
      // The next entry slides into this index, so i must not advance.
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (entry.touching && expired) {
      entry.lastHit = clock;
      DealDamageTo(object, damage, true);
    }
    ++i;
  }
}

void DealDamageAction::DealDamageTo(GameObject* victim, float amount, bool knockback) {
  // Contact events arrive even while this action is paused, so hits are held back here.
  if (IsBlocked()) return;
  const ContextData& context = Ctx();
  SafeGameObjectPtr watch(victim);
  RequestAttackEvent request;
  request.target = victim;
  request.damage = amount;
  request.attackKind = AttackKind::EnemyAction;
  context.Send(request);
  if (!knockback) {
    context.eventQueue->QueueEvent(VisualFeedbackEvent(context.hitEffect));
    return;
  }
  // The kick follows the hercules's own movement: while it runs left, the x of knockbackVector is
  // turned to the left and the y stays as it is.
  const float side = static_cast<float>(SignWithDeadZone(context.body->GetLinearVelocity().x));
  if (GameObject* alive = watch.Get()) {
    ApplyPhysicsKickEvent kick;
    kick.kick = {context.knockbackVector.x * side, context.knockbackVector.y};
    alive->PostEvent(kick);
  }
  context.eventQueue->QueueEvent(VisualFeedbackEvent(context.dashHitEffect));
}

}  // namespace hercules
}  // namespace vantorq::enemy
