/*
 * Both event handlers end in Add_, which centres the text, hands a drawable copy to textNode and
 * stores a FloatingText that remembers the copy's id. Update works from the stored entry: it
 * computes position and opacity from the elapsed time and writes them to the copy found under that
 * id. Entry and copy are removed together once the time is over.
 */
#include "game/components/system/damagenumbersrendercomponent.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/log/log.h"
#include "coreinterface/coreinterface.h"
#include "game/gameobject/gameobject.h"
#include "graphics/scenegraph/nodes/freetypefontrenderer.h"
#include "graphics/systems/freetypefont/freetypefont.h"
#include "resources/core/resourcelist.h"

namespace vantorq {

namespace {
// Whole pixels, toward zero.
glm::ivec2 Truncated(glm::vec2 position) {
  // 10.7 becomes 10 and -10.7 becomes -10.
  return {static_cast<std::int32_t>(std::trunc(position.x)),
          static_cast<std::int32_t>(std::trunc(position.y))};
}
}  // namespace

DamageNumbersRenderComponent::DamageNumbersRenderComponent(const ComponentCreationData& data)
    : GameComponent<DamageNumbersRenderComponent>(data),
      font(&data.core->GetResourceLists().Get<rendering::FreetypeFont>().GetId(kFontId)) {
  textNode = gameObject->GetObjectNode()->AddChild<rendering::FreetypeFontRenderer>(
      gameObject->GetDrawLayer(), font,
      rendering::RenderText("0123456789", 24, rendering::FreetypeRenderMode::Normal));
  connections.push_back(
      eventsystem::GlobalEventQueue::Connect(this, &DamageNumbersRenderComponent::OnAddNumber));
  connections.push_back(
      eventsystem::GlobalEventQueue::Connect(this, &DamageNumbersRenderComponent::OnAddText));
}

DamageNumbersRenderComponent::~DamageNumbersRenderComponent() = default;

void DamageNumbersRenderComponent::OnAddNumber(const AddDamageOverlayNumber& event) {
  // Colour channels go from 0-255 to 0-1, so 255 becomes 1. The travel is purely vertical.
  Add_(std::to_string(event.damage), event.position, {0.0f, kNumberRise},
       glm::vec4(event.color) / 255.0f, event.fontSize, event.duration);
}

void DamageNumbersRenderComponent::OnAddText(const AddDamageOverlayText& event) {
  Add_(event.text, event.position, event.travel, event.color / 255.0f, event.fontSize,
       event.duration);
}

void DamageNumbersRenderComponent::Add_(std::string text, glm::vec2 position, glm::vec2 travel,
                                        glm::vec4 color, std::uint16_t fontSize, float duration) {
  // A text without a lifetime would divide by zero on its first frame.
  if (!(duration > 0.0f) || !std::isfinite(duration)) {
    // The negated comparison also catches NaN, and the finite check catches infinity, with which a
    // text would never expire.
    VANTORQ_LOG_WARN("overlay text '" << text << "' refused, invalid duration " << duration);
    return;
  }
  FloatingText floating;
  floating.renderText =
      rendering::RenderText(std::move(text), fontSize, rendering::FreetypeRenderMode::Mono);
  const std::int32_t width = font->MeasureString(floating.renderText).w;
  // Centres the text on the requested x: a width of 41 at x 100 starts at 79.5 and is drawn at 79.
  // The fraction is kept in start, so rounding does not build up while the text moves.
  floating.start = {position.x - 0.5f * static_cast<float>(width), position.y};
  floating.travel = travel;
  floating.duration = duration;
  floating.color = color;
  floating.fontSize = fontSize;
  rendering::FreetypeText drawn{floating.renderText, Truncated(floating.start), color, {}};
  floating.textId = textNode->AddText(std::move(drawn));
  texts.push_back(std::move(floating));
}

void DamageNumbersRenderComponent::Update(float dt) {
  for (std::size_t i = 0; i < texts.size();) {
    FloatingText& text = texts[i];
    // Time is added after drawing, so the first call shows the text at its start. With a duration
    // of 1 and steps of 0.5 it is drawn at 0, 0.5 and 1, and the fourth call removes it.
    if (text.elapsed > text.duration) {
      // The node's copy goes first, because text refers into the vector and its id is gone after
      // the next line.
      textNode->texts.erase(text.textId);
      texts.erase(texts.begin() + static_cast<std::ptrdiff_t>(i));
      // The next entry has moved into index i, so i must not advance.
      continue;
    }
    const float t = text.elapsed / text.duration;
    // With 0.1 s left the factor is 0.5; from 0.2 s upward it is clamped to 1.
    const float fade = std::clamp(kFadeRate * (text.duration - text.elapsed), 0.0f, 1.0f);
    const auto found = textNode->texts.find(text.textId);
    // A text that is no longer in the node is not drawn, but it still ages and leaves the list in
    // time.
    if (found != textNode->texts.end()) {
      rendering::FreetypeText& drawn = found->second;
      drawn.color = {text.color.r, text.color.g, text.color.b, text.color.a * fade};
      drawn.position = Truncated(text.start + text.travel * t);
      const rendering::RenderText& want = text.renderText;
      // Vertices are rebuilt only if the content, size or mode differs; moving and fading alone do
      // not get here.
      if (drawn.renderText.text != want.text || drawn.renderText.size != want.size ||
          drawn.renderText.renderMode != want.renderMode) {
        drawn.renderText = want;
        textNode->BuildTextVertices(drawn);
      }
    }
    text.elapsed += dt;
    ++i;
  }
}

}  // namespace vantorq
