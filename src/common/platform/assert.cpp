#include "common/platform/assert.h"

#include <signal.h>

#include <csignal>
#include <mutex>

#include "common/log/log.h"
#include "common/platform/platform.h"

namespace vantorq::platform::detail {

void internal_assert(const std::stringstream& text) {
  // The record carries this function's location; the check's is in the text.
  logging::detail::LogError(text, __FILE__, __LINE__, __PRETTY_FUNCTION__);
}

void BreakIfDebuggerAttached() {
  if (!IsDebuggerAttached()) return;
  // A tracer sees the trap even while it is ignored: a debugger stops there,
  // while one that passes signals on (strace, ltrace) hands it back and the
  // ignored trap does nothing. A failed check never ends the process.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (::sigaction(SIGTRAP, &ignore, &previous) != 0) return;
  ::raise(SIGTRAP);
  ::sigaction(SIGTRAP, &previous, nullptr);
}

}  // namespace vantorq::platform::detail
