#pragma once
// Checks shared by the sender and collector tests.

#include <string>

#include "common/telemetry/telemetrysettings.h"
#include "loopbackhttpserver.h"

namespace vantorq::telemetry::test {

inline const std::string kTestKey = "test-key-0123456789-0123456789-01234567";

// The inflated text of a zlib (RFC 1950) body; throws when it is not one.
std::string Inflate(const std::string& body);
// Base64 of HMAC-SHA256 over the body with the key.
std::string ExpectedAuthorization(const std::string& body, const std::string& key = kTestKey);
// Settings for a server on loopback with the test key and short time-outs.
TelemetrySettings SettingsFor(const std::string& baseUrl);
// An init answer that enables the sender.
vantorq::test::HttpReply InitReply(bool enabled = true, long offset = 0);

}  // namespace vantorq::telemetry::test
