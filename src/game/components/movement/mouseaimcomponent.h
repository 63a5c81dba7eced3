#pragma once
// Turns the robot's shoulder bone towards the mouse cursor while the mouse
// aims. Any mouse-button event takes the aim back from the gamepad; cursor
// moves never do, so the gamepad's own cursor moves keep its aim. Main thread
// only.

#include <string>

#include <glm/vec2.hpp>

#include "game/events/aimevents.h"
#include "game/events/userinputevents.h"
#include "game/gameobject/component.h"
#include "input/systemeventqueue.h"

namespace vantorq {

namespace rendering {
class SpineAnimationInstanceData;
}
namespace spine {
struct Bone;
}

class MouseAimComponent : public GameComponent<MouseAimComponent>, public SystemEventHandler {
 public:
  explicit MouseAimComponent(const ComponentCreationData& data);
  ~MouseAimComponent() override;

  // Needs the object's SpineGraphicsComponent; finds both bones.
  void OnComponentsCreated() override;
  void Update(float dt) override;
  void OnSystemEvent(SystemEvent& event) override;
  void HandleSystemEvent(SystemEvent& event);

  void OnDisableMouseAiming(const DisableMouseAiming& event);
  void OnEnableUserControls(const EnableUserControls& event);

  bool IsAiming() const { return aiming; }
  // The last cursor position, window pixels with y up.
  glm::vec2 GetCursor() const { return cursor; }

 private:
  std::string shoulderBoneName;
  std::string muzzleBoneName;
  rendering::SpineAnimationInstanceData* animation = nullptr;  // not owned
  spine::Bone* shoulderBone = nullptr;
  spine::Bone* muzzleBone = nullptr;  // must exist; its position is not used
  glm::vec2 cursor{0.0f, 0.0f};
  float sideOffset = 0.0f;  // set once both bones are found
  bool aiming = true;
  bool controlsEnabled = true;
};

}  // namespace vantorq
