#pragma once
// The events by which level data wires objects together: a trigger tells each
// of its targets that it went off (TriggerEvent) and sends them a named user
// event (CustomUserEvent). Both are dispatched at once on the target's queue.
// Receivers compare the user event's name with fixed words ("open_door",
// "start_follow", "start_teleport", ...) and ignore the names they do not know.

#include <string>
#include <utility>

#include "eventsystem/eventqueue.h"

namespace vantorq {

class GameObject;

struct TriggerEvent : eventsystem::Event<TriggerEvent> {
  TriggerEvent() = default;
  TriggerEvent(GameObject* by, bool in) : user(by), entered(in) {}
  // Who set the trigger off; lives during the dispatch, may be null.
  GameObject* user = nullptr;
  // True for an enter (or a toggle to on), false for a leave.
  bool entered = false;
};

struct CustomUserEvent : eventsystem::Event<CustomUserEvent> {
  CustomUserEvent() = default;
  CustomUserEvent(std::string eventName, std::string eventData)
      : name(std::move(eventName)), data(std::move(eventData)) {}
  std::string name;
  std::string data;
};

}  // namespace vantorq
