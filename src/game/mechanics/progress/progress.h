#pragma once
// Bought upgrade tiers of the progress table.

#include <string>

namespace vantorq::progress {

// The summed value of the bought tiers of the upgrade `key`.
float GetValue(const std::string& key);

}  // namespace vantorq::progress
