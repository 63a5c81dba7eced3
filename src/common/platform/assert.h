#pragma once
// VANTORQ_ASSERT(condition, message) guards internal invariants: a failed check
// writes one ERROR record and breaks into an attached debugger; execution then
// goes on, so the code after a check must cope with the failure.

#include <sstream>

namespace vantorq::platform::detail {
void internal_assert(const std::stringstream& text);
void BreakIfDebuggerAttached();
}  // namespace vantorq::platform::detail

#define VANTORQ_ASSERT(condition, message)                                                   \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::stringstream vantorqAssertText_;                                                  \
      vantorqAssertText_ << "Assertion '" << #condition << "' failed in " << __FILE__ << " line " \
                         << __LINE__ << ": " << message;                                     \
      ::vantorq::platform::detail::internal_assert(vantorqAssertText_);                      \
      ::vantorq::platform::detail::BreakIfDebuggerAttached();                                \
    }                                                                                        \
  } while (false)
