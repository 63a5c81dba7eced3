/*
 * Talks to the telemetry server over one reused curl handle. SendInitEvent has to come first:
 * until an answer enables the sender, SendTelemetryEvent returns 0 without a request. Both go
 * through Post, which compresses the text, signs the compressed bytes and leaves the outcome in
 * status_ and response_ until the next request. There is no lock, so the calls belong on one
 * thread; the cancel flag is atomic and may be set from another.
 */
#include "telemetry/telemetrysender.h"

#include <curl/curl.h>
#include <rapidjson/document.h>
#include <sodium.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>

#include "common/log/log.h"
#include "common/log/logthrottle.h"
#include "common/platform/runtimeerror.h"
#include "telemetry/telemetryjson.h"
#include "util/base64/base64.h"
#include "util/json/json.h"

namespace vantorq::telemetry {

namespace {
// RFC 1950 (zlib) stream at the strongest level. False when zlib refuses.
bool Compress(const std::string& text, std::vector<std::uint8_t>& out) {
  // compressBound gives the worst case, so the output cannot run out of room. Empty text, as sent
  // to /init, still makes a stream of 8 bytes.
  uLong bound = compressBound(static_cast<uLong>(text.size()));
  out.resize(bound);
  // Holds the room available before the call and the bytes written after it; the buffer is then
  // cut to that length so that no padding is signed or sent.
  uLongf length = bound;
  int result = compress2(out.data(), &length, reinterpret_cast<const Bytef*>(text.data()),
                         static_cast<uLong>(text.size()), 9);
  if (result != Z_OK) return false;
  out.resize(length);
  return true;
}

// HMAC-SHA256 over the compressed bytes, so a receiver has to check it before inflating. The init,
// update and final steps accept a key of any length, unlike libsodium's one-call form. The 32-byte
// digest is exactly what Base64Encode reads.
std::string Sign(const std::vector<std::uint8_t>& body, const std::string& key) {
  unsigned char digest[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()),
                              key.size());
  crypto_auth_hmacsha256_update(&state, body.data(), body.size());
  crypto_auth_hmacsha256_final(&state, digest);
  sodium_memzero(&state, sizeof state);
  return Base64Encode(digest);
}

// A nonzero result makes curl abort the transfer, and Post then leaves status -1. Without a flag
// nothing is cancelled.
int Progress(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* flag = static_cast<const std::atomic<bool>*>(cancel);
  return flag && flag->load() ? 1 : 0;
}

std::string StripTrailingSlashes(std::string address) {
  while (!address.empty() && address.back() == '/') address.pop_back();
  return address;
}
}  // namespace

TelemetrySettings TelemetrySettings::FromEnvironment() {
  TelemetrySettings settings;
  if (const char* url = std::getenv("VANTORQ_TELEMETRY_URL")) {
    settings.baseAddress = StripTrailingSlashes(url);
  }
  if (const char* key = std::getenv("VANTORQ_TELEMETRY_KEY")) settings.authorizationKey = key;
  return settings;
}

TelemetrySender::TelemetrySender(const TelemetrySettings& settings, const std::atomic<bool>* cancel,
                                 ThrottledLog* initLines)
    : baseAddress_(StripTrailingSlashes(settings.baseAddress)),
      key_(settings.authorizationKey),
      connectTimeoutMs_(static_cast<long>(settings.connectTimeout.count())),
      transferTimeoutMs_(static_cast<long>(settings.transferTimeout.count())),
      cancel_(cancel),
      initLines_(initLines) {
  if (sodium_init() < 0) VANTORQ_LOG_WARN("[telemetry] unable to initialize libsodium");
  // A null handle is tolerated: Post returns at once with status -1, so the init exchange fails
  // and the sender stays disabled.
  curl_ = curl_easy_init();
  if (!curl_) VANTORQ_LOG_WARN("unable to initialize curl");
}

TelemetrySender::~TelemetrySender() {
  if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
  sodium_memzero(key_.data(), key_.size());
}

std::size_t TelemetrySender::WriteResponse(char* data, std::size_t size, std::size_t count,
                                           void* sender) {
  auto* self = static_cast<TelemetrySender*>(sender);
  const std::size_t bytes = size * count;
  // Subtracting from the limit avoids an overflow in adding the sizes. It cannot go below zero,
  // because response_ never grows past the limit here.
  if (bytes > kMaxResponseBytes - self->response_.size()) {
    VANTORQ_LOG_WARN("[telemetry] the server's answer is larger than "
                     << kMaxResponseBytes << " bytes; the request is dropped");
    // Anything but the size given ends the transfer with a write error.
    return 0;
  }
  self->response_.insert(self->response_.end(), data, data + bytes);
  return bytes;
}

void TelemetrySender::Post(const std::string& address, const std::string& text) {
  // Reset before anything can fail, so every early return below leaves status -1 and no old
  // answer.
  response_.clear();
  status_ = -1;
  if (!curl_) return;
  CURL* curl = static_cast<CURL*>(curl_);

  std::vector<std::uint8_t> body;
  if (!Compress(text, body)) {
    VANTORQ_LOG_WARN("[telemetry] unable to compress request body [address: '" << address << "']");
    return;
  }
  std::string authorization = "Authorization: " + Sign(body, key_);

  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Content-Type: application/json");
  // The server reads the zlib stream under this header.
  headers = curl_slist_append(headers, "Content-Encoding: gzip");
  headers = curl_slist_append(headers, authorization.c_str());

  CURLcode result = curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (result != CURLE_OK) {
    std::fprintf(stderr, "curl_easy_setopt() failed: %s\n", curl_easy_strerror(result));
    curl_slist_free_all(headers);
    return;
  }
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // curl keeps just the pointer, so body must live until the transfer ends. The size is set
  // separately because compressed bytes can contain zeros, where curl would otherwise stop
  // counting.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "libcurl-agent/1.0");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &TelemetrySender::WriteResponse);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
  // A silent server must not hold the send thread, nor the shutdown that joins it.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs_);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, transferTimeoutMs_);
  // Despite its name this turns progress calls on; without it curl would not call Progress and
  // cancel_ would have no effect.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, cancel_);

  result = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  // The handle outlives this call but the header list and body do not, so their pointers are
  // cleared before the next use.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
  // A transfer that broke off may have left part of an answer in response_, so status_ decides
  // whether it counts. An HTTP error such as 500 is no curl error and arrives below as status 500.
  if (result != CURLE_OK) {
    std::fprintf(stderr, "curl_easy_perform() failed: %s\n", curl_easy_strerror(result));
    return;
  }
  long code = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
  status_ = static_cast<int>(code);
}

void TelemetrySender::LogInit(const std::string& text) {
  if (initLines_ == nullptr) {
    VANTORQ_LOG_DEBUG(text);
    return;
  }
  VANTORQ_LOG_THROTTLED(*initLines_, text);
}

void TelemetrySender::SendInitEvent() {
  Post(baseAddress_ + "/init", "");
  if (status_ != 200) {
    LogInit("[telemetry] unable to initialize sender for endpoint '" + baseAddress_ + "'");
    return;
  }
  std::string text = GetResponseText();
  rapidjson::Document document;
  try {
    json::Parse(text.c_str(), text.size(), document);
  } catch (const RuntimeError& e) {
    LogInit(std::string("[telemetry] unable to handle init response:\n") + e.what());
    return;
  }
  // The order matters: HasMember needs an object, and reading an absent member is an assertion
  // failure in RapidJSON. Leaving here keeps enabled_ and timeOffset_ as they were.
  if (!document.IsObject() || !document.HasMember("enabled") || !document.HasMember("server_ts") ||
      !document["server_ts"].IsInt64()) {
    return;
  }
  enabled_ = document["enabled"].IsTrue();
  auto serverSeconds = static_cast<std::int32_t>(document["server_ts"].GetInt64());
  auto localSeconds = static_cast<std::int32_t>(data::SecondsSinceEpoch());
  // Unsigned subtraction wraps where signed could overflow. Server 1000 and local 1010 give
  // 4294967286, which converts to -10: a negative offset means the local clock is ahead.
  timeOffset_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(serverSeconds) -
                                          static_cast<std::uint32_t>(localSeconds));
  LogInit("[telemetry] sender initialized for endpoint '" + baseAddress_ + "' (enabled: " +
          (enabled_ ? "1" : "0") + ", time_offset: " + std::to_string(timeOffset_) + ")");
}

int TelemetrySender::SendTelemetryEvent(const TelemetryRecord& record) {
  if (!enabled_) return 0;
  std::string text;
  try {
    // Built before any request, so a record that cannot be written returns -1 while status_ still
    // describes the previous request.
    text = ToInsertDocument(record);
  } catch (const std::exception& e) {
    VANTORQ_LOG_WARN("[telemetry] " << e.what());
    return -1;
  }
  Post(baseAddress_ + "/insert", text);
  if (status_ == 200) {
    VANTORQ_LOG_DEBUG("[telemetry] successfully pushed event");
  } else {
    VANTORQ_LOG_DEBUG("[telemetry] unable to push event:" << GetResponseText());
  }
  return status_;
}

}  // namespace vantorq::telemetry
