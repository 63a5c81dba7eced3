/*
 * Aims the robot's arm with the gamepad stick. Axis events only update the stored stick and claim
 * the aim; Update later turns the shoulder bone and places the cursor, once per call whatever the
 * number of events. The aim is handed over by events on the game object: claiming it posts
 * DisableMouseAiming, and a DisableGamePadAiming event gives it up.
 */
#include "game/components/movement/gamepadaimcomponent.h"

#include "common/log/log.h"
#include "coreinterface/coreinterface.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/requirecomponent.h"
#include "game/mechanics/actor/aimskeleton.h"
#include "graphics/scenegraph/camera.h"
#include "window/windowinterface.h"

namespace vantorq {

GamePadAimComponent::GamePadAimComponent(const ComponentCreationData& data)
    : GameComponent<GamePadAimComponent>(data),
      SystemEventHandler(data.core->GetSystemEventQueue(), 0),
      animation(&RequireComponent<SpineGraphicsComponent>(
                     data.gameObject, "vantorq::GamePadAimComponent::GamePadAimComponent",
                     "SpineGraphicsComponent")
                     ->GetAnimationInstance()) {
  const std::string boneName = PropertyGet::as<std::string>(data, "shoulderBone");
  shoulderBone = animation->FindBone(boneName);
  // An unknown bone is only warned about. The null pointer stays and makes Update return at once,
  // so the event handlers are not connected either.
  if (shoulderBone == nullptr) {
    VANTORQ_LOG_WARN("invalid bone name [bone: '" << boneName << "']");
    return;
  }
  auto& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &GamePadAimComponent::OnDisableGamePadAiming));
  connections.push_back(queue.Connect(this, &GamePadAimComponent::OnEnableUserControls));
}

GamePadAimComponent::~GamePadAimComponent() = default;

void GamePadAimComponent::OnSystemEvent(SystemEvent& event) { HandleSystemEvent(event); }

void GamePadAimComponent::HandleSystemEvent(SystemEvent& event) {
  if (!event.Is(SystemEventType::JoystickAxis)) return;
  stick.OnAxis(event.joystickAxis, event.joystickAxisValue);
  // Posted only when the aim changes hands, not for each of the many axis events that a moving
  // stick sends.
  if (!aiming) {
    aiming = true;
    gameObject->PostEvent(DisableMouseAiming());
  }
}

void GamePadAimComponent::Update(float) {
  // The stick is still tracked while the controls are off, so aiming resumes with its latest
  // direction.
  if (shoulderBone == nullptr || !aiming || !controlsEnabled) return;
  const auto rotation = aim::GamePadAimRotation(stick.direction, aim::IsMirrored(*animation),
                                                aim::ParentRotation(*shoulderBone));
  if (rotation) aim::TurnBone(*animation, *shoulderBone, *rotation);

  const glm::vec2 shoulder = aim::BoneWorldPosition(*gameObject, *shoulderBone);
  const glm::vec2 screen = core->GetCamera().GetView().ScreenToViewOffset(shoulder);
  const auto point = aim::GamePadCursorPoint(screen, stick.direction);
  WindowInterface* window = core->GetWindow();
  // The cursor stays where it is when there is no window or the helper gives no point.
  if (point && window != nullptr) window->SetCursorPosition(*point);
}

void GamePadAimComponent::OnDisableGamePadAiming(const DisableGamePadAiming&) { aiming = false; }

void GamePadAimComponent::OnEnableUserControls(const EnableUserControls& event) {
  controlsEnabled = event.enable;
}

}  // namespace vantorq
