#pragma once
// What the telemetry collector and sender take from outside: the player's
// choice, the server and its key, and the time-outs.

#include <chrono>
#include <string>

namespace vantorq::telemetry {

struct TelemetrySettings {
  // `game.cvar.allow_telemetry`: whether the send thread may start.
  bool allowTelemetry = true;
  // The server's base address ("http://host:port" or https), without a
  // trailing slash; from VANTORQ_TELEMETRY_URL. Empty: nothing is sent.
  std::string baseAddress;
  // The shared secret that signs every request; from VANTORQ_TELEMETRY_KEY.
  // Never logged. Empty: nothing is sent.
  std::string authorizationKey;
  std::chrono::milliseconds connectTimeout{3000};
  std::chrono::milliseconds transferTimeout{5000};

  // Both the address and the key are known.
  bool HasServer() const { return !baseAddress.empty() && !authorizationKey.empty(); }

  // Defaults with the address and key taken from the environment.
  static TelemetrySettings FromEnvironment();
};

}  // namespace vantorq::telemetry
