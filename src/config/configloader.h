#pragma once
// Loading and saving of the game's configuration.

#include "common/log/log.h"

namespace vantorq::config {

// Built-in defaults, then the configuration file, then the user file.
void LoadGameConfig();
// Writes the user file.
void SaveGameConfig();
// The logging outputs as the configuration sets them.
logging::LogSettings ReadLogSettings();
// `debug.startup.wait_for_key`.
bool ReadWaitForKeyAtStartup();

}  // namespace vantorq::config
