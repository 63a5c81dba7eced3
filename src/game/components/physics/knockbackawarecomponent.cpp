/*
 * Shifts a body directly when a knockback event arrives, instead of giving it a velocity. The
 * event's vector is scaled per axis, refused while the timeout runs, cut sideways at the nearest
 * wall and then added to the body's position. Update only advances the timer that the handler
 * compares with the timeout.
 */
#include "game/components/physics/knockbackawarecomponent.h"

#include <box2d/box2d.h>

#include <cmath>

#include "coreinterface/coreinterface.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/requirecomponent.h"
#include "physics/physicsqueries.h"
#include "physics/physicsworld.h"

namespace vantorq {

KnockbackAwareComponent::KnockbackAwareComponent(const ComponentCreationData& data)
    : GameComponent<KnockbackAwareComponent>(data),
      bodyComponent(RequireComponent<PhysicsBodyComponent>(
          gameObject, "vantorq::KnockbackAwareComponent::KnockbackAwareComponent",
          "PhysicsBodyComponent")),
      body(bodyComponent->body) {
  knockbackMultiplier = PropertyGet::as<glm::vec2>(data, "knockbackMultiplier");
  timeout = PropertyGet::as<float>(data, "timeout");
  connections.push_back(
      gameObject->GetEventQueue().Connect(this, &KnockbackAwareComponent::OnKnockback));
}

// The timer starts at 0, so with a timeout of 2 knockbacks are also refused during the first two
// seconds.
void KnockbackAwareComponent::Update(float dt) { timeSinceKnockback += dt; }

void KnockbackAwareComponent::OnKnockback(const ApplyKnockbackEvent& event) {
  glm::vec2 d{event.knockback.x * knockbackMultiplier.x, event.knockback.y * knockbackMultiplier.y};
  // A vector of almost no length returns before the timer is reset, so it doesn't use up the
  // timeout.
  if (std::hypot(d.x, d.y) <= 0.0001f || timeout > timeSinceKnockback) return;
  timeSinceKnockback = 0.0f;
  // A body without actor or npc fixtures has no bounds: nothing limits it.
  const AABB box = physics::GetBodyBounds(body);
  const physics::WallDistances walls = physics::QueryWallDistances(core->GetPhysicsWorld(), box);
  // Entry 0 limits movement to the left and entry 2 to the right, in pixels like d: with d.x = -50
  // and a wall 30 away, the body moves by -30. The vertical part isn't limited.
  if (d.x < 0.0f) {
    if (-d.x > walls[0].distance) d.x = -walls[0].distance;
  } else if (d.x > walls[2].distance) {
    d.x = walls[2].distance;
  }
  const b2Vec2 position = body->GetPosition();
  // Sets the position outright; velocity and angle stay as they were.
  body->SetTransform(
      position + b2Vec2(d.x / physics::kPixelsPerMetre, d.y / physics::kPixelsPerMetre),
      body->GetAngle());
}

}  // namespace vantorq
