#pragma once
// The use prompt of a usable object: while the player's robot touches the
// object and the object is usable, a prompt entity stands at the object, and
// a square outline closes around it as the player holds the use action.

#include <cstdint>
#include <string>

#include <glm/vec2.hpp>

#include "game/events/physicsevents.h"
#include "game/events/useevents.h"
#include "game/gameobject/component.h"
#include "game/gameobject/safegameobjectptr.h"

namespace vantorq {

namespace rendering {
class DefaultVerticeRenderer;
}

class UseIndicatorComponent : public GameComponent<UseIndicatorComponent> {
 public:
  explicit UseIndicatorComponent(const ComponentCreationData& data);
  // Takes the outline out of the object's node, and detaches and shuts down
  // a prompt still standing: its transform hangs under the object's.
  ~UseIndicatorComponent() override;

  void Update(float dt) override;
  void OnUseProgress(const UseProgressEvent& event);
  void OnSetUsableState(const SetObjectUsableState& event);
  void OnBeginContact(const BeginContactEvent& event);
  void OnEndContact(const EndContactEvent& event);

  std::int32_t size = 0;  // read for the definitions; not used
  std::string animationObject;
  glm::vec2 animationObjectOffset{0.0f, 0.0f};
  float progress = 0.0f;
  rendering::DefaultVerticeRenderer* node = nullptr;  // owned by the object's node
  SafeGameObjectPtr prompt;
  bool usable = true;
  bool touching = false;

 private:
  void CreatePrompt_();
  void ShutDownPrompt_();
};

}  // namespace vantorq
