/*
 * Runs a boss that sleeps until it is woken, then follows the player at a set height and breaks
 * off to attack. FrozenAction starts the intro and, when the wake-up animation ends, pushes
 * TrackActorAction; that one moves the object by its transform and pushes an AttackAction when the
 * player is close or has changed sides. Death empties the list, hands the body over to the physics
 * simulation and removes the object once the death animation is complete. The actions work on one
 * shared context, and the tracking arithmetic is kept in two free functions.
 */
#include "game/enemies/quarrow/quarrow.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <glm/geometric.hpp>

#include "common/log/log.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/components/physics/spinehitboxcomponent.h"
#include "game/enemies/common/bosstoolkit.h"
#include "game/events/soundevents.h"
#include "game/events/targetevents.h"
#include "game/events/triggerevents.h"
#include "game/events/weaponevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "game/mechanics/actor/velocityhelpers.h"
#include "graphics/scenegraph/transform.h"
#include "util/random/easyrandom.h"

namespace vantorq::enemy::quarrow {

namespace {

constexpr float kDeathDensity = 10.0f;

void SetGlobalState(std::uint32_t state) {
  eventsystem::QueueGlobalEvent(WWiseSetState(Sounds::kStateGroup, state));
}

// The dead body falls and spins freely: the skeleton's hitboxes stay on it as
// its shape, but their component goes, and the body no longer follows the
// object's transform.
void MakeFreeFallingBody(const ContextData& context) {
  // Both components are needed: if either is missing, the body keeps its type, its fixtures and
  // its motion.
  GameObject* boss = context.gameObject;
  auto* bodyComponent = boss->GetComponent<PhysicsBodyComponent>();
  auto* hitbox = boss->GetComponent<SpineHitboxComponent>();
  if (bodyComponent == nullptr || hitbox == nullptr) return;
  // Forgotten, not destroyed: the component's destructor then leaves the
  // fixtures on the body.
  hitbox->hitboxes.clear();
  boss->RemoveComponent(hitbox);
  // Tracking moves the object's transform and the body follows it. Left on, this would pull the
  // falling body back to the transform.
  bodyComponent->updateFromGameTransform = false;
  b2Body* body = context.body;
  for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
    f->SetRestitution(context.deathBodyRestitution);
    f->SetFriction(context.deathBodyFriction);
    // In Box2D a new density does not change the body's mass by itself; the mass is worked out
    // again by ResetMassData below.
    f->SetDensity(kDeathDensity);
  }
  body->SetType(b2_dynamicBody);
  // A body that was dynamic already keeps its old mass without this.
  body->ResetMassData();
  const float r = random::UnitDraw(random::GetThreadEngine());
  // Half of the draws spin one way and half the other, at the same speed.
  const float spin = r < 0.5f ? context.deathBodyRotationSpeed : -context.deathBodyRotationSpeed;
  body->SetAngularVelocity(spin);
  if (spin != 0.0f) body->SetAwake(true);
  body->SetLinearDamping(context.deathBodyLinearDamping);
  body->SetAngularDamping(context.deathBodyAngularDamping);
}

}  // namespace

// --- the tracking's arithmetic -------------------------------------------------------

float StepTrackSpeed(TrackSpeed& state, float dist, float breakDistance, float acceleration,
                     float moveSpeed, float dt) {
  // The ratio is 1 outside breakDistance and falls in a straight line to 0 at the goal. With a
  // breakDistance of 200 and 50 left it is 0.25, so a speed of 400 gives a result of 100.
  const float ratio = std::min(dist, breakDistance) / breakDistance;
  if (ratio < 1.0f) {
    if (!state.braking) {
      state.accelerating = false;
      state.braking = true;
    }
  } else if (!state.accelerating) {
    state.accelerating = true;
    state.braking = false;
    // Picks up from the speed last returned, not from the undamped one. After braking from 400
    // down to 100, a player who runs off is followed from 100 upwards, without a jump in speed.
    state.speed = state.lastSpeed;
  }
  // The inner speed grows while braking too; the slowing comes from the ratio alone, applied to
  // the result.
  state.speed = std::clamp(state.speed + acceleration * dt, 0.0f, moveSpeed);
  state.lastSpeed = state.speed * ratio;
  return state.lastSpeed;
}

glm::vec2 TrackGoal(float playerX, float height, const float* left, const float* right) {
  float x = playerX;
  if (left != nullptr && right != nullptr) {
    // The two boundaries may be placed in either order, while std::clamp requires the lower limit
    // first. With boundaries at 900 and 100, a player at 1200 gives 900.
    x = std::clamp(x, std::min(*left, *right), std::max(*left, *right));
  }
  return {x, height};
}

// --- FrozenAction --------------------------------------------------------------------

FrozenAction::FrozenAction(List* list, ContextData* context)
    : DefaultEnemyAction(list, context, "Frozen", 1, 1) {
  boss::MakeBulletProof(context->body);
  Subscribe(this, &FrozenAction::HandleTimelineEvent);
  Subscribe(this, &FrozenAction::HandleUserEvent);
}

void FrozenAction::Update(float dt) {
  if (IsActivated()) physics::DecelerateHorizontally(Ctx().body, 0.1f, 5.0f, dt);
}

void FrozenAction::HandleUserEvent(const CustomUserEvent& event) {
  ContextData& context = Ctx();
  // The call returns the player only when this event is to wake the boss; on null the whole intro
  // is skipped. woken is passed along because nothing else in this class writes it.
  GameObject* player = boss::TryWake(context, woken, event.name,
                                     "vantorq::enemy::quarrow::FrozenAction::HandleUserEvent");
  if (player == nullptr) return;
  boss::PlayOnce(context, context.wakeupAnimation);
  boss::IntroSettings intro;
  intro.zoom = context.introZoom;
  intro.zoomDuration = context.introZoomDuration;
  intro.cameraSpeed = context.intoCameraTargetSpeed;
  boss::StartIntro(context.gameObject, player, intro);
  SendSound(context, Sounds::kWakeup);
  context.Send(TargetSeenEvent(player));
  context.Send(ObjectActivatedEvent{});
  // The same objects get "open_door" and "stop_follow" from DeathAction, so the two lists of
  // events have to be kept in step.
  boss::SendUserEventsToAll(*context.gameObjectList, context.activateOnWakeupObjects,
                            {"close_door", "start_follow"});
  boss::StunAllButPlayer(*context.gameObjectList, kIntroStun, true);
}

void FrozenAction::HandleTimelineEvent(const SpineTimelineEvent& event) {
  if (!IsActivated() || !woken || IsFinished()) return;
  ContextData& context = Ctx();
  // The intro ends on an event inside the wake-up animation, while the fight starts only at the
  // animation's completion, so the two moments can be set apart in the animation.
  if (boss::IsTimelineEvent(event, "wakeup_complete")) {
    if (GameObject* player = GlobalObjectRegistry::Get().player.Get()) boss::EndIntro(player);
  } else if (boss::IsAnimationComplete(event, context.wakeupAnimation)) {
    // Pushed before this action finishes, so the list already holds the tracking when the sleep
    // ends.
    GetOwner()->PushBack(std::make_unique<TrackActorAction>(GetOwner(), &context));
    boss::MakeHittable(context.body);
    SetGlobalState(Sounds::kFightState);
    SetFinished();
  }
}

// --- TrackActorAction ----------------------------------------------------------------

TrackActorAction::TrackActorAction(List* list, ContextData* context)
    : DefaultEnemyAction(list, context, "TrackActor", 1, 1) {
  VANTORQ_LOG_DEBUG("TrackActorAction::TrackActorAction()");
}

TrackActorAction::~TrackActorAction() {
  VANTORQ_LOG_DEBUG("TrackActorAction::~TrackActorAction()");
}

void TrackActorAction::OnActivated() {
  VANTORQ_LOG_DEBUG("TrackActorAction::OnActivated()");
  const ContextData& context = Ctx();
  GameObject* target = context.target.Get();
  if (target == nullptr) {
    SetFinished();
    return;
  }
  const float dx = WorldPosition(target).x - WorldPosition(context.gameObject).x;
  // Remembers on which side the player is when the tracking starts. Update compares against this
  // value and does not refresh it, so it stays fixed until the next activation.
  direction = static_cast<std::int32_t>(SignWithDeadZone(dx));
  SendSound(context, Sounds::kMoveOn);
}

void TrackActorAction::OnBlocked() {
  VANTORQ_LOG_DEBUG("TrackActorAction::OnBlocked()");
  SendSound(Ctx(), Sounds::kMoveOff);
}

void TrackActorAction::OnRemoved() {
  VANTORQ_LOG_DEBUG("TrackActorAction::OnRemoved()");
  SendSound(Ctx(), Sounds::kMoveOff);
}

void TrackActorAction::Update(float dt) {
  if (IsFinished()) return;
  ContextData& context = Ctx();
  GameObject* target = context.target.Get();
  if (target == nullptr) {
    SetFinished();
    return;
  }
  float left = 0.0f, right = 0.0f;
  // A single boundary is not used: without both, the boss follows the player's x without limits.
  const bool bounded = context.leftBoundary && context.rightBoundary;
  if (bounded) {
    left = WorldPosition(context.leftBoundary.Get()).x;
    right = WorldPosition(context.rightBoundary.Get()).x;
  }
  // followOffset.y is taken as the goal's height in the world and is not added to the player's, so
  // a jumping player does not lift the boss.
  const glm::vec2 goal = TrackGoal(WorldPosition(target).x, context.followOffset.y,
                                   bounded ? &left : nullptr, bounded ? &right : nullptr);
  const glm::vec2 origin = WorldPosition(context.gameObject);
  const glm::vec2 delta = goal - origin;
  const float dist = glm::length(delta);
  const auto side = static_cast<std::int32_t>(SignWithDeadZone(delta.x));
  // A change of side also covers a player who enters the dead zone straight above or below. The
  // rest of this update still runs, so the boss makes its step in the frame that pushes the
  // attack.
  if (dist < kAttackDistance || side != direction) {
    GetOwner()->PushBack(std::make_unique<AttackAction>(GetOwner(), &context));
  }
  const float moveWith = StepTrackSpeed(speed, dist, context.breakDistance, context.acceleration,
                                        context.moveSpeed, dt);
  // On the goal there is no way to go (a negative breakDistance leaves the
  // speed up there).
  if (moveWith < 1.0f || !(dist > 0.0f)) return;
  // Never past the goal: a step longer than the way left would swing the
  // boss to and fro around it.
  const float step = std::min(moveWith * dt, dist);
  rendering::Transform* transform = context.gameObject->GetTransform();
  // delta / dist has length 1, so the step is the distance moved. With 5 px left and a speed of
  // 600, a frame of 0.016 s would allow 9.6 px, and the limit makes it 5, exactly onto the goal.
  transform->SetPosition(origin + delta / dist * step);
  transform->MarkDirty();
}

// --- AttackAction --------------------------------------------------------------------

AttackAction::AttackAction(List* list, ContextData* context)
    : DefaultEnemyAction(list, context, "Attack", 255, 255) {
  VANTORQ_LOG_DEBUG("AttackAction::AttackAction()");
  Subscribe(this, &AttackAction::HandleTimelineEvent);
}

AttackAction::~AttackAction() { VANTORQ_LOG_DEBUG("AttackAction::~AttackAction()"); }

void AttackAction::OnActivated() {
  VANTORQ_LOG_DEBUG("AttackAction::OnActivated()");
  // From an empty list nothing plays and no end comes: the attack holds the
  // boss until it dies, and the failed draw is reported once.
  chosenAnimation = boss::PlayRandomAttack(Ctx(), Ctx().attackAnimations);
}

void AttackAction::OnBlocked() { VANTORQ_LOG_DEBUG("AttackAction::OnBlocked()"); }

void AttackAction::OnRemoved() { VANTORQ_LOG_DEBUG("AttackAction::OnRemoved()"); }

void AttackAction::HandleTimelineEvent(const SpineTimelineEvent& event) {
  // A finished attack is tested first, so a later event does not release the triggers a second
  // time.
  if (!IsFinished() && boss::ReleaseAtAttackEnd(Ctx(), event, chosenAnimation)) SetFinished();
}

// --- DeathAction ---------------------------------------------------------------------

DeathAction::DeathAction(List* list, ContextData* context)
    : DefaultEnemyAction(list, context, "Death", 1, 1) {
  VANTORQ_LOG_DEBUG("DeathAction::DeathAction()");
  boss::PlayOnce(*context, context->deathAnimation, false, true);
  // AttackAction::OnRemoved only logs, so a death in the middle of an attack relies on this event
  // to let go of the weapons.
  context->Send(ReleaseMultiWeaponTriggers{});
  // The stop is sent ahead of the two death sounds, so that it applies to what was playing before
  // them.
  context->Send(WWiseStopEvent(0));
  SendSound(*context, Sounds::kDeath);
  SendSound(*context, Sounds::kDeathCry);
  context->gameObject->SetUpdateGroup(GameObjectUpdateGroup::InUpdateRange);
  boss::MakeUntouchable(context->body);
  MakeFreeFallingBody(*context);
  boss::SendUserEventsToAll(*context->gameObjectList, context->activateOnWakeupObjects,
                            {"open_door", "stop_follow"});
  // Comes after the sends above and while this action is still being built, so it clears the
  // earlier actions and not the death itself.
  list->RemoveAll();
  Subscribe(this, &DeathAction::HandleTimelineEvent);
}

DeathAction::~DeathAction() { VANTORQ_LOG_DEBUG("DeathAction::~DeathAction()"); }

void DeathAction::OnActivated() { VANTORQ_LOG_DEBUG("DeathAction::OnActivated()"); }

void DeathAction::OnBlocked() { VANTORQ_LOG_DEBUG("DeathAction::OnBlocked()"); }

void DeathAction::OnRemoved() { VANTORQ_LOG_DEBUG("DeathAction::OnRemoved()"); }

void DeathAction::HandleTimelineEvent(const SpineTimelineEvent& event) {
  const ContextData& context = Ctx();
  if (boss::IsAnimationComplete(event, context.deathAnimation)) {
    // State and sound are sent first, while the object is still in place, and its removal comes
    // last.
    SetGlobalState(Sounds::kDeathState);
    SendSound(context, Sounds::kRemoved);
    context.gameObject->Remove();
  } else if (event.type == spine::EventType::kInterrupt) {
    VANTORQ_LOG_DEBUG("+++++++++ death animation interrupted +++++++++++");
  }
}

// --- WinAction -----------------------------------------------------------------------

WinAction::WinAction(List* list, ContextData* context)
    : DefaultEnemyAction(list, context, "Win", 1, 1) {
  VANTORQ_LOG_DEBUG("WinAction::WinAction()");
}

WinAction::~WinAction() { VANTORQ_LOG_DEBUG("WinAction::~WinAction()"); }

void WinAction::OnActivated() {
  VANTORQ_LOG_DEBUG("WinAction::OnActivated()");
  boss::PlayOnce(Ctx(), Ctx().winAnimation, true);
}

void WinAction::OnBlocked() { VANTORQ_LOG_DEBUG("WinAction::OnBlocked()"); }

void WinAction::OnRemoved() { VANTORQ_LOG_DEBUG("WinAction::OnRemoved()"); }

}  // namespace vantorq::enemy::quarrow
