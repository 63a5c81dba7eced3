/*
 * Runs a door as a state machine driven by use events, named user events and the ends of its own
 * animations. Requests pass through Request_, which may arm an automatic return, and then Move_,
 * which changes the state and posts the animations. OnAnimationEvent settles a moving door into
 * its resting or looping state and carries out an armed return.
 */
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
  // Sets the state alone; no animation or loop is posted for the starting position.
  state = PropertyGet::as<bool>(data, "isOpen") ? DoorState::Open : DoorState::Closed;
  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &DoorComponent::OnUseObject));
  connections.push_back(queue.Connect(this, &DoorComponent::OnCustomUserEvent));
  connections.push_back(queue.Connect(this, &DoorComponent::OnAnimationEvent));
}

void DoorComponent::Move_(bool open) {
  const DoorState moving = open ? DoorState::Opening : DoorState::Closing;
  const DoorState there = open ? DoorState::Open : DoorState::Closed;
  const DoorState looping = open ? DoorState::OpenLooping : DoorState::ClosedLooping;
  // A door already at, or on its way to, the wanted side ignores the request unless events are
  // forced. The opposite request is accepted in mid-move: a closing door told to open becomes
  // Opening, and the end of the close animation then no longer counts.
  if (!forceDoorEvents && (state == moving || state == there || state == looping)) return;
  state = moving;
  gameObject->PostEvent(SetAnimationEvent(open ? openAnimation : closeAnimation, false));
  const std::string& loop = open ? openLoop : closeLoop;
  if (loop.empty()) return;
  SetAnimationEvent queued(loop, true);
  // Queued so that the loop follows the move animation instead of replacing it.
  queued.queue = true;
  gameObject->PostEvent(queued);
}

void DoorComponent::Open() { Move_(true); }

void DoorComponent::Close() { Move_(false); }

void DoorComponent::Request_(bool open) {
  // Armed even when the door refuses the request: it undoes the next
  // transition that completes.
  if (alwaysRevertState) revertPending = true;
  Move_(open);
}

void DoorComponent::OnUseObject(const UseObjectEvent& event) {
  // The release of the use key is ignored, otherwise one press could count twice.
  if (!event.pressed) return;
  if (state == DoorState::Open || state == DoorState::OpenLooping) {
    Request_(false);
  } else if (state == DoorState::Closed || state == DoorState::ClosedLooping) {
    Request_(true);
  }
}

void DoorComponent::OnCustomUserEvent(const CustomUserEvent& event) {
  if (event.name == "open_door") {
    Request_(true);
  } else if (event.name == "close_door") {
    Request_(false);
  }
}

void DoorComponent::OnAnimationEvent(const SpineTimelineEvent& event) {
  // Both the state and the animation name must match, so the completed rounds of a loop do not
  // count as another arrival.
  const bool opened = state == DoorState::Opening && event.IsAnimationComplete(openAnimation);
  const bool closed = state == DoorState::Closing && event.IsAnimationComplete(closeAnimation);
  if (!opened && !closed) return;
  if (opened) {
    state = openLoop.empty() ? DoorState::Open : DoorState::OpenLooping;
  } else {
    state = closeLoop.empty() ? DoorState::Closed : DoorState::ClosedLooping;
  }
  if (revertPending) {
    // Calls Move_ rather than Request_, which would arm the return again and keep the door
    // swinging. A closed door that is used thus opens, closes once and rests. The state is settled
    // above first, because Move_ decides by it.
    Move_(!opened);
    revertPending = false;
  }
}

}  // namespace vantorq
