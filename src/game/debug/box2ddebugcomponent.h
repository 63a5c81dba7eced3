#pragma once
// Draws the physics world over the scene while the world's debug-draw flag is
// set: fixtures, joints, broad-phase pairs and centres of mass as Box2D
// reports them, collected once a frame by the overlay node. Main thread only.

#include "game/gameobject/component.h"

namespace vantorq {

namespace rendering {
class Box2dDebugRenderer;
}

class Box2DDebugComponent : public GameComponent<Box2DDebugComponent> {
 public:
  explicit Box2DDebugComponent(const ComponentCreationData& data);
  // Leaves the world without a debug draw and with the flag cleared.
  ~Box2DDebugComponent() override;

  void LateUpdate(float dt) override;

  rendering::Box2dDebugRenderer* renderer = nullptr;  // owned by the object's node
};

}  // namespace vantorq
