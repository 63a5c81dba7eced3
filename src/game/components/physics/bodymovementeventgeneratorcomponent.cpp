/*
 * Compares the body's velocity with a threshold each frame and posts an event only when one of
 * five states changes. The flags remember what was last announced, so a lasting movement sends one
 * enter and later one leave. Up or down can hold together with left or right, as for a velocity of
 * (1, 1).
 */
#include "game/components/physics/bodymovementeventgeneratorcomponent.h"

#include <cmath>

#include "game/components/physics/physicsbodycomponent.h"
#include "game/gameobject/requirecomponent.h"

namespace vantorq {

BodyMovementEventGeneratorComponent::BodyMovementEventGeneratorComponent(
    const ComponentCreationData& data)
    : GameComponent<BodyMovementEventGeneratorComponent>(data),
      body(RequireComponent<PhysicsBodyComponent>(
               gameObject,
               "vantorq::BodyMovementEventGeneratorComponent::BodyMovementEventGeneratorComponent",
               "PhysicsBodyComponent")
               ->body) {}

void BodyMovementEventGeneratorComponent::Update(float) {
  const b2Vec2 v = body->GetLinearVelocity();
  // Velocity and threshold are read once, so all five tests judge the same values even if an event
  // handler changes them.
  const float t = threshold;
  auto step = [this](bool condition, bool& flag, BodyMovementState state) {
    if (condition && !flag) {
      // The flag changes before the event is posted, so a handler that reads it sees the new
      // state.
      flag = true;
      EnterBodyMovementState event;
      event.state = state;
      gameObject->PostEvent(event);
    } else if (!condition && flag) {
      flag = false;
      LeaveBodyMovementState event;
      event.state = state;
      gameObject->PostEvent(event);
    }
  };
  step(v.y > t, movingUp, BodyMovementState::MovingUp);
  step(v.y < -t, movingDown, BodyMovementState::MovingDown);
  step(v.x < -t, movingLeft, BodyMovementState::MovingLeft);
  step(v.x > t, movingRight, BodyMovementState::MovingRight);
  // Strict on both sides: a speed of exactly the threshold is neither movement nor rest. atRest
  // starts true, so an object that begins at rest posts no enter event for it.
  step(std::fabs(v.x) < t && std::fabs(v.y) < t, atRest, BodyMovementState::AtRest);
}

}  // namespace vantorq
