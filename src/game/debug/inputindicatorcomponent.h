#pragma once
// Shows which of the keys W, A, S, D and which of the three main mouse
// buttons are held, as seven small squares in screen pixels that turn green
// while pressed; drawn only while the key-indicator flag is set. Needs a
// UserInputComponent before it on its object. Main thread only.

#include <cstdint>
#include <map>

#include <glm/gtc/type_precision.hpp>

#include "game/events/userinputevents.h"
#include "game/gameobject/component.h"

namespace vantorq {

namespace rendering {
class DefaultVerticeRenderer;
}

class InputIndicatorComponent : public GameComponent<InputIndicatorComponent> {
 public:
  static inline const glm::u8vec4 kPressed{50, 205, 50, 255};
  static inline const glm::u8vec4 kReleased{128, 128, 128, 255};

  explicit InputIndicatorComponent(const ComponentCreationData& data);
  ~InputIndicatorComponent() override;

  void Update(float dt) override;
  void OnRawKey(const RawKeyInput& event);
  void OnRawMouse(const RawMouseInput& event);
  // A code never seen counts as released.
  glm::u8vec4 GetIndicatorColor(std::uint32_t code);

  std::map<std::uint32_t, bool> pressed;              // keys and buttons share the codes
  rendering::DefaultVerticeRenderer* node = nullptr;  // owned by the object's node
};

}  // namespace vantorq
