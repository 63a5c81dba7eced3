/*
 * Aims the robot's arm at the mouse cursor. Cursor events only store the position; Update turns it
 * into a world point and rotates the shoulder bone towards it. A mouse button claims the aim and
 * posts DisableGamePadAiming, while a DisableMouseAiming event gives it up.
 */
#include "game/components/movement/mouseaimcomponent.h"

#include "common/log/log.h"
#include "coreinterface/coreinterface.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/requirecomponent.h"
#include "game/mechanics/actor/aimmath.h"
#include "game/mechanics/actor/aimskeleton.h"
#include "graphics/scenegraph/camera.h"

namespace vantorq {

MouseAimComponent::MouseAimComponent(const ComponentCreationData& data)
    : GameComponent<MouseAimComponent>(data),
      SystemEventHandler(data.core->GetSystemEventQueue(), 0),
      shoulderBoneName(PropertyGet::as<std::string>(data, "shoulderBone")),
      muzzleBoneName(PropertyGet::as<std::string>(data, "muzzleBone")) {
  auto& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &MouseAimComponent::OnDisableMouseAiming));
  connections.push_back(queue.Connect(this, &MouseAimComponent::OnEnableUserControls));
}

MouseAimComponent::~MouseAimComponent() = default;

// The bones are looked up here and not in the constructor, so the graphics component may be
// created after this one. Both bones must exist, otherwise Update does nothing.
void MouseAimComponent::OnComponentsCreated() {
  animation =
      &RequireComponent<SpineGraphicsComponent>(
           gameObject, "vantorq::MouseAimComponent::OnComponentsCreated", "SpineGraphicsComponent")
           ->GetAnimationInstance();
  shoulderBone = animation->FindBone(shoulderBoneName);
  muzzleBone = animation->FindBone(muzzleBoneName);
  if (shoulderBone != nullptr && muzzleBone != nullptr) {
    sideOffset = aim::kSideOffset;
    return;
  }
  // Names the first bone that is missing: with both unknown, only the shoulder's name is logged.
  VANTORQ_LOG_WARN("invalid bone name [bone: '"
                   << (shoulderBone == nullptr ? shoulderBoneName : muzzleBoneName) << "']");
}

void MouseAimComponent::OnSystemEvent(SystemEvent& event) { HandleSystemEvent(event); }

void MouseAimComponent::HandleSystemEvent(SystemEvent& event) {
  // The position is stored even while the gamepad aims, so it is current when a button takes the
  // aim back. Moving the cursor alone does not claim the aim, so neither does a cursor placed by
  // the gamepad.
  if (event.Is(SystemEventType::CursorPos)) {
    cursor = glm::vec2(static_cast<float>(event.x), static_cast<float>(event.y));
  } else if (event.Is(SystemEventType::MouseButton) && !aiming) {
    aiming = true;
    gameObject->PostEvent(DisableGamePadAiming());
  }
}

void MouseAimComponent::Update(float) {
  if (shoulderBone == nullptr || muzzleBone == nullptr || !aiming || !controlsEnabled) return;
  const glm::vec2 shoulder = aim::BoneWorldPosition(*gameObject, *shoulderBone);
  // Converted anew on every update: when the camera moves, the same screen position means another
  // world point, and the arm follows without a mouse event.
  const glm::vec2 target = core->GetCamera().GetView().ScreenToWorld(cursor);
  // A cursor on the shoulder gives no direction: the arm stays as it is.
  const auto rotation =
      aim::MouseAimRotation(shoulder, target, sideOffset, aim::IsMirrored(*animation),
                            aim::ParentRotation(*shoulderBone));
  if (rotation) aim::TurnBone(*animation, *shoulderBone, *rotation);
}

void MouseAimComponent::OnDisableMouseAiming(const DisableMouseAiming&) { aiming = false; }

void MouseAimComponent::OnEnableUserControls(const EnableUserControls& event) {
  controlsEnabled = event.enable;
}

}  // namespace vantorq
