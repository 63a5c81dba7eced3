/*
 * Each update casts a ray straight down against walls and destroyable objects and turns the hit
 * into a distance in metres. Once the body has been below its hover height without rising it
 * counts as engaged, and from then on updates that find ground push it with the spring force and
 * brake its sideways speed. The enable event suspends the updates but leaves the engaged state as
 * it is.
 */
#include "game/components/misc/objecthovercomponent.h"

#include <box2d/box2d.h>

#include <algorithm>

#include "coreinterface/coreinterface.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/requirecomponent.h"
#include "graphics/scenegraph/transform.h"
#include "physics/physicsworld.h"

namespace vantorq {

ObjectHoverComponent::ObjectHoverComponent(const ComponentCreationData& data)
    : GameComponent<ObjectHoverComponent>(data),
      query(data.core->GetPhysicsWorld(), {FixtureID::WALL, FixtureID::DESTROYABLE_OBJECT},
            physics::RaycastMode::ClosestHit),
      bodyComponent(RequireComponent<PhysicsBodyComponent>(
          gameObject, "vantorq::ObjectHoverComponent::ObjectHoverComponent",
          "PhysicsBodyComponent")),
      body(bodyComponent->body) {
  hoverHeight = PropertyGet::as<float>(data, "hoverHeight");
  springForce = PropertyGet::as<float>(data, "springForce");
  extrapolateTime = PropertyGet::as<float>(data, "extrapolateTime");
  slideStopSpeed = PropertyGet::as<float>(data, "slideStopSpeed");
  disableGravity = PropertyGet::as<bool>(data, "disableGravity");
  connections.push_back(
      gameObject->GetEventQueue().Connect(this, &ObjectHoverComponent::OnEnableGroundHover));
}

void ObjectHoverComponent::OnEnableGroundHover(const EnableObjectGroundHoverEvent& event) {
  enabled = event.enable;
}

void ObjectHoverComponent::Update(float dt) {
  if (!enabled || body == nullptr) return;
  query.hits.clear();
  const glm::vec2 from = gameObject->GetTransform()->GetWorldPosition();
  // The ray is at least 2000 pixels long even for a small hover height, so an engaged body thrown
  // far up still finds the ground.
  const float length = hoverHeight > kMinRayLength ? hoverHeight : kMinRayLength;
  query.Cast(from, {from.x, from.y - length});
  if (query.hits.empty()) return;
  // The fraction is the hit's share of the ray: 0.1 of 2000 pixels is 200 pixels, converted here
  // to Box2D's metres.
  const float distance = length / physics::kPixelsPerMetre * query.hits.front().fraction;
  const float height = hoverHeight / physics::kPixelsPerMetre;
  b2Vec2 velocity = body->GetLinearVelocity();
  if (height > distance && velocity.y <= 0.0f) {
    if (disableGravity) body->SetGravityScale(0.0f);
    engaged = true;
  }
  if (!engaged) return;
  // The spring works on the height expected after extrapolateTime, which damps the motion: height
  // 2, distance 1.5, speed -1 and time 0.1 give 2 - 1.4 = 0.6. Above the hover height the result
  // is negative and pulls down. The mass factor gives light and heavy bodies the same
  // acceleration.
  const float force =
      (height - (velocity.y * extrapolateTime + distance)) * (body->GetMass() * springForce);
  if (body->GetType() == b2_dynamicBody) {
    // Box2D ignores a force on a sleeping body when the wake argument is false.
    if (!body->IsAwake()) body->SetAwake(true);
    body->ApplyForceToCenter(b2Vec2(0.0f, force), false);
  }
  const float brake = slideStopSpeed * dt;
  // The brake stops at 0 instead of reversing the slide: speed 0.1 with brake 0.25 becomes 0, not
  // -0.15.
  velocity.x = velocity.x > 0.0f ? velocity.x - std::min(velocity.x, brake)
                                 : velocity.x + std::min(-velocity.x, brake);
  if (body->GetType() != b2_staticBody) {
    if (velocity.x * velocity.x + velocity.y * velocity.y > 0.0f) body->SetAwake(true);
    body->SetLinearVelocity(velocity);
  }
}

}  // namespace vantorq
