#pragma once
// Keeps a kind of log line that outside input can repeat at will (a page's
// queries, console output, navigations) from flooding the log: the first
// lines of a period are logged, the rest only counted, and the count is
// reported once the period is over.

#include <chrono>
#include <cstddef>
#include <cstdint>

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

 private:
  std::size_t linesPerPeriod_;
  Clock::duration period_;
  bool started_ = false;
  Clock::time_point periodStart_{};
  std::size_t linesInPeriod_ = 0;
  std::uint64_t heldBack_ = 0;
};

}  // namespace vantorq
