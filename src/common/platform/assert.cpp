#include "common/platform/assert.h"

#include <csignal>

#include "common/log/log.h"
#include "common/platform/platform.h"

namespace vantorq::platform::detail {

void internal_assert(const std::stringstream& text) {
  // The record carries this function's location; the check's is in the text.
  logging::detail::LogError(text, __FILE__, __LINE__, __PRETTY_FUNCTION__);
}

void BreakIfDebuggerAttached() {
  if (IsDebuggerAttached()) std::raise(SIGTRAP);
}

}  // namespace vantorq::platform::detail
