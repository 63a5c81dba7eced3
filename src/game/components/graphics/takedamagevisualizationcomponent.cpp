#include "game/components/graphics/takedamagevisualizationcomponent.h"

#include <algorithm>
#include <cmath>

#include "common/log/log.h"
#include "game/components/graphics/atlasimagecomponent.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/entityfactory/propertyget.h"
#include "game/events/feedbackevents.h"
#include "game/events/screeneffectevents.h"
#include "game/gameobject/gameobject.h"
#include "graphics/scenegraph/scenegraph.h"
#include "graphics/scenegraph/transform.h"
#include "util/random/easyrandom.h"

namespace vantorq {

namespace {
// The theme's entries these texts use.
constexpr std::size_t kCritDamageNumber = 0;
constexpr std::size_t kHealText = 1;
constexpr std::size_t kDamageNumber = 2;
constexpr float kLifetime = 1.0f;
// The largest float below 2^31: every number shown fits a signed 32-bit amount.
constexpr float kLargestNumber = 2147483520.0f;

glm::vec4 ColorOf(const OverlayTextStyle& style) {
  return {style.red, style.green, style.blue, style.alpha};
}
}  // namespace

TakeDamageVisualizationComponent::TakeDamageVisualizationComponent(
    const ComponentCreationData& data)
    : GameComponent<TakeDamageVisualizationComponent>(data) {
  blinkColor = PropertyGet::as<glm::vec4>(data, "blinkColor") / 255.0f;
  blinkDuration = PropertyGet::as<float>(data, "blinkDuration");
  damageNumberOffset = PropertyGet::as<glm::vec2>(data, "damageNumberOffset");
  // Half-widths of 0 or above: a negative one gives the random range a
  // minimum above its maximum, which it reports at each draw.
  damageNumberRandomDist = PropertyGet::as<glm::vec2>(data, "damageNumberRandomDist");
  const std::string themeName = PropertyGet::as<std::string>(data, "overlayTextTheme");
  postDamageOverlayMessage = PropertyGet::as<bool>(data, "postDamageOverlayMessage");
  shakeStrength = PropertyGet::as<float>(data, "shakeStrength");
  shakeDuration = PropertyGet::as<float>(data, "shakeDuration");

  const auto found = overlayTextThemes.find(themeName);
  if (found != overlayTextThemes.end())
    theme = &found->second;
  else
    VANTORQ_LOG_WARN("invalid overlay text theme '" << themeName << "'");
  // Found once: graphics listed after this component in the definition are
  // not blinked.
  skeleton = gameObject->GetComponent<SpineGraphicsComponent>();
  picture = gameObject->GetComponent<AtlasImageComponent>();
  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(
      queue.Connect(this, &TakeDamageVisualizationComponent::HandleHitpointsChange));
  connections.push_back(
      queue.Connect(this, &TakeDamageVisualizationComponent::HandleReceivedDamage));
  connections.push_back(queue.Connect(this, &TakeDamageVisualizationComponent::HandleReceivedHeal));
}

void TakeDamageVisualizationComponent::Update(float dt) { timer.Update(dt); }

std::vector<rendering::BaseNode*> TakeDamageVisualizationComponent::GraphicsNodes() const {
  // Only the graphics' own nodes: the object's node would pass the blink on
  // to everything under it (a shadow, effects at bones).
  std::vector<rendering::BaseNode*> nodes;
  if (skeleton != nullptr && skeleton->renderer != nullptr) nodes.push_back(skeleton->renderer);
  if (picture != nullptr && picture->node != nullptr) nodes.push_back(picture->node);
  return nodes;
}

void TakeDamageVisualizationComponent::HandleHitpointsChange(const HitpointsChangeEvent& event) {
  if (blinking || std::fabs(event.hp - event.oldHp) == 0.0f || event.isHeal) return;
  blinking = true;
  for (rendering::BaseNode* node : GraphicsNodes()) {
    node->overlayColor = blinkColor;
    node->lightInfluence = 0.0f;
  }
  timer.AddCallback(EventAction::OnceSimple(blinkDuration, [this] { EndBlink(); }));
  timer.AddCallback(EventAction::OnceSimple(2.0f * blinkDuration, [this] { blinking = false; }));
}

void TakeDamageVisualizationComponent::EndBlink() {
  // No overlay and fully lit, whatever the graphics were made with.
  for (rendering::BaseNode* node : GraphicsNodes()) {
    node->overlayColor = glm::vec4(0.0f, 0.0f, 0.0f, 0.0f);
    node->lightInfluence = 1.0f;
  }
}

glm::vec2 TakeDamageVisualizationComponent::BasePoint() {
  random::Engine& engine = random::GetThreadEngine();
  const glm::vec2 spread =
      random::RandomInRange2D(-damageNumberRandomDist, damageNumberRandomDist, engine);
  return gameObject->GetTransform()->GetWorldPosition() + damageNumberOffset + spread;
}

void TakeDamageVisualizationComponent::HandleReceivedDamage(const ReceivedDamageEvent& event) {
  if (theme == nullptr) return;
  // Rounded within 32 bits: a huge hit shows the largest number, never a
  // negative one.
  const long rounded = std::lround(std::min(event.damage, kLargestNumber));
  if (rounded == 0) return;
  const OverlayTextStyle& style =
      (*theme)[event.parts.critDamage > 0.0f ? kCritDamageNumber : kDamageNumber];
  AddDamageOverlayNumber number;
  number.damage = static_cast<std::int32_t>(std::max(rounded, 1L));
  number.position = BasePoint();
  number.color = {style.red, style.green, style.blue, style.alpha};
  number.fontSize = style.fontSize;
  number.duration = kLifetime;
  eventsystem::QueueGlobalEvent(number);
  if (!postDamageOverlayMessage) return;
  eventsystem::QueueGlobalEvent(ShowDamageTakenOverlay{});
  if (shakeStrength > 0.0f && shakeDuration > 0.0f && event.maxHp > 0.0f) {
    ScreenShakeEvent shake;
    shake.position = gameObject->GetTransform()->GetWorldPosition();
    shake.strength = std::fabs(event.hp - event.oldHp) / event.maxHp * shakeStrength;
    shake.duration = shakeDuration;
    eventsystem::QueueGlobalEvent(shake);
  }
}

void TakeDamageVisualizationComponent::HandleReceivedHeal(const ReceivedHealEvent& event) {
  if (theme == nullptr) return;
  const long amount = std::max(std::lround(std::min(event.amount, kLargestNumber)), 1L);
  const OverlayTextStyle& style = (*theme)[kHealText];
  AddDamageOverlayText text;
  // Appended rather than concatenated: g++ 12 at -O3 warns falsely about
  // "+" + std::to_string.
  text.text = "+";
  text.text += std::to_string(amount);
  text.position = BasePoint();
  text.travel = {0.0f, 100.0f};
  text.color = ColorOf(style);
  text.fontSize = style.fontSize;
  text.duration = kLifetime;
  eventsystem::QueueGlobalEvent(text);
}

}  // namespace vantorq
