#pragma once
// Who an object should go for, and what it has seen: posted at once on the
// named object's own queue.

#include "eventsystem/eventqueue.h"

namespace vantorq {

class GameObject;

// Gives a freshly created enemy the player as its target.
struct SetTargetEvent : eventsystem::Event<SetTargetEvent> {
  SetTargetEvent() = default;
  explicit SetTargetEvent(GameObject* object) : target(object) {}
  GameObject* target = nullptr;
};

// An enemy has noticed its target (health bars and towers listen).
struct TargetSeenEvent : eventsystem::Event<TargetSeenEvent> {
  TargetSeenEvent() = default;
  explicit TargetSeenEvent(GameObject* object) : target(object) {}
  GameObject* target = nullptr;
};

// Turns the object's bone aiming on or off.
struct EnableAimingEvent : eventsystem::Event<EnableAimingEvent> {
  EnableAimingEvent() = default;
  explicit EnableAimingEvent(bool on) : enabled(on) {}
  bool enabled = false;
};

// The object the bone aiming turns towards; null for none.
struct AimAtTargetEvent : eventsystem::Event<AimAtTargetEvent> {
  AimAtTargetEvent() = default;
  explicit AimAtTargetEvent(GameObject* object) : target(object) {}
  GameObject* target = nullptr;
};

}  // namespace vantorq
