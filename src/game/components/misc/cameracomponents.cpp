/*
 * Moves the camera's view from a game object through one shared easing function. FollowedByCamera
 * passes the target's position through easing, a half-pixel dead zone and the clamp of Restrain,
 * and writes the view only when the result or the zoom has changed. Events change its target stack
 * or the eased position between updates, and the stack's front entry stays, so there is always a
 * back to follow. OffsetCameraByMouseComponent eases the cursor instead of the camera and computes
 * the view position from it. Both also hand the object list a new fixed query centre.
 */
#include "game/components/misc/cameracomponents.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <glm/geometric.hpp>

#include "coreinterface/coreinterface.h"
#include "game/components/misc/debugrendercomponent.h"
#include "game/entityfactory/propertyget.h"
#include "game/events/cameraevents.h"
#include "game/events/physicsevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "game/world/worldinfo.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/nodes/defaultverticerenderer.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/util/vertice/verticegenerator.h"

namespace vantorq {

namespace camera {
// With a delay of 6 frames and a step of 1/60 s, k is 6, so going from 0 to 12 gives 2. A step of
// 1/30 s halves k to 3 and gives 4, which keeps the speed roughly independent of the frame rate.
glm::vec2 Smooth(float delayFrames, glm::vec2 current, glm::vec2 goal, float dt) {
  // No time, no movement (and no division by zero).
  if (!(dt > 0.0f)) return current;
  // The lower limit of 1 stops a long step or a short delay from overshooting: at k = 1 the result
  // is the goal itself.
  const float k = std::max(1.0f, delayFrames / 60.0f / dt);
  return ((k - 1.0f) * current + goal) / k;
}
}  // namespace camera

namespace {
// Unpacks from the lowest byte upwards, so 0xff00ffff becomes 255, 255, 0, 255.
vertice::Color ColorOf(std::uint32_t rgba) {
  return {static_cast<std::uint8_t>(rgba & 0xFFu), static_cast<std::uint8_t>((rgba >> 8) & 0xFFu),
          static_cast<std::uint8_t>((rgba >> 16) & 0xFFu),
          static_cast<std::uint8_t>((rgba >> 24) & 0xFFu)};
}

// Couples each move with the matrix update, so that no caller can change the position and leave
// the old matrix in place.
void SetViewPosition(rendering::Camera& camera, glm::vec2 position) {
  camera.GetView().SetPosition(position);
  camera.UpdateViewMatrix();
}
}  // namespace

FollowedByCamera::FollowedByCamera(const ComponentCreationData& data)
    : GameComponent<FollowedByCamera>(data), camera(data.core->GetCamera()) {
  lastZoom = camera.GetView().GetZoom();
  restrainView = PropertyGet::as<bool>(data, "restrainView");
  centerView = PropertyGet::as<bool>(data, "centerView");
  followDelay = PropertyGet::as<float>(data, "followDelay");

  const WorldInfo& info = core->GetWorldInfo();
  if (info.boundsLower.x > info.boundsUpper.x || info.boundsLower.y > info.boundsUpper.y) {
    // One inverted axis is enough to switch the restraint off, whatever the property says.
    restrainView = false;
    restraint = {static_cast<int>(info.boundsLower.x), static_cast<int>(info.boundsLower.y), 0, 0};
  } else {
    const glm::vec2 size = info.boundsUpper - info.boundsLower;
    restraint = {static_cast<int>(info.boundsLower.x), static_cast<int>(info.boundsLower.y),
                 static_cast<int>(size.x), static_cast<int>(size.y)};
  }

  const glm::vec2 position = gameObject->GetTransform()->GetWorldPosition();
  // The new view has to be in place before Restrain runs below, because Restrain reads the size
  // and origin of the current view.
  if (centerView) {
    camera.SetView(std::make_unique<rendering::PixelPerfectCenteredCameraView>(
        position, glm::vec2(core->GetWindowSize()), 1.0f));
  }
  // This first entry is never popped, so the handlers and Update may read targets.back() without
  // checking for an empty stack.
  targets.push_back({SafeGameObjectPtr(gameObject), followDelay});

  smoothed = position;
  const auto [valid, restrained] = Restrain(position);
  // A level smaller than the view leaves the view where it is.
  if (valid) camera.GetView().SetPosition(restrained);
  // Read back from the view instead of taken from restrained, so it is also right when Restrain
  // refused and the view did not move.
  lastSet = camera.GetView().GetPosition();
  camera.UpdateViewMatrix();
  gameObjectList->SetFixedQueryCenter(position);

  auto& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &FollowedByCamera::OnPushTarget));
  connections.push_back(queue.Connect(this, &FollowedByCamera::OnPopTarget));
  connections.push_back(queue.Connect(this, &FollowedByCamera::OnSetPosition));
}

// d is the way from the view position to the visible rectangle's origin, negative for a centred
// view. With a level from 0 to 1000 and 400 visible pixels around the position, d.x is -200 and
// p.x is held within 200 to 800, so 950 becomes 800. The upper limit reuses d, which presumes that
// the position is the rectangle's middle. Without restraint any position passes unchanged.
std::pair<bool, glm::vec2> FollowedByCamera::Restrain(glm::vec2 p) const {
  if (!restrainView) return {true, p};
  const rendering::CameraView& view = camera.GetView();
  const glm::vec2 scaled = view.GetScaledSize();
  if (scaled.x > static_cast<float>(restraint.z) || scaled.y > static_cast<float>(restraint.w)) {
    return {false, p};
  }
  const glm::vec2 d = view.GetScaledOrigin() - view.GetPosition();
  const float x = static_cast<float>(restraint.x), y = static_cast<float>(restraint.y);
  const float w = static_cast<float>(restraint.z), h = static_cast<float>(restraint.w);
  p.x = std::min(std::max(p.x, x - d.x), x + w + d.x);
  p.y = std::min(std::max(p.y, y - d.y), y + h + d.y);
  return {true, p};
}

void FollowedByCamera::Update(float dt) {
  // The own object, at the front, lives as long as the component.
  while (targets.size() > 1 && !targets.back().object) targets.pop_back();
  GameObject* target = targets.back().object.Get();
  if (target == nullptr) return;
  const glm::vec2 goal = target->GetTransform()->GetWorldPosition();
  smoothed = camera::Smooth(targets.back().followDelay, smoothed, goal, dt);
  // Dead zone against jitter. smoothed keeps moving underneath, so slow motion is not lost: with
  // applied at 10.0, a smoothed value of 10.3 changes nothing, while 10.6 is taken over whole.
  if (glm::distance(smoothed, applied) > 0.5f) applied = smoothed;
  const auto [valid, p] = Restrain(applied);
  const float zoom = camera.GetView().GetZoom();
  const bool zoomChanged = zoom != lastZoom;
  lastZoom = zoom;
  // A new zoom forces a write even at the same position, because the matrix has to be rebuilt for
  // it.
  if (valid && (zoomChanged || p != lastSet)) {
    SetViewPosition(camera, p);
    lastSet = p;
  }
  // The area is centred on the target itself, not on the eased or clamped camera position.
  gameObjectList->SetFixedQueryCenter(goal);

  DebugRenderComponent* debug = GlobalObjectRegistry::Get().debugRenderComponent;
  if (debug == nullptr) return;
  const AABB box = gameObjectList->GetUpdateQueryBox();
  // Only the box's size is used. The outline is drawn around the goal, and an empty box shrinks to
  // a point there.
  const glm::vec2 size = box.IsEmpty() ? glm::vec2(0.0f, 0.0f) : box.max - box.min;
  rendering::DefaultVerticeRenderer* node = debug->GetNode();
  vertice::GenerateRectOutline(node->vertices, goal - size * 0.5f, size, ColorOf(kOutlineColor));
  node->UpdateBounds();
}

// Only the current target is refused as a duplicate; an object deeper in the stack can be pushed
// again. A dead back entry compares as null and so never blocks a push.
void FollowedByCamera::OnPushTarget(const PushCameraTargetEvent& event) {
  if (event.target == nullptr || event.target == targets.back().object.Get()) return;
  targets.push_back({SafeGameObjectPtr(event.target), std::max(1.0f, event.followDelay)});
}

// With the stack [own, A] and a delay of 10, A goes and the result is [own, own with delay 10].
// The bottom entry thus keeps its configured delay. If the previous target is dead, nothing is
// pushed and Update drops the dead entry.
void FollowedByCamera::OnPopTarget(const PopCameraTargetEvent& event) {
  if (targets.size() <= 1) return;
  targets.pop_back();
  // The stack keeps its size: the previous target again, with the new delay.
  GameObject* previous = targets.back().object.Get();
  if (previous == nullptr) return;
  targets.push_back({SafeGameObjectPtr(previous), std::max(1.0f, event.followDelay)});
}

void FollowedByCamera::OnSetPosition(const SetObjecPositionEvent& event) {
  const auto [valid, p] = Restrain(event.position);
  // The eased position jumps along, otherwise the next updates would glide across the whole
  // teleport distance.
  smoothed = valid ? p : event.position;
  if (valid) {
    lastSet = p;
    SetViewPosition(camera, p);
  }
  gameObjectList->SetFixedQueryCenter(event.position);
}

OffsetCameraByMouseComponent::OffsetCameraByMouseComponent(const ComponentCreationData& data)
    : GameComponent<OffsetCameraByMouseComponent>(data),
      SystemEventHandler(data.core->GetSystemEventQueue(), 0),
      camera(data.core->GetCamera()) {
  offsetFactor = PropertyGet::as<glm::vec2>(data, "offsetFactor");
  speed = PropertyGet::as<float>(data, "speed");
  startupDuration = PropertyGet::as<float>(data, "startupDuration");
  const glm::vec2 position = gameObject->GetTransform()->GetWorldPosition();
  camera.SetView(std::make_unique<rendering::CenteredCameraView>(
      position, glm::vec2(core->GetWindowSize()), 1.0f));
  SetViewPosition(camera, position);
  gameObjectList->SetFixedQueryCenter(position);
  // The middle of the view means no offset, so the camera rests on the object until the first
  // cursor event.
  cursor = camera.GetView().GetSize() * 0.5f;
  smoothedCursor = cursor;
}

void OffsetCameraByMouseComponent::OnSystemEvent(SystemEvent& event) {
  if (!event.Is(SystemEventType::CursorPos)) return;
  cursor = {static_cast<float>(event.x), static_cast<float>(event.y)};
}

void OffsetCameraByMouseComponent::Update(float dt) {
  elapsed += dt;
  float slowdown = 1.0f;
  if (startupDuration != 0.0f) {
    // The delay factor falls linearly from 10 to 1 during startup: with a duration of 2 s, after 1
    // s s is 0.5 and the factor 5.5. A duration of zero skips this and the division.
    const float s = std::clamp(elapsed / startupDuration, 0.0f, 1.0f);
    slowdown = (1.0f - s) * 10.0f + s;
  }
  smoothedCursor = camera::Smooth(slowdown * speed, smoothedCursor, cursor, dt);
  if (!(glm::distance(cursor, smoothedCursor) > 1.0f)) return;
  // In a view 800 wide with the eased cursor at 600, the difference is -200. A factor of -0.25
  // shifts the camera by +50, towards the cursor; a positive factor shifts it away.
  const glm::vec2 position = gameObject->GetTransform()->GetWorldPosition() +
                             (camera.GetView().GetSize() * 0.5f - smoothedCursor) * offsetFactor;
  SetViewPosition(camera, position);
  gameObjectList->SetFixedQueryCenter(position);
}

}  // namespace vantorq
