#pragma once
// The ways the debug window can end the run on demand, to try out the crash
// reporting: each fails in its own way, and the installed crash handlers
// report it as they would any real failure.

#include <vector>

namespace vantorq::debug {

struct CrashButton {
  const char* label;
  void (*crash)();
};

// In the order the window shows them.
const std::vector<CrashButton>& CrashButtons();

}  // namespace vantorq::debug
