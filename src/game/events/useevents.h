#pragma once
// How objects in the world are used by the player. Every event is
// dispatched at once on the used object's own queue.

#include "eventsystem/eventqueue.h"

namespace vantorq {

class GameObject;

// The use button went down (pressed) or up while `user` touches the object.
struct UseObjectEvent : eventsystem::Event<UseObjectEvent> {
  UseObjectEvent() = default;
  UseObjectEvent(GameObject* by, bool down) : user(by), pressed(down) {}
  GameObject* user = nullptr;
  bool pressed = false;
};

// The use happens now; `user` may be null.
struct ExecuteObjectUseEvent : eventsystem::Event<ExecuteObjectUseEvent> {
  ExecuteObjectUseEvent() = default;
  explicit ExecuteObjectUseEvent(GameObject* by) : user(by) {}
  GameObject* user = nullptr;
};

// The object's own components allow or forbid its use.
struct SetObjectUsableState : eventsystem::Event<SetObjectUsableState> {
  SetObjectUsableState() = default;
  explicit SetObjectUsableState(bool state) : usable(state) {}
  bool usable = true;
};

// How far a held use has come, 0 to 1.
struct UseProgressEvent : eventsystem::Event<UseProgressEvent> {
  UseProgressEvent() = default;
  explicit UseProgressEvent(float value) : progress(value) {}
  float progress = 0.0f;
};

}  // namespace vantorq
