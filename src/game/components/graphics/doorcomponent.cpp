#include "game/components/graphics/doorcomponent.h"

#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobject.h"

namespace vantorq {

DoorComponent::DoorComponent(const ComponentCreationData& data)
    : GameComponent<DoorComponent>(data) {
  openAnimation = PropertyGet::as<std::string>(data, "openAnimation");
  openLoop = PropertyGet::as<std::string>(data, "openLoop");
  closeAnimation = PropertyGet::as<std::string>(data, "closeAnimation");
  closeLoop = PropertyGet::as<std::string>(data, "closeLoop");
  alwaysRevertState = PropertyGet::as<bool>(data, "alwaysRevertState");
  forceDoorEvents = PropertyGet::as<bool>(data, "forceDoorEvents");
  state = PropertyGet::as<bool>(data, "isOpen") ? DoorState::Open : DoorState::Closed;
  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &DoorComponent::OnUseObject));
  connections.push_back(queue.Connect(this, &DoorComponent::OnCustomUserEvent));
  connections.push_back(queue.Connect(this, &DoorComponent::OnAnimationEvent));
}

void DoorComponent::Play_(const std::string& animation, const std::string& loop) {
  gameObject->PostEvent(SetAnimationEvent(animation, false));
  if (loop.empty()) return;
  SetAnimationEvent queued(loop, true);
  queued.queue = true;
  gameObject->PostEvent(queued);
}

void DoorComponent::Open() {
  if (!forceDoorEvents && (state == DoorState::Opening || state == DoorState::Open ||
                           state == DoorState::OpenLooping)) {
    return;
  }
  state = DoorState::Opening;
  Play_(openAnimation, openLoop);
}

void DoorComponent::Close() {
  if (!forceDoorEvents && (state == DoorState::Closing || state == DoorState::Closed ||
                           state == DoorState::ClosedLooping)) {
    return;
  }
  state = DoorState::Closing;
  Play_(closeAnimation, closeLoop);
}

void DoorComponent::OnUseObject(const UseObjectEvent& event) {
  if (!event.pressed) return;
  switch (state) {
    case DoorState::Open:
    case DoorState::OpenLooping:
      if (alwaysRevertState) revertPending = true;
      Close();
      break;
    case DoorState::Closed:
    case DoorState::ClosedLooping:
      if (alwaysRevertState) revertPending = true;
      Open();
      break;
    case DoorState::Opening:
    case DoorState::Closing:
      break;
  }
}

void DoorComponent::OnCustomUserEvent(const CustomUserEvent& event) {
  if (event.name == "open_door") {
    if (alwaysRevertState) revertPending = true;
    Open();
  } else if (event.name == "close_door") {
    if (alwaysRevertState) revertPending = true;
    Close();
  }
}

void DoorComponent::OnAnimationEvent(const SpineTimelineEvent& event) {
  if (state == DoorState::Opening && event.IsAnimationComplete(openAnimation)) {
    state = openLoop.empty() ? DoorState::Open : DoorState::OpenLooping;
    if (revertPending) {
      Close();
      revertPending = false;
    }
  } else if (state == DoorState::Closing && event.IsAnimationComplete(closeAnimation)) {
    state = closeLoop.empty() ? DoorState::Closed : DoorState::ClosedLooping;
    if (revertPending) {
      Open();
      revertPending = false;
    }
  }
}

}  // namespace vantorq
