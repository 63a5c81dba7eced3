#pragma once
// VANTORQ_ASSERT(condition, message) guards internal invariants: a failed check
// writes one ERROR record and breaks into an attached debugger; execution then
// goes on, so the code after a check must cope with the failure.

#include <sstream>

namespace vantorq::platform::detail {
void internal_assert(const std::stringstream& text);
void BreakIfDebuggerAttached();
}  // namespace vantorq::platform::detail

#define VANTORQ_ASSERT(condition, message) VANTORQ_ASSERT_AS(condition, #condition, message)

// VANTORQ_ASSERT with the condition reported as the given text: the check in
// the terms its callers know, where the code tests it in other terms.
#define VANTORQ_ASSERT_AS(condition, expression, message)                                         \
  do {                                                                                            \
    if (!(condition)) {                                                                           \
      std::stringstream vantorqAssertText_;                                                       \
      vantorqAssertText_ << "Assertion '" << expression << "' failed in " << __FILE__ << " line " \
                         << __LINE__ << ": " << message;                                          \
      ::vantorq::platform::detail::internal_assert(vantorqAssertText_);                           \
      ::vantorq::platform::detail::BreakIfDebuggerAttached();                                     \
    }                                                                                             \
  } while (false)
