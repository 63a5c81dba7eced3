#pragma once
// Scenery that moves against the camera so that it seems nearer or farther
// than the play plane. ParallaxLayerComponent lays a row of objects side by
// side under a layer transform of its own and moves that transform by a
// share of the camera's distance from its object; ParallaxObjectComponent
// moves its own object by a share of the camera's distance from where the
// object started. Both place in the late update pass, by whole pixels unless
// told otherwise. A factor of 0 keeps the scenery in the world, 1 keeps it
// fixed on the screen.

#include <vector>

#include <glm/vec2.hpp>

#include "game/gameobject/component.h"
#include "game/gameobject/safegameobjectptr.h"

namespace vantorq {

namespace rendering {
class Transform;
}

class ParallaxLayerComponent : public GameComponent<ParallaxLayerComponent> {
 public:
  explicit ParallaxLayerComponent(const ComponentCreationData& data);
  // Removes the layer's objects that still exist.
  ~ParallaxLayerComponent() override;

  void LateUpdate(float dt) override;
  void Place();

  rendering::Transform* layerTransform = nullptr;  // owned by the object's transform
  // The objects it made; an entry reads as null once its object is gone.
  std::vector<SafeGameObjectPtr> layerObjects;
  glm::vec2 factor{0.0f, 0.0f};
  bool useCameraYOriginAsBase = false;
};

class ParallaxObjectComponent : public GameComponent<ParallaxObjectComponent> {
 public:
  explicit ParallaxObjectComponent(const ComponentCreationData& data);

  void LateUpdate(float dt) override;

  glm::vec2 base{0.0f, 0.0f};  // world pixels: where the object started, plus the offset
  glm::vec2 factor{0.0f, 0.0f};
  glm::vec2 offset{0.0f, 0.0f};
  bool useCameraYOriginAsBase = false;
  bool useFloatPosition = false;
};

}  // namespace vantorq
