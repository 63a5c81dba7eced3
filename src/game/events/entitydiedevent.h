#pragma once
// Posted on an entity's own object when its hit points reach 0. The object is
// removed afterwards unless a listener sets *keepAlive.

#include "eventsystem/eventqueue.h"

namespace vantorq {

struct EntityDiedEvent : eventsystem::Event<EntityDiedEvent> {
  bool* keepAlive = nullptr;  // not owned; false when sent
};

}  // namespace vantorq
