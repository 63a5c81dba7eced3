#include "exception/crashreporter.h"

#include "common/log/log.h"

namespace vantorq::crashreport {
bool Install() {
  VANTORQ_LOG_DEBUG("[crash] crash reporter installed");
  return true;
}
void Uninstall() { VANTORQ_LOG_DEBUG("[crash] crash reporter uninstalled"); }
std::string GetLastErrorText() { return {}; }
void ReportEscapedException(FirstChanceExceptionCatcher& catcher) {
  VANTORQ_LOG_FATAL("[main] the game ended with an exception: " << catcher.exceptionText);
}
}  // namespace vantorq::crashreport
