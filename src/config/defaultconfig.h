#pragma once
// The built-in defaults: every configuration key the game knows, each with
// its value. This table is the one place where keys are declared.

#include "util/datastore/datastore.h"

namespace vantorq::config::detail {

DataStore BuildDefaultConfig();
// Replaces the store's whole content with the defaults.
void ResetToDefaults(DataStore& store);

}  // namespace vantorq::config::detail
