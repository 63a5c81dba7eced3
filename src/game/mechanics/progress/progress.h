#pragma once
// Bought upgrade tiers of the progress table.

#include <string>

#include "eventsystem/eventqueue.h"

namespace vantorq {

// Announced on the global event queue when the player buys an upgrade tier.
struct NotifyProgressUpdate : eventsystem::Event<NotifyProgressUpdate> {
  std::string upgradeId;  // empty when not a single upgrade changed
  int value = 0;
};

}  // namespace vantorq

namespace vantorq::progress {

// The summed value of the bought tiers of the upgrade `key`.
float GetValue(const std::string& key);

}  // namespace vantorq::progress
