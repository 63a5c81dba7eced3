#pragma once
// Lets an object be knocked back: ApplyKnockbackEvent moves its body at once
// by the (multiplied) vector, sideways no farther than the nearest wall.

#include <box2d/b2_body.h>
#include <glm/vec2.hpp>

#include "game/events/physicsevents.h"
#include "game/gameobject/component.h"

namespace vantorq {

class PhysicsBodyComponent;

class KnockbackAwareComponent : public GameComponent<KnockbackAwareComponent> {
 public:
  explicit KnockbackAwareComponent(const ComponentCreationData& data);
  void Update(float dt) override;
  void OnKnockback(const ApplyKnockbackEvent& event);

  PhysicsBodyComponent* bodyComponent;
  b2Body* body;
  glm::vec2 knockbackMultiplier{1.0f, 1.0f};
  float timeout = 0.0f;
  float timeSinceKnockback = 0.0f;
};

}  // namespace vantorq
