/*
 * Flies an enemy through hovering, searching, attacking and cooling down, each action pushed on
 * top of the one that waits beneath it. When an action finishes, the one below is unblocked and
 * starts over: a cooldown leads to a new search, and a search without a result or a target falls
 * back to hovering. The shared hoverPosition is the flight goal, written by the hover and the
 * search and read by the flight and the turning. The target and its body must be in the context
 * before a FindAttackPosAction is built, since its constructor already searches.
 */
#include "game/enemies/odin/odin.h"

#include <box2d/b2_body.h>

#include <cfloat>
#include <cmath>
#include <memory>

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include "common/log/log.h"
#include "common/platform/assert.h"
#include "coreinterface/coreinterface.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/globalobjectregistry.h"
#include "graphics/scenegraph/camera.h"
#include "util/random/easyrandom.h"

namespace vantorq::enemy::odin {

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;
constexpr float kUnit = 64.0f;  // pixels per physics unit
// In physics units, so 0.01 is 0.64 pixels; kAimed below is in radians.
constexpr float kReached = 0.01f;
constexpr float kAimed = 0.01f;

void SetBodyTransform(b2Body* body, glm::vec2 pixels, float angle) {
  body->SetTransform({pixels.x / kUnit, pixels.y / kUnit}, angle);
}

// The camera's view as a box (pixels); empty when its size is negative.
AABB ViewBox(const ContextData& context) {
  const glm::vec4 rect = context.core->GetCamera().GetViewRect();
  AABB box;
  box.min = {rect.x, rect.y};
  box.max = {rect.x + rect.z, rect.y + rect.w};
  return box;
}

void SendLoopedAnimation(const ContextData& context, const char* name) {
  SendAnimation(context, name, true);
}
}  // namespace

// fmod keeps the sign of its first argument, so the inner call gives a value between -2 pi and 2
// pi. Adding 3 pi makes it positive before the second fmod, and taking pi off centres the range.
// For 3 pi/2 the sum is 9 pi/2, the remainder pi/2 and the result -pi/2.
float WrapAngle(float angle) {
  return std::fmod(std::fmod(angle, kTwoPi) + 3.0f * kPi, kTwoPi) - kPi;
}

bool FlightStep(const ContextData& context, glm::vec2 point, float dt) {
  const b2Vec2 position = context.body->GetPosition();
  const glm::vec2 d = point / kUnit - glm::vec2{position.x, position.y};
  const float distance = glm::length(d);
  if (distance < kReached) return true;
  // Inside slowDownDistance the speed shrinks in proportion to the way left: with 0.3, a body 0.15
  // units away flies at half of moveSpeed. The approach would therefore grow ever slower near the
  // point, and kReached is what ends it.
  const float slow = std::min(distance / context.slowDownDistance, 1.0f);
  // A long frame never carries the odin past the point (it would swing about it).
  const float step = std::min(context.moveSpeed * slow * dt, distance);
  const glm::vec2 next = glm::vec2{position.x, position.y} + d / distance * step;
  context.body->SetTransform({next.x, next.y}, 0.0f);
  return false;
}

// --- hovering ------------------------------------------------------------------------

WaitForTargetAction::WaitForTargetAction(List* list, ContextData* context)
    : DefaultEnemyAction(list, context, "WaitForTarget", 1, 1),
      floorQuery(context->core->GetPhysicsWorld(), {FixtureID::WALL},
                 physics::RaycastMode::ClosestHit) {
  StartHover();
  Subscribe(this, &WaitForTargetAction::HandleSetTarget);
  // The callback runs from timer.Update at the end of Update, so the view is checked once per
  // kCheckPeriod and not in every frame.
  timer.AddCallback(EventAction::RepeatSimple(kCheckPeriod, [this] { CheckForTarget(); }));
}

void WaitForTargetAction::StartHover() {
  SendSound(Ctx(), Sounds::kFly);
  SendLoopedAnimation(Ctx(), "fly");
  Ctx().hoverPosition = FindHoverPosition();
  arrived = false;
  bobClock = 0.0f;
}

glm::vec2 WaitForTargetAction::FindHoverPosition() {
  const glm::vec2 p = WorldPosition(Ctx().gameObject);
  // The hit list is reused from one search to the next, so it is emptied first; otherwise front()
  // could be an old floor point.
  floorQuery.hits.clear();
  floorQuery.Cast(p, {p.x, 0.0f});
  // The failed check names the ray wallQuery.
  const FloorQuery& wallQuery = floorQuery;
  VANTORQ_ASSERT(!wallQuery.Empty(), "floor query should never be empty");
  // Without a floor the odin hovers where it is.
  if (floorQuery.Empty()) return p;
  const glm::vec2 h = floorQuery.hits.front().point;
  return {h.x,
          h.y + Ctx().hoverHeight + Ctx().bobAmplitude * std::sin(Ctx().bobFrequency * bobClock)};
}

void WaitForTargetAction::Update(float dt) {
  if (IsFinished()) return;
  ContextData& context = Ctx();
  if (arrived) {
    bobClock += dt;
    const glm::vec2 hover = context.hoverPosition;
    SetBodyTransform(
        context.body,
        {hover.x, hover.y + context.bobAmplitude * std::sin(context.bobFrequency * bobClock)},
        0.0f);
  } else if (FlightStep(context, context.hoverPosition, dt)) {
    // The bobbing starts from the next frame on, with the sine near zero, so the body does not
    // jump when it changes from flying to bobbing.
    arrived = true;
    SendLoopedAnimation(context, "idle");
  }
  timer.Update(dt);
}

void WaitForTargetAction::CheckForTarget() {
  ContextData& context = Ctx();
  const AABB bounds = context.gameObject->GetAABB();
  AABB view = ViewBox(context);
  if (!view.IsEmpty()) {
    // The outer 5 % on either side do not count as in view.
    const float centre = (view.min.x + view.max.x) * 0.5f;
    // Half the width times 0.9 trims both sides alike: a view from 0 to 1000 has its centre at 500
    // and a half width of 450, which leaves 50 to 950. The height stays whole.
    const float half = (view.max.x - view.min.x) * 0.5f * 0.9f;
    view.min.x = centre - half;
    view.max.x = centre + half;
  }
  // Two boxes overlap when neither lies wholly beyond the other on either axis; edges that just
  // touch count as overlapping. An empty box on either side means not in view.
  const bool inView = !view.IsEmpty() && !bounds.IsEmpty() && bounds.min.x <= view.max.x &&
                      view.min.x <= bounds.max.x && bounds.min.y <= view.max.y &&
                      view.min.y <= bounds.max.y;
  if (inView) {
    // Out of view, a target set earlier is enough to start the cycle again, so an odin that has
    // once seen the player keeps hunting.
    if (GameObject* player = GlobalObjectRegistry::Get().player.Get()) SetTarget(player);
  } else if (context.target) {
    GetOwner()->PushBack(std::make_unique<FindAttackPosAction>(GetOwner(), &context));
  }
}

void WaitForTargetAction::SetTarget(GameObject* object) {
  GameObject* player = GlobalObjectRegistry::Get().player.Get();
  // Only the registered player is accepted, so a SetTargetEvent that names another object or null
  // has no effect.
  if (player == nullptr || player != object) return;
  auto* component = object->GetComponent<PhysicsBodyComponent>();
  if (component == nullptr) {
    // A player without a body cannot be aimed at: keep hovering, no half-set target.
    VANTORQ_LOG_ERROR(
        "'vantorq::enemy::odin::WaitForTargetAction::SetTarget' requests component "
        "'PhysicsBodyComponent', either missing or components specified in wrong "
        "order");
    return;
  }
  ContextData& context = Ctx();
  // Both the target and its body are stored before the push, because the constructor of
  // FindAttackPosAction reads them for its first search.
  context.target.Watch(object);
  context.targetBody = component->GetBody();
  GetOwner()->PushBack(std::make_unique<FindAttackPosAction>(GetOwner(), &context));
  context.Send(TargetSeenEvent(object));
}

void WaitForTargetAction::HandleSetTarget(const SetTargetEvent& event) {
  // While a later action blocks the hover, the event is ignored; otherwise it would push a second
  // firing cycle onto the running one.
  if (!IsBlocked()) SetTarget(event.target);
}

// --- firing position -----------------------------------------------------------------

FindAttackPosAction::FindAttackPosAction(List* list, ContextData* context)
    : DefaultEnemyAction(list, context, "FindAttackPosAction", 1, 1),
      lineQuery(context->core->GetPhysicsWorld(), {FixtureID::WALL},
                physics::RaycastMode::FirstHit) {
  UpdateAttackPosition();
}

void FindAttackPosAction::OnActivated() { SendSound(Ctx(), Sounds::kSearch); }

// Reached when the actions above have ended, so each round of the cycle looks for a new firing
// position instead of reusing the last.
void FindAttackPosAction::OnUnblocked() {
  SendSound(Ctx(), Sounds::kSearch);
  UpdateAttackPosition();
}

void FindAttackPosAction::UpdateAttackPosition() {
  attackPosition = SearchAttackPos();
  if (!attackPosition) {
    // Finishing without a position uncovers WaitForTargetAction, which goes back to hovering.
    // hoverPosition is left as it was.
    SetFinished();
    return;
  }
  SendLoopedAnimation(Ctx(), "fly");
  Ctx().hoverPosition = *attackPosition;
}

bool FindAttackPosAction::HasLineOfSight(glm::vec2 point) {
  b2Body* targetBody = Ctx().TargetBody();
  if (targetBody == nullptr) return false;
  const b2Vec2 centre = targetBody->GetWorldCenter();
  const glm::vec2 c{centre.x * kUnit, centre.y * kUnit};
  // The ray is cast both ways because Box2D does not report a polygon that contains the ray's
  // start: a wall around one end is found only from the other. Both casts share one hit list, so a
  // hit in either direction blocks the line.
  lineQuery.hits.clear();
  lineQuery.Cast(c, point);
  lineQuery.Cast(point, c);
  return lineQuery.hits.empty();
}

// Draws candidates in the upper part of the view until one is accepted at
// the eleventh attempt or later; keeps the accepted one closest to 300 px
// from the current firing position. After 50 attempts each attempt first
// offers the current position, taken while the player can be hit from there;
// otherwise without an accepted candidate there is no result, and with one
// the drawing goes on until the next acceptance.
std::optional<glm::vec2> FindAttackPosAction::SearchAttackPos() {
  ContextData& context = Ctx();
  GameObject* target = context.target.Get();
  if (target == nullptr) return std::nullopt;
  const glm::vec2 t = WorldPosition(target);
  const glm::vec4 view = context.core->GetCamera().GetViewRect();
  // The lower edge lies view.w / 2.5, or 40 %, above the bottom of the view: for a view 1000 high
  // starting at 0, candidates have a y from 400 to 1000.
  const glm::vec2 low{view.x, view.y + view.w / 2.5f};
  const glm::vec2 high{view.x + view.z, view.y + view.w};
  random::Engine& engine = random::GetThreadEngine();
  const float range2 = context.attackRange * context.attackRange;

  bool found = false;
  glm::vec2 best{0.0f, 0.0f};
  float bestScore = FLT_MAX;
  for (int n = 1;; ++n) {
    const int k = n - 1;
    if (n > kAttempts) {
      if (HasLineOfSight(context.hoverPosition)) {
        VANTORQ_LOG_DEBUG("using same position, no new one found");
        return context.hoverPosition;
      }
      if (!found) return std::nullopt;
      // Something was accepted before: draw on until the next acceptance.
    }
    const glm::vec2 p = random::RandomInRange2D(low, high, engine);
    const glm::vec2 fromTarget = p - t;
    if (glm::dot(fromTarget, fromTarget) > range2) continue;
    if (!HasLineOfSight(p)) continue;
    // A lower score is better: from the current position, a point 280 px away scores 20 and beats
    // one 350 px away, which scores 50.
    const float score = std::fabs(glm::length(p - context.hoverPosition) - kPreferredDistance);
    if (score < bestScore) {
      best = p;
      bestScore = score;
    }
    found = true;
    // k is the attempt number less one, so this first holds at the eleventh attempt. What is
    // returned is the best point so far, which may come from an earlier attempt than the one just
    // accepted.
    if (k >= kLeastAttempts - 1) return best;
  }
}

void FindAttackPosAction::Update(float dt) {
  ContextData& context = Ctx();
  if (!context.target || !attackPosition) {
    SetFinished();
    return;
  }
  if (FlightStep(context, context.hoverPosition, dt)) {
    SendSound(context, Sounds::kFly);
    GetOwner()->PushBack(std::make_unique<AttackAction>(GetOwner(), &context));
  }
  const bool near = context.target &&
                    glm::length(WorldPosition(context.gameObject) - context.hoverPosition) < kNear;
  // Close to the goal the line is tested again in every update, since the player may have moved
  // behind a wall after the search. Farther away the flight goes on untested.
  if (near && !HasLineOfSight(context.hoverPosition)) {
    attackPosition = SearchAttackPos();
    if (!attackPosition) {
      SetFinished();
      return;
    }
    context.hoverPosition = *attackPosition;
  }
}

// --- attack and cooldown -------------------------------------------------------------

AttackAction::AttackAction(List* list, ContextData* context)
    : DefaultEnemyAction(list, context, "AttackAction", 1, 1) {
  // Without a target there is no angle to aim at, so the action ends before it subscribes.
  if (!context->target) {
    SetFinished();
    return;
  }
  const glm::vec2 d = WorldPosition(context->target.Get()) - WorldPosition(context->gameObject);
  targetAngle = std::atan2(d.y, d.x);
  // aimAngle still holds kRestAngle here, and the wrapped difference gives the shorter way round.
  // A target at angle pi gives pi + pi/2 = 3 pi/2, wrapped to -pi/2, so the gun turns a quarter
  // clockwise and not three quarters the other way.
  turnDelta = WrapAngle(targetAngle - aimAngle);
  Subscribe(this, &AttackAction::HandleTimelineEvent);
}

// Never past the target angle: a step that would reach or pass it lands on it.
void AttackAction::Rotate(float dt) {
  // Only the sign of turnDelta counts; the pace comes from turnSpeed. At 2 pi per second a frame
  // of 1/60 s turns about 0.105 radians, or 6 degrees.
  const float step = turnDelta > 0.0f ? turnSpeed * dt : turnDelta < 0.0f ? -turnSpeed * dt : 0.0f;
  const float candidate = aimAngle + step;
  const float remaining = std::fabs(WrapAngle(aimAngle - targetAngle));
  if (std::fabs(WrapAngle(candidate - targetAngle)) > remaining || std::fabs(step) >= remaining) {
    aimAngle = targetAngle;
  } else {
    aimAngle = candidate;
  }
  // The body's angle is measured from the rest pose: aiming straight down gives 0, aiming along
  // positive x gives pi/2.
  SetBodyTransform(Ctx().body, Ctx().hoverPosition, aimAngle - kRestAngle);
}

void AttackAction::PlayAnimation(const std::string& name) {
  SendAnimation(Ctx(), name, false);
  currentAnimation = name;
}

void AttackAction::Update(float dt) {
  if (!Ctx().target) {
    SetFinished();
    return;
  }
  if (phase == AttackPhase::Aim) {
    SendSound(Ctx(), Sounds::kTurn);
    // The error is measured before the turn, so the frame that lands on the angle still counts as
    // aiming and the next one fires.
    const float error = std::fabs(WrapAngle(aimAngle - targetAngle));
    Rotate(dt);
    if (error < kAimed) phase = AttackPhase::Fire;
  }
  if (phase == AttackPhase::Fire) {
    // The name check starts the animation once; without it every frame in this phase would restart
    // it, and it would never complete.
    if (currentAnimation != "attack") PlayAnimation("attack");
  } else if (phase == AttackPhase::Return) {
    const float error = std::fabs(WrapAngle(aimAngle - targetAngle));
    Rotate(dt);
    if (error < kAimed) {
      SetFinished();
      GetOwner()->PushBack(std::make_unique<CooldownAction>(GetOwner(), &Ctx()));
    } else if (currentAnimation != "idle") {
      PlayAnimation("idle");
    }
  }
}

void AttackAction::HandleTimelineEvent(const SpineTimelineEvent& event) {
  if (IsFinished()) return;
  if (event.type == spine::EventType::kComplete) {
    const spine::Animation* animation = event.entry != nullptr ? event.entry->animation : nullptr;
    // Other animations complete as well, so only the end of "attack" may start the way back.
    if (animation == nullptr || animation->name != "attack") return;
    phase = AttackPhase::Return;
    // The difference has to be taken before targetAngle is overwritten. In the other order it
    // would be 0, Rotate would take no step, and the action would stay in Return.
    turnDelta = WrapAngle(kRestAngle - targetAngle);
    targetAngle = kRestAngle;
    return;
  }
  if (event.type != spine::EventType::kEvent || event.event == nullptr ||
      event.event->data == nullptr)
    return;
  const std::string& name = event.event->data->name;
  if (name == "attack_start") Ctx().Send(GameActionEvent(kTriggerPull));
  if (name == "attack_end") Ctx().Send(GameActionEvent(kTriggerRelease));
}

CooldownAction::CooldownAction(List* list, ContextData* context)
    : DefaultEnemyAction(list, context, "CooldownAction", 1, 1) {
  // The time advances only through this action's own Update, which feeds the timer.
  timer.AddCallback(EventAction::OnceSimple(kDuration, [this] { SetFinished(); }));
  SendLoopedAnimation(*context, "idle");
}

}  // namespace vantorq::enemy::odin
