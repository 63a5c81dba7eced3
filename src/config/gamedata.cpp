#include "config/gamedata.h"

namespace vantorq::config {
void UpdateGlobalGamedata() {}
}  // namespace vantorq::config
