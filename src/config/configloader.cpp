#include "config/configloader.h"

namespace vantorq::config {
void LoadGameConfig() { VANTORQ_LOG_DEBUG("[config] using built-in defaults"); }
void SaveGameConfig() {}
logging::LogSettings ReadLogSettings() { return {}; }
bool ReadWaitForKeyAtStartup() { return false; }
}  // namespace vantorq::config
