#include "game/steam/steaminit.h"

#include "common/log/log.h"

namespace vantorq::steam {

void InitSteam() {
  // This build links no Steam client library, so the client can never be
  // reached: take the path of a failed initialisation.
  VANTORQ_LOG_WARN("[steam] unable to initialize steam");
}

void SteamAPIDebugTextHook(int /*severity*/, const char* text) {
  VANTORQ_LOG_WARN((text ? text : ""));
}

}  // namespace vantorq::steam
