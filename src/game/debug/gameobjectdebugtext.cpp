/*
 * Builds a multi-line string from the object's components on each Update, measures it and fits a
 * bitmap text node to the result. The node is drawn through two nested transforms below the
 * object's own: the outer one cancels the object's rotation, the inner one carries the offset in
 * that upright frame. The constructor hangs node and transforms on the object, and the destructor
 * takes them off again.
 */
#include "game/debug/gameobjectdebugtext.h"

#include <sstream>

#include <fmt/format.h>

#include "game/components/fight/damagerouter.h"
#include "game/components/movement/actormovementcomponent.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/debug/debugfont.h"
#include "game/enemies/enemydebugtext.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobject.h"
#include "graphics/scenegraph/nodes/bitmapfontrenderer.h"
#include "graphics/scenegraph/transform.h"

namespace vantorq {

namespace {
constexpr glm::vec2 kLayoutBox{1024.0f, 1024.0f};

template <typename T>
std::string Streamed(T value) {
  std::ostringstream stream;
  // Stream formatting drops trailing zeros: a float of 100 gives "100", where std::to_string would
  // give "100.000000".
  stream << value;
  return stream.str();
}
}  // namespace

GameObjectDebugText::GameObjectDebugText(const ComponentCreationData& data)
    : GameComponent<GameObjectDebugText>(data) {
  textOffset = PropertyGet::as<glm::vec2>(data, "textOffset");
  showVelocity = PropertyGet::as<bool>(data, "showVelocity");
  showHp = PropertyGet::as<bool>(data, "showHp");
  counterRotation = gameObject->GetTransform()->CreateChild();
  textTransform = counterRotation->CreateChild();
  node = gameObject->GetObjectNode()->AddChild<rendering::BitmapFontText>(
      textTransform, &DebugFont(), data.drawLayer, kLayoutBox);
  node->alignment = rendering::BitmapFontText::kLeft;
  node->lightInfluence = 0.0f;
}

GameObjectDebugText::~GameObjectDebugText() {
  // The node draws through textTransform, so it leaves first; textTransform then goes with its
  // parent, counterRotation.
  if (node != nullptr) gameObject->GetObjectNode()->RemoveChild(node);
  if (counterRotation != nullptr) gameObject->GetTransform()->RemoveChild(counterRotation);
}

std::string GameObjectDebugText::BuildText() const {
  const GameObject& object = *gameObject;
  std::string text = "name: " + object.GetName() + " (" + std::to_string(object.GetObjectId()) +
                     ")\ntype: " + object.GetType() + "\n";
  if (showVelocity) {
    const auto* physics = object.GetComponent<PhysicsBodyBaseComponent>();
    if (physics != nullptr && physics->body != nullptr) {
      const b2Vec2 velocity = physics->body->GetLinearVelocity();
      // Always signed and with two decimals, so 1.5 prints as +1.50. These are the body's own
      // Box2D values, without conversion.
      text += fmt::format("velocity: {: <+3.2f},{: <+3.2f} ({: <+3.2f})\n", velocity.x, velocity.y,
                          physics->body->GetAngularVelocity());
    }
  }
  if (showHp) {
    if (const auto* stats = object.GetComponent<EntityStatsComponent>()) {
      text += "HP: " + Streamed(stats->hp) + " (" + Streamed(stats->maxHp) + ")\n";
    }
  }
  enemy::AppendActionLists(object, text);
  if (auto* movement = object.GetComponent<ActorMovementComponent>()) {
    if (const auto* context = movement->GetMoveContext()) {
      const std::string state = context->GetMoveStateName();
      if (!state.empty()) text += "state: " + state + "\n";
    }
  }
  return text;
}

void GameObjectDebugText::Update(float) {
  const std::string text = BuildText();
  // Back to the full box first: the measuring below takes its width from here, and the tight size
  // of the last Update would limit a text that has grown.
  node->size = kLayoutBox;
  node->CreateText();
  const glm::vec2 measured =
      node->font->MeasureText(text, static_cast<int>(node->size.x), node->alignment);
  node->size = measured;
  node->CreateText();
  node->SetText(text);
  // Moving left by half the width centres the text on the offset: offset 10 and width 200 give
  // -90.
  textTransform->SetPosition({textOffset.x - measured.x / 2.0f, textOffset.y});
  // An object at angle 0.5 gets -0.5 here, so the text ends up at 0.
  counterRotation->SetAngle(-gameObject->GetTransform()->GetAngle());
  counterRotation->MarkDirty();
  textTransform->MarkDirty();
}

}  // namespace vantorq
