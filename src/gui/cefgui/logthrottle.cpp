/*
 * Counts lines per period; a new period starts with the first call after the old one has run out,
 * not on a timer.
 */
#include "gui/cefgui/logthrottle.h"

namespace vantorq {

bool LogThrottle::Admit(Clock::time_point now, std::uint64_t& heldBack) {
  heldBack = 0;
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

}  // namespace vantorq
