#pragma once
// The full-screen background image behind the level: one frame of a texture
// atlas over the whole target, whatever the camera does. A BgTransitionEvent
// fades another frame in over it; once the newer image is fully opaque the
// older ones are freed. Only one exists at a time.

#include <string>
#include <vector>

#include "game/events/sceneryevents.h"
#include "game/gameobject/component.h"

namespace vantorq {

namespace rendering {
class DefaultVerticeRenderer;
}

class BgImageComponent : public GameComponent<BgImageComponent> {
 public:
  explicit BgImageComponent(const ComponentCreationData& data);
  ~BgImageComponent() override;

  void Update(float dt) override;
  void OnTransition(const BgTransitionEvent& event);
  // Throws the atlas lookup's errors (see LookUpAtlasFrame).
  void AddNewLayer(const std::string& resourceId, const std::string& imageId, float fadeDuration);

  // Whether one exists now.
  static bool Exists();

  struct Layer {
    rendering::DefaultVerticeRenderer* node = nullptr;  // owned by the object's node
    float fadeDuration = 0.0f;
    float startTime = 0.0f;
  };
  std::vector<Layer> layers;  // oldest first; a newer one is drawn over the older
  float time = 0.0f;          // the sum of the update steps

 private:
  eventsystem::ScopedConnection transition_;
};

}  // namespace vantorq
