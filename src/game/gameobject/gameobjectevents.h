#pragma once
// The events of the shutdown handshake. All are posted at once on the
// object's own queue.
//
// A component that needs time to finish: on ShutdownComponentEvent it posts
// WaitForComponentShutdown with itself, and when done, exactly once,
// ComponentShutdownComplete with itself. The object leaves the world when every
// component that asked to be waited for has completed.

#include "eventsystem/eventqueue.h"

namespace vantorq {

class ComponentBase;
class GameObject;

struct StartGameObjectShutdown : eventsystem::Event<StartGameObjectShutdown, 0> {};

struct ShutdownComponentEvent : eventsystem::Event<ShutdownComponentEvent, 0> {};

struct WaitForComponentShutdown : eventsystem::Event<WaitForComponentShutdown, 0> {
  WaitForComponentShutdown() = default;
  explicit WaitForComponentShutdown(ComponentBase* c) : component(c) {}
  ComponentBase* component = nullptr;
};

struct ComponentShutdownComplete : eventsystem::Event<ComponentShutdownComplete, 0> {
  ComponentShutdownComplete() = default;
  explicit ComponentShutdownComplete(ComponentBase* c) : component(c) {}
  ComponentBase* component = nullptr;
};

// Posted by the object's destructor once its destroy listeners have run.
struct OnBeforeGameObjectDestroyed : eventsystem::Event<OnBeforeGameObjectDestroyed, 0> {
  OnBeforeGameObjectDestroyed() = default;
  explicit OnBeforeGameObjectDestroyed(GameObject* o) : object(o) {}
  GameObject* object = nullptr;
};

}  // namespace vantorq
