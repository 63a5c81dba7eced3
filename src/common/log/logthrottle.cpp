/*
 * Counts lines per period and turns the surplus into one summary line. ThrottledLog::Admit asks
 * its LogThrottle, logs any count handed back, and only then lets the caller write.
 */
#include "common/log/logthrottle.h"

#include <utility>

namespace vantorq {

bool LogThrottle::Admit(Clock::time_point now, std::uint64_t& heldBack) {
  heldBack = 0;
  // A period starts with a line, not on a fixed grid. With 10 lines per 10 s, 25 lines from second
  // 0 to 5 give 10 admitted and 15 held back; a line at second 12 hands back 15 and opens a new
  // period.
  if (!started_ || now - periodStart_ >= period_) {
    heldBack = heldBack_;
    started_ = true;
    periodStart_ = now;
    linesInPeriod_ = 0;
    heldBack_ = 0;
  }
  if (linesInPeriod_ < linesPerPeriod_) {
    ++linesInPeriod_;
    return true;
  }
  ++heldBack_;
  return false;
}

ThrottledLog::ThrottledLog(int level, std::string tag, std::string what, std::size_t linesPerPeriod,
                           Clock::duration period)
    : level_(level),
      tag_(std::move(tag)),
      what_(std::move(what)),
      throttle_(linesPerPeriod, period) {}

ThrottledLog::~ThrottledLog() { ReportHeldBack(); }

void ThrottledLog::ReportHeldBack() {
  Report(throttle_.HeldBack());
  // Keeps the destructor from reporting the same lines again; the period and its used-up allowance
  // stay.
  throttle_.ForgetHeldBack();
}

bool ThrottledLog::Admit(Clock::time_point now) {
  std::uint64_t heldBack = 0;
  const bool admitted = throttle_.Admit(now, heldBack);
  Report(heldBack);
  return admitted;
}

void ThrottledLog::Report(std::uint64_t heldBack) const {
  if (heldBack > 0) VANTORQ_LOG_AT(level_, tag_ << heldBack << " more " << what_ << " not logged");
}

}  // namespace vantorq
