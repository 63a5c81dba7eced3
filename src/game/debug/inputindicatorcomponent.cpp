/*
 * Keeps the last state of keys and mouse buttons from raw input events and turns it into coloured
 * quads. The event handlers only write to the pressed map; Update rebuilds the whole vertex list
 * from it, so a change shows with the next Update.
 */
#include "game/debug/inputindicatorcomponent.h"

#include "config/gamedata.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/requirecomponent.h"
#include "game/mechanics/actor/userinputcomponent.h"
#include "graphics/scenegraph/nodes/defaultverticerenderer.h"
#include "graphics/util/vertice/quadgenerator.h"

namespace vantorq {

namespace {
// The code is the key into pressed. Letters use their ASCII value and buttons 0 to 2, so the
// entries of this table don't collide.
struct Indicator {
  std::uint32_t code;
  glm::vec2 corner;
};
// A, S, D on the lower row, W above S, then the left, middle and right buttons.
constexpr Indicator kIndicators[] = {{65, {5, 5}},  {83, {45, 5}}, {68, {85, 5}}, {87, {45, 45}},
                                     {0, {135, 5}}, {2, {175, 5}}, {1, {215, 5}}};
// Corners step by 40, which leaves gaps of 5. Between D, which ends at 120, and the first button
// at 135 the gap is 15.
constexpr glm::vec2 kSquare{35.0f, 35.0f};
}  // namespace

InputIndicatorComponent::InputIndicatorComponent(const ComponentCreationData& data)
    : GameComponent<InputIndicatorComponent>(data) {
  RequireComponent<UserInputComponent>(gameObject,
                                       "vantorq::InputIndicatorComponent::InputIndicatorComponent",
                                       "UserInputComponent");
  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &InputIndicatorComponent::OnRawKey));
  connections.push_back(queue.Connect(this, &InputIndicatorComponent::OnRawMouse));
  node = gameObject->GetObjectNode()->AddChild<rendering::DefaultVerticeRenderer>(
      gameObject->GetTransform(), nullptr, nullptr, VerticeView(), data.drawLayer);
  node->renderSpace = rendering::VerticeSpace::Screen;
}

InputIndicatorComponent::~InputIndicatorComponent() = default;

void InputIndicatorComponent::OnRawKey(const RawKeyInput& event) {
  // Action 1 means held; another value stores false.
  pressed[static_cast<std::uint32_t>(event.key)] = event.action == 1;
}

void InputIndicatorComponent::OnRawMouse(const RawMouseInput& event) {
  pressed[static_cast<std::uint32_t>(event.button)] = event.action == 1;
}

glm::u8vec4 InputIndicatorComponent::GetIndicatorColor(std::uint32_t code) {
  // operator[] adds a false entry for an unknown code, which is why this method can't be const.
  return pressed[code] ? kPressed : kReleased;
}

void InputIndicatorComponent::Update(float) {
  // Emptied before the flag is checked, so that switching the flag off also removes squares
  // already built.
  node->vertices.clear();
  node->bounds = AABB{};
  if (!config::globalGamedata.keyIndicator) return;
  for (const Indicator& indicator : kIndicators) {
    const vertice::Quad quad =
        vertice::GenerateQuadFromSize(kSquare, indicator.corner, GetIndicatorColor(indicator.code));
    node->vertices.insert(node->vertices.end(), quad.begin(), quad.end());
    node->UpdateBounds();
  }
}

}  // namespace vantorq
