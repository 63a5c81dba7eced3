#pragma once
// A shadow image on the floor below its object: each frame a ray 200 px
// straight down finds the nearest wall or destroyable object; the shadow lies
// there, level whatever the object's turn, shrinking and fading as the object
// rises, and is hidden when nothing is within reach. Main thread only.

#include <memory>

#include "game/gameobject/component.h"

namespace vantorq {

namespace physics {
class RaycastQuery;
}
namespace rendering {
class DefaultVerticeRenderer;
class Transform;
}  // namespace rendering

class ShadowComponent : public GameComponent<ShadowComponent> {
 public:
  static constexpr float kRayLength = 200.0f;  // pixels

  // Throws for an unknown atlas id; an unknown image draws nothing.
  explicit ShadowComponent(const ComponentCreationData& data);
  ~ShadowComponent() override;

  void Update(float dt) override;

  rendering::DefaultVerticeRenderer* GetNode() const { return node; }
  rendering::Transform* GetShadowTransform() const { return shadowTransform; }

 private:
  std::unique_ptr<physics::RaycastQuery> query;
  rendering::Transform* shadowTransform = nullptr;    // a child of the object's transform
  rendering::DefaultVerticeRenderer* node = nullptr;  // owned by the object's node
};

}  // namespace vantorq
