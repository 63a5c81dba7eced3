#pragma once
// One frame of a texture atlas drawn for its object: a sign, a prop or a
// backdrop in the world (moving, turning and scaling with the object), on the
// screen, or over the whole target (NDC). The colour and alpha are 0 to 255.

#include <string>

#include "game/gameobject/component.h"
#include "graphics/util/textureatlas/textureatlas.h"

namespace vantorq {

namespace rendering {
class DefaultVerticeRenderer;
}

// A frame of an atlas of the core's resource lists and the texture it lies on.
struct AtlasFrameRef {
  rendering::TextureAtlasFrame frame;
  const glow::Texture* texture = nullptr;
};
// Throws the list's RuntimeError for an unknown atlas, and RuntimeError
// "invalid atlas entry '<image>' for atlas '<atlas>'" for an unknown frame or
// a frame without a texture.
AtlasFrameRef LookUpAtlasFrame(CoreInterface* core, const std::string& resourceId,
                               const std::string& imageId);
// The same for pictures that may name no frame: an unknown frame gives the
// all-zero frame (nothing drawn) on the texture of the atlas's first page.
AtlasFrameRef LookUpAtlasFrameOrEmpty(CoreInterface* core, const std::string& resourceId,
                                      const std::string& imageId);

class AtlasImageComponent : public GameComponent<AtlasImageComponent> {
 public:
  explicit AtlasImageComponent(const ComponentCreationData& data);
  // Takes the image out of the scene at once.
  ~AtlasImageComponent() override;

  rendering::DefaultVerticeRenderer* node = nullptr;  // owned by the object's node
};

}  // namespace vantorq
