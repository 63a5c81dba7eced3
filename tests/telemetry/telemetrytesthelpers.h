#pragma once
// Checks shared by the sender and collector tests.

#include <string>

#include "loopbackhttpserver.h"
#include "telemetry/telemetrydata.h"
#include "telemetry/telemetrysettings.h"

namespace vantorq::telemetry::test {

inline const std::string kTestKey = "test-key-0123456789-0123456789-01234567";

// A header with fixed values, so documents and archives can be compared whole.
inline data::EventInfo FixedHeader(data::EventType type, std::string eventId = "e-1") {
  data::EventInfo info;
  info.eventType = type;
  info.timestamp = 1546300800;
  info.platform = "Debian 12";
  info.build = "1.2.3+4/x64";
  info.userUuid = "u-1";
  info.eventId = std::move(eventId);
  return info;
}

// The inflated text of a zlib (RFC 1950) body; throws when it is not one.
std::string Inflate(const std::string& body);
// Base64 of HMAC-SHA256 over the body with the key.
std::string ExpectedAuthorization(const std::string& body, const std::string& key = kTestKey);
// Settings for a server on loopback with the test key and short time-outs.
TelemetrySettings SettingsFor(const std::string& baseUrl);
// An init answer that enables the sender.
vantorq::test::HttpReply InitReply(bool enabled = true, long offset = 0);

}  // namespace vantorq::telemetry::test
