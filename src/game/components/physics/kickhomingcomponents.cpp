/*
 * Pushes and steers objects through their physics bodies. The contact component filters each
 * contact by fixture, works out a kick vector and passes it to the other object's body, then may
 * create an effect. The homing component turns towards the watched player by a limited angle each
 * frame, updates its speed, and then either sets the body's velocity or, without a body, moves the
 * transform itself. Box2D works in metres and the transforms in pixels, so kKickPpm converts
 * between them.
 */
#include "game/components/physics/kickhomingcomponents.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "common/log/log.h"
#include "common/math/geometry.h"
#include "coreinterface/coreinterface.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/entityfactory/entityfactory.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/globalobjectregistry.h"
#include "graphics/scenegraph/transform.h"
#include "physics/physicsworld.h"

namespace vantorq {

namespace {
constexpr float kKickPpm = physics::kPixelsPerMetre;

// Where a body's object is, in pixels: its centre of mass when it has a body.
glm::vec2 CentreOf(GameObject* object) {
  // Either a missing component or a missing body falls through to the transform's position.
  if (auto* component = object->GetComponent<PhysicsBodyComponent>()) {
    if (const b2Body* body = component->GetBody()) {
      const b2Vec2 centre = body->GetWorldCenter();
      return glm::vec2(centre.x, centre.y) * kKickPpm;
    }
  }
  return object->GetTransform()->GetWorldPosition();
}
}  // namespace

// --- ApplyKickOnContactComponent ---------------------------------------------------

ApplyKickOnContactComponent::ApplyKickOnContactComponent(const ComponentCreationData& data)
    : GameComponent<ApplyKickOnContactComponent>(data) {
  const glm::vec2 direction = PropertyGet::as<glm::vec2>(data, "pushDirection");
  pushStrength = PropertyGet::as<float>(data, "pushStrength");
  pushAwayFromObject = PropertyGet::as<bool>(data, "pushAwayFromObject");
  affectedFixtureIds = PropertyGet::as<std::vector<FixtureID>>(data, "affectedFixtureIds");
  activateEffect = PropertyGet::as<GameObjectName>(data, "activateEffect").name;
  forceKick = PropertyGet::as<bool>(data, "forceKick");
  resetVelocity = PropertyGet::as<bool>(data, "resetVelocity");
  const float length = glm::length(direction);
  // Scaled to unit length so that pushStrength alone sets the size: (3, 4) has length 5 and
  // becomes (0.6, 0.8). A zero, infinite or NaN length leaves pushDirection at zero, which
  // OnBeginContact takes as no kick.
  if (length > 0.0f && std::isfinite(length)) {
    pushDirection = direction / length;
  } else if (!pushAwayFromObject) {
    VANTORQ_LOG_WARN("'" << gameObject->GetName()
                         << "' has a pushDirection of no length, it kicks nothing");
  }
  connections.push_back(
      gameObject->GetEventQueue().Connect(this, &ApplyKickOnContactComponent::OnBeginContact));
}

void ApplyKickOnContactComponent::OnBeginContact(const BeginContactEvent& event) {
  GameObject* other = event.otherObject.Get();
  // The other object may be gone by now, and an empty fixture list matches nothing. Leaving here
  // skips the effect as well as the kick.
  if (other == nullptr || std::find(affectedFixtureIds.begin(), affectedFixtureIds.end(),
                                    event.otherFixture) == affectedFixtureIds.end()) {
    return;
  }
  rendering::Transform* transform = gameObject->GetTransform();
  if (pushAwayFromObject) {
    // Only an object with a body can be pushed away. Its handler is called directly, while the
    // fixed direction below goes through the other object's event queue.
    auto* component = other->GetComponent<PhysicsBodyComponent>();
    if (component != nullptr && component->GetBody() != nullptr) {
      const glm::vec2 d = CentreOf(other) - transform->GetWorldPosition();
      const float length = glm::length(d);
      // A body right on the pad's origin has no "away"; it is not kicked.
      if (length > 0.0f) {
        ApplyPhysicsKickEvent kick;
        // Only the direction of d counts, not the distance: d = (30, 40) with strength 2 gives
        // (1.2, 1.6). OnApplyKick takes each component as a distance and derives a speed from it,
        // so doubling the strength doesn't double the speed.
        kick.kick = d / length * pushStrength;
        kick.resetVelocity = resetVelocity;
        kick.force = forceKick;
        component->OnApplyKick(kick);
      }
    }
  } else if (pushDirection != glm::vec2(0.0f)) {
    // A direction of no length was reported at construction: no kick.
    ApplyPhysicsKickEvent kick;
    kick.kick = pushDirection * pushStrength;
    kick.resetVelocity = resetVelocity;
    kick.force = forceKick;
    other->PostEvent(kick);
  }
  // An empty name means no effect. The effect is created on this object's draw layer.
  if (!activateEffect.empty()) {
    // At the world origin, whether a kick was made or not.
    const EntityCreationData creation(core, activateEffect, gameObject->GetDrawLayer(), 1,
                                      {0.0f, 0.0f}, 0.0f, {1.0f, 1.0f}, "", nullptr, {}, {});
    core->GetEntityFactory().CreateAndAddGameObject(creation);
  }
}

// --- HomingComponent ------------------------------------------------------------------

HomingComponent::HomingComponent(const ComponentCreationData& data)
    : GameComponent<HomingComponent>(data), body(gameObject->GetComponent<PhysicsBodyComponent>()) {
  extrapolateTarget = PropertyGet::as<bool>(data, "extrapolateTarget");
  maxAngularSpeed = PropertyGet::as<float>(data, "maxAngularSpeed");
  acceleration = PropertyGet::as<float>(data, "acceleration");
  initialSpeed = PropertyGet::as<float>(data, "initialSpeed");
  maxSpeed = PropertyGet::as<float>(data, "maxSpeed");
  const FixtureID search = PropertyGet::as<FixtureID>(data, "targetSearchFixture");
  // The first Update adds acceleration and applies the maxSpeed limit before this value moves
  // anything.
  speed = initialSpeed;
  if (search == FixtureID::ACTOR) {
    // The player is looked up once, here; Update only asks the watched pointer whether the target
    // is still there.
    target.Watch(GlobalObjectRegistry::Get().player.Get());
  } else {
    VANTORQ_LOG_WARN("only actor targeting is currently implemented");
  }
}

float HomingComponent::TurnTowards(float from, float to, float maxTurn) {
  // The signed shorter way round, so the turn never takes the long way past half a circle.
  const float diff = ShortestAngleDelta(from, to);
  if (std::abs(diff) < kSnapAngle) return to;
  const float candidate = from + std::copysign(maxTurn, diff);
  // If the remaining difference keeps its sign, the step hasn't passed the target. From 0 towards
  // 1 with maxTurn 0.4 the result is 0.4; from 0.8 the candidate 1.2 has passed it, the sign flips
  // and the result is exactly 1. Without this check the heading would swing around the target.
  if (std::signbit(ShortestAngleDelta(candidate, to)) == std::signbit(diff)) return candidate;
  return to;
}

void HomingComponent::Update(float dt) {
  rendering::Transform* transform = gameObject->GetTransform();
  const float angle = transform->GetWorldAngle();
  const glm::vec2 position = transform->GetWorldPosition();
  // Without a target the heading stays as it is and the object flies straight on.
  float heading = angle;
  if (GameObject* aimed = target.Get()) {
    const glm::vec2 t = CentreOf(aimed);
    const float desired = std::atan2(t.y - position.y, t.x - position.x);
    heading = TurnTowards(angle, desired, dt * maxAngularSpeed);
  }
  // Taken only when above 0: a speed that is no number counts as 0.
  const float raw = speed + dt * acceleration;
  const float v = raw > 0.0f ? raw : 0.0f;
  // Speed 4 with acceleration 10 and dt 0.5 gives 9, and a maxSpeed of 8 cuts that to 8. The new
  // speed is already used for this frame's movement.
  speed = maxSpeed > v ? v : maxSpeed;
  const glm::vec2 direction(std::cos(heading), std::sin(heading));
  if (body != nullptr && body->GetBody() != nullptr) {
    b2Body* b = body->GetBody();
    // Rotates the body in place and leaves the movement to the physics step, so the velocity is in
    // metres per second and isn't multiplied by dt.
    b->SetTransform(b->GetPosition(), heading);
    b->SetLinearVelocity(b2Vec2(direction.x * speed, direction.y * speed));
  } else {
    transform->SetAngle(heading);
    // No physics step moves an object without a body, so dt and the conversion to pixels are
    // applied here.
    transform->SetPosition(transform->GetPosition() + direction * speed * dt * kKickPpm);
  }
}

}  // namespace vantorq
