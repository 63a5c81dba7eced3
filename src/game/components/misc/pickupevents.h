#pragma once
// Money changes of the collector: a pickup (amount above 0) or a payment
// (below 0); currency 0 is coins, 1 circuits.

#include <cstdint>

#include "eventsystem/eventqueue.h"

namespace vantorq {

class GameObject;

struct MoneyPickupEvent : eventsystem::Event<MoneyPickupEvent> {
  GameObject* source = nullptr;
  std::int32_t amount = 0;
  std::int32_t currency = 0;
  bool flag = false;
};

}  // namespace vantorq
