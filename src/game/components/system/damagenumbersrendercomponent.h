#pragma once
// Draws the short-lived numbers and words that float up where something
// happened: damage dealt, pickups, warnings. Anyone queues
// AddDamageOverlayNumber or AddDamageOverlayText on the global queue; each
// request becomes one text that moves along a straight line over its lifetime,
// fades out during its last 0.2 s and disappears.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "game/events/feedbackevents.h"
#include "game/gameobject/component.h"
#include "graphics/systems/freetypefont/rendertext.h"

namespace vantorq {

namespace rendering {
class FreetypeFont;
class FreetypeFontRenderer;
}  // namespace rendering

class DamageNumbersRenderComponent : public GameComponent<DamageNumbersRenderComponent> {
 public:
  // The font every text is drawn in.
  static constexpr const char* kFontId = "font.vector.damagenumbers";
  // A number rises this far over its lifetime, pixels.
  static constexpr float kNumberRise = 100.0f;
  // Texts fade out over their last 1 / kFadeRate seconds.
  static constexpr float kFadeRate = 5.0f;

  struct FloatingText {
    glm::vec2 start{0.0f, 0.0f};  // pixels; x already moved left by half the width
    glm::vec2 travel{0.0f, 0.0f};
    float elapsed = 0.0f;
    float duration = 0.0f;
    std::uint64_t textId = 0;
    glm::vec4 color{1.0f};  // 0 to 1
    std::uint16_t fontSize = 0;
    rendering::RenderText renderText{"", 0, rendering::FreetypeRenderMode::Mono};
  };

  // Throws RuntimeError when the font is not loaded.
  explicit DamageNumbersRenderComponent(const ComponentCreationData& data);
  ~DamageNumbersRenderComponent() override;

  void Update(float dt) override;
  void OnAddNumber(const AddDamageOverlayNumber& event);
  void OnAddText(const AddDamageOverlayText& event);

  rendering::FreetypeFont* font;
  rendering::FreetypeFontRenderer* textNode = nullptr;  // owned by the object's node
  std::vector<FloatingText> texts;                      // oldest first

 private:
  void Add_(std::string text, glm::vec2 position, glm::vec2 travel, glm::vec4 color,
            std::uint16_t fontSize, float duration);
};

}  // namespace vantorq
