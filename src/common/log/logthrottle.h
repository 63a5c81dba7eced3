#pragma once
// Keeps a kind of log line that outside input can repeat at will (a page's
// queries, console output, navigations, sounds or purchases it asks for) from
// flooding the log: the first lines of a period are logged, the rest only
// counted, and the count is reported once the period is over.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/log/log.h"

namespace vantorq {

class LogThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  explicit LogThrottle(std::size_t linesPerPeriod = 10,
                       Clock::duration period = std::chrono::seconds(10))
      : linesPerPeriod_(linesPerPeriod), period_(period) {}

  // Whether a line at `now` may be logged. `heldBack` becomes the number of
  // lines held back in the period that has just ended (to be reported before
  // this line), else 0.
  bool Admit(Clock::time_point now, std::uint64_t& heldBack);
  bool Admit(std::uint64_t& heldBack) { return Admit(Clock::now(), heldBack); }
  // Lines held back in the current period (for a last report).
  std::uint64_t HeldBack() const { return heldBack_; }
  // Once that count is reported.
  void ForgetHeldBack() { heldBack_ = 0; }

 private:
  std::size_t linesPerPeriod_;
  Clock::duration period_;
  bool started_ = false;
  Clock::time_point periodStart_{};
  std::size_t linesInPeriod_ = 0;
  std::uint64_t heldBack_ = 0;
};

// A kind of log line under a LogThrottle that reports what it held back, at
// the line's level: "<tag><count> more <what> not logged", before the next
// line it lets through and once more when it goes. For one thread.
//   ThrottledLog refusals_{logging::kWarn, "[shop] ", "refused purchases"};
//   VANTORQ_LOG_THROTTLED(refusals_, "item " << id << " is sold already");
class ThrottledLog {
 public:
  using Clock = LogThrottle::Clock;

  ThrottledLog(int level, std::string tag, std::string what, std::size_t linesPerPeriod = 10,
               Clock::duration period = std::chrono::seconds(10));
  ~ThrottledLog();
  ThrottledLog(const ThrottledLog&) = delete;
  ThrottledLog& operator=(const ThrottledLog&) = delete;

  int Level() const { return level_; }
  // Whether a line may be logged now; reports the lines held back before.
  bool Admit() { return Admit(Clock::now()); }
  bool Admit(Clock::time_point now);
  // Reports the lines held back so far in the period and counts afresh: for
  // an owner that outlives the log.
  void ReportHeldBack();

 private:
  void Report(std::uint64_t heldBack) const;

  int level_;
  std::string tag_;
  std::string what_;
  LogThrottle throttle_;
};

}  // namespace vantorq

#define VANTORQ_LOG_THROTTLED(throttled, streamExpr)          \
  do {                                                        \
    ::vantorq::ThrottledLog& vantorqThrottled_ = (throttled); \
    if (vantorqThrottled_.Admit()) {                          \
      VANTORQ_LOG_AT(vantorqThrottled_.Level(), streamExpr);  \
    }                                                         \
  } while (false)
