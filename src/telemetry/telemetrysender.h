#pragma once
// HTTP client of the telemetry server: the init exchange, then one signed,
// compressed record per insert request. Lives on the send thread only.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "telemetry/telemetrydata.h"
#include "telemetry/telemetrysettings.h"

namespace vantorq {
class ThrottledLog;
}

namespace vantorq::telemetry {

class TelemetrySender {
 public:
  // cancel, when given, aborts a request in progress once it becomes true
  // (shutdown must not wait for a silent server). initLines, when given,
  // holds the lines of SendInitEvent: a sender made again and again (a send
  // thread at each start) would repeat them at will.
  explicit TelemetrySender(const TelemetrySettings& settings,
                           const std::atomic<bool>* cancel = nullptr,
                           ThrottledLog* initLines = nullptr);
  ~TelemetrySender();
  TelemetrySender(const TelemetrySender&) = delete;
  TelemetrySender& operator=(const TelemetrySender&) = delete;

  // POST "<base>/init" with an empty body; enables the sender on a valid answer.
  void SendInitEvent();
  // 0 without a request while not enabled; else the status of "<base>/insert".
  int SendTelemetryEvent(const TelemetryRecord& record);
  // One request; leaves the status (-1 on any failure) and the response.
  void Post(const std::string& address, const std::string& text);

  bool IsEnabled() const { return enabled_; }
  int GetStatus() const { return status_; }
  std::int32_t GetTimeOffset() const { return timeOffset_; }
  std::string GetResponseText() const { return std::string(response_.begin(), response_.end()); }

  // The transfer library's write callback: takes the whole block while the
  // answer stays within kMaxResponseBytes, and ends the transfer when it
  // would not (the request then fails with status -1).
  static std::size_t WriteResponse(char* data, std::size_t size, std::size_t count, void* sender);

  // The server answers with a few dozen bytes.
  static constexpr std::size_t kMaxResponseBytes = 64 * 1024;

 private:
  std::vector<char> response_;
  int status_ = -1;
  bool enabled_ = false;
  std::string baseAddress_;
  std::int32_t timeOffset_ = 0;
  void* curl_ = nullptr;

  std::string key_;
  long connectTimeoutMs_;
  long transferTimeoutMs_;
  const std::atomic<bool>* cancel_;
  ThrottledLog* initLines_;

  // A line of SendInitEvent, at DEBUG.
  void LogInit(const std::string& text);
};

}  // namespace vantorq::telemetry
