/*
 * Gives the sender tests a second opinion on what was sent, by inflating bodies with zlib and
 * computing signatures with libsodium directly. It also builds the settings and init replies that
 * those tests start from.
 */
#include "telemetrytesthelpers.h"

#include <sodium.h>
#include <zlib.h>

#include <stdexcept>

#include "telemetry/telemetrydata.h"
#include "util/base64/base64.h"

namespace vantorq::telemetry::test {

std::string Inflate(const std::string& body) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw std::runtime_error("inflateInit failed");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  stream.avail_in = static_cast<uInt>(body.size());
  std::string text;
  char buffer[4096];
  int result = Z_OK;
  // Each round yields up to 4096 bytes, so 10000 bytes of text arrive as 4096, 4096 and 1808.
  // Truncated input ends the loop with an error code instead of Z_STREAM_END, and the stream is
  // freed before the throw.
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    text.append(buffer, sizeof buffer - stream.avail_out);
  }
  inflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("not a complete zlib stream");
  return text;
}

std::string ExpectedAuthorization(const std::string& body, const std::string& key) {
  unsigned char digest[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_state state;
  // The init, update and final calls accept a key of any length; the one-shot function takes
  // exactly 32 bytes, and kTestKey has 39.
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()),
                              key.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(body.data()),
                                body.size());
  crypto_auth_hmacsha256_final(&state, digest);
  return Base64Encode(digest);
}

TelemetrySettings SettingsFor(const std::string& baseUrl) {
  TelemetrySettings settings;
  settings.baseAddress = baseUrl;
  settings.authorizationKey = kTestKey;
  settings.connectTimeout = std::chrono::milliseconds(2000);
  settings.transferTimeout = std::chrono::milliseconds(3000);
  return settings;
}

// The time is taken at the call, so build the reply shortly before it is used.
vantorq::test::HttpReply InitReply(bool enabled, long offset) {
  return {200,
          std::string(R"({"enabled":)") + (enabled ? "true" : "false") + R"(,"server_ts":)" +
              std::to_string(data::SecondsSinceEpoch() + offset) + "}",
          false};
}

}  // namespace vantorq::telemetry::test
