#pragma once
// A text at its object with what the engine knows of it: name and id, type,
// optionally the body's velocity and the hit points, the actions of its enemy
// behaviour with their lanes, and its movement state. The text stays upright
// when the object turns. Main thread only.

#include <string>

#include <glm/vec2.hpp>

#include "game/gameobject/component.h"

namespace vantorq {

namespace rendering {
class BitmapFontText;
class Transform;
}  // namespace rendering

class GameObjectDebugText : public GameComponent<GameObjectDebugText> {
 public:
  explicit GameObjectDebugText(const ComponentCreationData& data);
  ~GameObjectDebugText() override;

  void Update(float dt) override;
  // The text as the next Update shows it.
  std::string BuildText() const;

  glm::vec2 textOffset{0.0f};
  bool showVelocity = false;
  bool showHp = false;
  rendering::BitmapFontText* node = nullptr;        // owned by the object's node
  rendering::Transform* counterRotation = nullptr;  // child of the object's transform
  rendering::Transform* textTransform = nullptr;    // child of the counter-rotation
};

}  // namespace vantorq
