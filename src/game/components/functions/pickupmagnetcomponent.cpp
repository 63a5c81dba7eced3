/*
 * A repeating timer looks for the player, and the per-frame update steers the physics body toward
 * it once it is caught. CheckForTarget fills the target reference and changes the body's gravity
 * and collision filters; Update then reads that reference and sets a fresh velocity, with SpeedAt
 * supplying the magnitude. The PhysicsBodyComponent must exist before this component is built,
 * because the body pointer is copied in the constructor.
 */
#include "game/components/functions/pickupmagnetcomponent.h"

#include <box2d/box2d.h>

#include <cmath>

#include "game/components/misc/objecthovercomponent.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/globalobjectregistry.h"
#include "game/gameobject/requirecomponent.h"
#include "game/mechanics/fightsystem/globalmodifiers.h"
#include "graphics/scenegraph/transform.h"
#include "physics/collisionlayers.h"

namespace vantorq {

PickupMagnetComponent::PickupMagnetComponent(const ComponentCreationData& data)
    : GameComponent<PickupMagnetComponent>(data),
      bodyComponent(RequireComponent<PhysicsBodyComponent>(
          gameObject, "vantorq::PickupMagnetComponent::PickupMagnetComponent",
          "PhysicsBodyComponent")),
      body(bodyComponent->body) {
  magneticDistance = PropertyGet::as<float>(data, "magneticDistance");
  startSpeed = PropertyGet::as<float>(data, "startSpeed");
  maxSpeed = PropertyGet::as<float>(data, "maxSpeed");
  maxSpeedReachTime = PropertyGet::as<float>(data, "maxSpeedReachTime");
  activationDelay = PropertyGet::as<float>(data, "activationDelay");
  targetOffset = PropertyGet::as<glm::vec2>(data, "targetOffset");
  scaleDistanceWithProgress = PropertyGet::as<bool>(data, "scaleDistanceWithProgress");

  radius = magneticDistance;
  // The progress bonus is read once here, so an upgrade bought later does not widen the radius of
  // a pickup that already exists.
  if (scaleDistanceWithProgress) {
    radius += statsystem::GlobalModifiers::progressUpgradeStats.Get().magnetRadius;
  }
  if (activationDelay != 0.0f) {  // a NaN counts as a delay
    timer.AddCallback(EventAction::OnceSimple(activationDelay, [this] { active = true; }));
  } else {
    active = true;
  }
  timer.AddCallback(EventAction::RepeatSimple(kCheckInterval, [this] { CheckForTarget(); }));
}

void PickupMagnetComponent::CheckForTarget() {
  // A live target ends the search. Once the watched player is gone the reference is empty and the
  // search resumes, with hovering switched back on first.
  if (!active || target) return;
  if (hoverOff) {
    gameObject->PostEvent(EnableObjectGroundHoverEvent(true));
    hoverOff = false;
  }
  GameObject* player = GlobalObjectRegistry::Get().player.Get();
  if (player == nullptr) return;
  const glm::vec2 d =
      player->GetTransform()->GetWorldPosition() - gameObject->GetTransform()->GetWorldPosition();
  // Squared lengths avoid a root, and the comparison is strict: with a radius of 50, an offset of
  // (30, 40) gives 2500 against 2500 and is not caught. Negating the test also turns away a NaN
  // distance.
  if (!(radius * radius > d.x * d.x + d.y * d.y)) return;
  target.Watch(player);
  if (body == nullptr) return;
  body->SetGravityScale(0.0f);
  gameObject->PostEvent(EnableObjectGroundHoverEvent(false));
  hoverOff = true;
  const auto wall = static_cast<std::uint16_t>(CollisionLayers::Wall);
  for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
    // The filter is copied, loses only its wall bit, and goes back through SetFilterData, which
    // makes Box2D re-evaluate contacts that already exist.
    b2Filter filter = fixture->GetFilterData();
    filter.maskBits = static_cast<std::uint16_t>(filter.maskBits & ~wall);
    fixture->SetFilterData(filter);
  }
}

float PickupMagnetComponent::SpeedAt(float attraction) const {
  // Testing this first keeps a reach time of zero away from the division. With speeds from 100 to
  // 500 over 2 seconds, 0.5 seconds gives 100 + 400 * 0.5 / 2 = 200.
  if (attraction >= maxSpeedReachTime) return maxSpeed;
  if (attraction <= 0.0f) return startSpeed;
  return startSpeed + (maxSpeed - startSpeed) * attraction / maxSpeedReachTime;
}

void PickupMagnetComponent::Update(float dt) {
  // The timer runs first, so a player caught in this call is already pursued in the same call.
  timer.Update(dt);
  GameObject* to = target.Get();
  if (to == nullptr || !active || body == nullptr) return;
  attractionTime += dt;
  const glm::vec2 aim = to->GetTransform()->GetWorldPosition() + targetOffset;
  const glm::vec2 d = aim - gameObject->GetTransform()->GetWorldPosition();
  const float length = std::sqrt(d.x * d.x + d.y * d.y);
  // On the aim point there is no direction: the pickup holds still rather
  // than handing the body a NaN velocity.
  const glm::vec2 direction = length > 0.0f && std::isfinite(length) ? d / length : glm::vec2(0.0f);
  const glm::vec2 velocity = direction * SpeedAt(attractionTime);
  if (body->GetType() == b2_staticBody) return;
  if (velocity.x != 0.0f || velocity.y != 0.0f) body->SetAwake(true);
  body->SetLinearVelocity(b2Vec2(velocity.x, velocity.y));
}

}  // namespace vantorq
