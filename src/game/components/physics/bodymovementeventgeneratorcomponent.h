#pragma once
// Announces when its object's body starts or stops moving up, down, left or
// right, or comes to rest (EnterBodyMovementState, LeaveBodyMovementState,
// posted at once on the object's queue).

#include <box2d/b2_body.h>

#include "game/events/physicsevents.h"
#include "game/gameobject/component.h"

namespace vantorq {

class BodyMovementEventGeneratorComponent
    : public GameComponent<BodyMovementEventGeneratorComponent> {
 public:
  explicit BodyMovementEventGeneratorComponent(const ComponentCreationData& data);
  void Update(float dt) override;

  float threshold = 0.001f;  // metres per second
  bool movingUp = false;
  bool movingDown = false;
  bool movingLeft = false;
  bool movingRight = false;
  bool atRest = true;
  b2Body* body;
};

}  // namespace vantorq
