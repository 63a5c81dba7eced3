/*
 * Logs a warning instead of starting Steam, then returns normally.
 */
#include "game/steam/steam.h"

#include "common/log/log.h"

namespace vantorq::steam {
void InitSteam() { VANTORQ_LOG_WARN("[steam] unable to init steam: no steam client in this build"); }
}  // namespace vantorq::steam
