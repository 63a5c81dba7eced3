#pragma once
// A band of drifting scenery (clouds, fog, dust) behind the action. At
// creation it fills the band, as wide as the camera's view on either side of
// the layer's origin, with objects of randomly chosen types, heights, sizes,
// speeds and transparencies; the number follows the band's area and the
// density (objects per 1,000,000 square pixels). Every update the layer moves
// with the camera by the parallax scaling, each object drifts left at its own
// speed (bigger ones faster) and re-enters at the right, drawn anew, once it
// has left the band. The objects end with the component.

#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "game/gameobject/component.h"
#include "game/gameobject/safegameobjectptr.h"
#include "game/valueparsing/grammars.h"

namespace vantorq {

namespace rendering {
class Transform;
}

class CloudComponent : public GameComponent<CloudComponent> {
 public:
  // Throws RuntimeError for a density outside 1 to 1,000,000 or an empty type list.
  explicit CloudComponent(const ComponentCreationData& data);
  ~CloudComponent() override;

  void Update(float dt) override;

  struct Cloud {
    SafeGameObjectPtr object;
    float x = 0.0f;  // layer pixels, kept exact; shown truncated
    float y = 0.0f;
    float scale = 1.0f;
    float speed = 0.0f;  // pixels per second, already times the scale
    float alpha = 1.0f;
  };

  std::vector<GameObjectName> entityIds;
  glm::vec2 scaleRange{1.0f, 1.0f};
  glm::vec2 speedRange{0.0f, 0.0f};
  glm::vec2 heightRange{0.0f, 0.0f};
  glm::vec2 alphaRange{1.0f, 1.0f};
  glm::vec2 parallaxScaling{0.0f, 0.0f};
  std::int32_t density = 1;
  float halfWidth = 0.0f;  // the band runs from -halfWidth to +halfWidth
  std::unique_ptr<rendering::Transform> layerTransform;
  std::vector<Cloud> clouds;

 private:
  // Fresh height, scale, speed and alpha.
  void Draw_(Cloud& cloud);
};

}  // namespace vantorq
