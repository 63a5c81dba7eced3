#pragma once
// Records the events of one type that reach an object's own queue, or the
// global queue when it is dispatched.

#include <vector>

#include "game/gameobject/gameobject.h"

namespace vantorq::test {

template <typename E>
class EventRecorder {
 public:
  explicit EventRecorder(GameObject* object)
      : connection_(object->GetEventQueue().Connect(this, &EventRecorder::On)) {}
  void On(const E& event) { events.push_back(event); }
  std::vector<E> events;

 private:
  eventsystem::ScopedConnection connection_;
};

template <typename E>
class GlobalEventRecorder {
 public:
  GlobalEventRecorder()
      : connection_(eventsystem::GlobalEventQueue::Connect(this, &GlobalEventRecorder::On)) {}
  void On(const E& event) { events.push_back(event); }
  std::vector<E> events;

 private:
  eventsystem::ScopedConnection connection_;
};

}  // namespace vantorq::test
