#pragma once
// Components that drive the camera from their object.
//
// FollowedByCamera (on the player) eases the camera after a target (its own
// object unless a scripted scene pushed another), keeps the view inside the
// level's bounds when asked to, jumps with a teleported object and centres
// the object list's update area on the target. OffsetCameraByMouseComponent
// shifts the camera from its object towards the mouse cursor.
//
// Both ease with the same law: with a delay of D frames of 1/60 s and the
// step dt, k = max(1, D / 60 / dt) and new = ((k - 1) old + goal) / k; a
// step of no time moves nothing.

#include <deque>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "game/gameobject/component.h"
#include "game/gameobject/safegameobjectptr.h"
#include "game/world/worldinfo.h"
#include "input/systemeventqueue.h"

namespace vantorq {

namespace rendering {
class Camera;
}
struct PopCameraTargetEvent;
struct PushCameraTargetEvent;
struct SetObjecPositionEvent;

namespace camera {
glm::vec2 Smooth(float delayFrames, glm::vec2 current, glm::vec2 goal, float dt);
}

class FollowedByCamera : public GameComponent<FollowedByCamera> {
 public:
  // Outline colour of the update area on the debug overlay (RGBA).
  static constexpr std::uint32_t kOutlineColor = 0xff00ffffu;

  // Reads the level bounds from the core's world information once: before a
  // level is built (inverted bounds) the view is not restrained.
  explicit FollowedByCamera(const ComponentCreationData& data);

  void Update(float dt) override;
  void OnPushTarget(const PushCameraTargetEvent& event);
  void OnPopTarget(const PopCameraTargetEvent& event);
  void OnSetPosition(const SetObjecPositionEvent& event);

  // The view position that keeps the visible rectangle inside the level
  // bounds; false when the visible rectangle is larger than the bounds.
  std::pair<bool, glm::vec2> Restrain(glm::vec2 position) const;

  struct Target {
    SafeGameObjectPtr object;
    float followDelay = 1.0f;
  };

  rendering::Camera& camera;
  float lastZoom = 1.0f;
  bool restrainView = false;
  bool centerView = false;
  float followDelay = 1.0f;
  glm::ivec4 restraint{0, 0, 0, 0};  // x, y, width, height in pixels
  glm::vec2 smoothed{0.0f, 0.0f};
  glm::vec2 applied{0.0f, 0.0f};
  glm::vec2 lastSet{0.0f, 0.0f};
  std::deque<Target> targets;  // the back is followed; the front is the own object
};

class OffsetCameraByMouseComponent : public GameComponent<OffsetCameraByMouseComponent>,
                                     public SystemEventHandler {
 public:
  explicit OffsetCameraByMouseComponent(const ComponentCreationData& data);

  void Update(float dt) override;
  // Keeps the cursor position of cursor events (type 9).
  void OnSystemEvent(SystemEvent& event) override;

  rendering::Camera& camera;
  glm::vec2 offsetFactor{0.0f, 0.0f};
  float speed = 1.0f;
  float startupDuration = 0.0f;  // seconds
  float elapsed = 0.0f;
  glm::vec2 cursor{0.0f, 0.0f};  // window pixels
  glm::vec2 smoothedCursor{0.0f, 0.0f};
};

}  // namespace vantorq
