#pragma once
// Turns the robot's shoulder bone along the gamepad's right stick while the
// gamepad aims, and keeps the window's cursor on the aim point, a fixed
// distance from the shoulder along the stick. Any joystick-axis event takes
// the aim from the mouse. Main thread only.

#include <string>

#include <glm/vec2.hpp>

#include "game/events/aimevents.h"
#include "game/events/userinputevents.h"
#include "game/gameobject/component.h"
#include "game/mechanics/actor/aimmath.h"
#include "input/systemeventqueue.h"

namespace vantorq {

namespace rendering {
class SpineAnimationInstanceData;
}
namespace spine {
struct Bone;
}

class GamePadAimComponent : public GameComponent<GamePadAimComponent>, public SystemEventHandler {
 public:
  // Needs the object's SpineGraphicsComponent, created before it.
  explicit GamePadAimComponent(const ComponentCreationData& data);
  ~GamePadAimComponent() override;

  void Update(float dt) override;
  void OnSystemEvent(SystemEvent& event) override;
  void HandleSystemEvent(SystemEvent& event);

  void OnDisableGamePadAiming(const DisableGamePadAiming& event);
  void OnEnableUserControls(const EnableUserControls& event);

  bool IsAiming() const { return aiming; }
  // The last stick direction, a unit vector.
  glm::vec2 GetDirection() const { return stick.direction; }
  glm::vec2 GetRawStick() const { return stick.raw; }

 private:
  rendering::SpineAnimationInstanceData* animation;  // not owned
  spine::Bone* shoulderBone = nullptr;               // none for an unknown name
  aim::StickState stick;
  bool aiming = false;  // the mouse aims first
  bool controlsEnabled = true;
};

}  // namespace vantorq
