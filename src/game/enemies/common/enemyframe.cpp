/*
 * Steers an enemy after its watched target and posts the matching animations, facing, sounds and
 * effects on the enemy's own queue. ChaseTarget measures the way to the target and hands it to
 * ChaseStep, which sets the body's speed and may call Jump; JumpOffLedgeTowardsTarget reaches Jump
 * from a sensor event instead. Both paths spend from one JumpStore, so a jump off a ledge leaves
 * one less for a wall. FillObjectPart has to run first, and a chase also needs wallSensor, which
 * is set elsewhere.
 */
#include "game/enemies/common/enemyframe.h"

#include "game/events/physicsevents.h"

#include <cmath>

#include "coreinterface/coreinterface.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/components/physics/wallsensoreventcomponent.h"
#include "game/events/feedbackevents.h"
#include "game/events/soundevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/requirecomponent.h"
#include "game/mechanics/actor/velocityhelpers.h"
#include "graphics/scenegraph/transform.h"

namespace vantorq::enemy {

namespace {
constexpr float kDeadZone = 0.0001f;
// A wall jump needs the target further away than this (pixels).
constexpr float kWallJumpDistance = 128.0f;
}  // namespace

ObjectDirection SignWithDeadZone(float x) {
  // Both comparisons are false for NaN, which is why it ends as Right; -0.00005 gives Neutral and
  // -0.5 gives Left.
  if (std::fabs(x) < kDeadZone) return ObjectDirection::Neutral;
  return x < 0.0f ? ObjectDirection::Left : ObjectDirection::Right;
}

glm::vec2 WorldPosition(GameObject* object) {
  // A null object or one without a transform yields (0, 0), which a caller cannot tell from an
  // object standing at the origin.
  rendering::Transform* transform = object != nullptr ? object->GetTransform() : nullptr;
  return transform != nullptr ? transform->GetWorldPosition() : glm::vec2{0.0f, 0.0f};
}

void FillObjectPart(const ComponentCreationData& data, const char* requester,
                    BaseContext& context) {
  auto* body =
      RequireComponent<PhysicsBodyComponent>(data.gameObject, requester, "PhysicsBodyComponent");
  context.core = data.core;
  context.gameObject = data.gameObject;
  context.body = body->GetBody();
  context.eventQueue = &data.gameObject->GetEventQueue();
  context.gameObjectList = &data.core->GetGameObjectList();
}

glm::vec2 GetDirectionToTarget(const BaseContext& context) {
  GameObject* target = context.target.Get();
  if (target == nullptr) return {0.0f, 0.0f};
  return WorldPosition(target) - WorldPosition(context.gameObject);
}

void SendAnimation(const BaseContext& context, const std::string& name, bool loop) {
  context.Send(SetAnimationEvent(name, loop));
}

void SendDirection(const BaseContext& context, ObjectDirection direction) {
  SetObjectDirectionEvent event;
  event.direction = direction;
  context.Send(event);
}

void SendSound(const BaseContext& context, std::uint32_t id) { context.Send(WWisePlayEvent(id)); }

void StopHorizontally(b2Body* body) {
  if (body == nullptr || body->GetType() == b2_staticBody) return;
  body->SetLinearVelocity({0.0f, body->GetLinearVelocity().y});
}

void DecelerateForStun(const BaseContext& context, float dt) {
  // The same 0.2 s ramp as on the ground in ChaseStep, even when the stun catches the enemy in the
  // air.
  physics::DecelerateHorizontally(context.body, 0.2f, context.moveSpeed, dt);
}

// The store is not checked here: both callers test for a jump left first, or the count would drop
// below zero.
void Jump(const BaseContext& context, JumpStore& store) {
  SetAnimationEvent animation("jump", false);
  animation.track = 1;
  animation.clearWhenComplete = true;
  context.Send(animation);
  context.Send(VisualFeedbackEvent(context.jumpEffect));
  physics::JumpToHeight(context.body, context.jumpPower);
  SendSound(context, Sounds::kJump);
  store.jumps -= 1;
}

void ChaseStep(const BaseContext& context, JumpStore& store, glm::vec2 toTarget, float dt) {
  const float distance = std::hypot(toTarget.x, toTarget.y);
  // On the target's very spot this is 0 / 0, NaN, which faces Right: only
  // the facing goes on, never the NaN itself.
  const float dx = toTarget.x / distance;
  // The dead zone applies to the share of the distance, not to pixels: an offset of (0.05, 1000)
  // gives 0.00005 and so Neutral, although 0.05 alone would be Right.
  const ObjectDirection facing = SignWithDeadZone(dx);
  const bool grounded = context.wallSensor->HasContact(BoxBodySensorSides::Bottom);
  const float rampTime = grounded ? 0.2f : 0.4f;

  const float vx = context.body->GetLinearVelocity().x;
  // A body at rest counts as moving the right way, or it would never start. Facing Right, a speed
  // of 0 or 2 accelerates, while -3 brakes first.
  if (std::fabs(vx) < kDeadZone || SignWithDeadZone(vx) == facing) {
    physics::AccelerateHorizontally(context.body, static_cast<int>(facing), rampTime,
                                    context.moveSpeed, dt);
  } else {
    physics::DecelerateHorizontally(context.body, rampTime, context.moveSpeed, dt);
  }

  // At most one jump comes back per step. lastRefill stands still while the store is full, so with
  // a timer of 2 s and a first jump spent at 10 s, the next step already gives it back.
  if (store.runningTime - store.lastRefill > context.jumpTimer && store.jumps < context.maxJumps) {
    store.jumps += 1;
    store.lastRefill = store.runningTime;
  }

  if (distance > kWallJumpDistance && store.jumps > 0 && grounded) {
    // A Neutral facing matches neither side, so a target straight above or below triggers no wall
    // jump.
    const bool wallOnTargetSide = (facing == ObjectDirection::Left &&
                                   context.wallSensor->HasContact(BoxBodySensorSides::Left)) ||
                                  (facing == ObjectDirection::Right &&
                                   context.wallSensor->HasContact(BoxBodySensorSides::Right));
    if (wallOnTargetSide) Jump(context, store);
  }

  // Measured anew and judged in pixels, unlike the facing above; on the target's very spot this
  // gives Neutral, not Right.
  const glm::vec2 fresh = GetDirectionToTarget(context);
  SendDirection(context, SignWithDeadZone(fresh.x));
}

bool ChaseTarget(const BaseContext& context, JumpStore& store, float dt) {
  // Added before the step, so that the refill test in it already counts this frame.
  store.runningTime += dt;
  if (!context.target) return false;
  ChaseStep(context, store, GetDirectionToTarget(context), dt);
  return true;
}

void JumpOffLedgeTowardsTarget(const BaseContext& context, JumpStore& store,
                               const SensorLeaveWall& event) {
  if (event.side != BoxBodySensorSides::Bottom || store.jumps <= 0) return;
  // Without a target the direction is (0, 0), so this test also keeps a lone enemy from jumping.
  if (GetDirectionToTarget(context).y > 0.0f) Jump(context, store);
}

}  // namespace vantorq::enemy
