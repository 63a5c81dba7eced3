#include "common/profiler/profiler.h"

#include "common/log/log.h"

namespace vantorq::profiler {
void RegisterThread(const char* name) { VANTORQ_LOG_TRACE("[profiler] thread registered: " << name); }
void StartListen(std::uint16_t port) {
  VANTORQ_LOG_DEBUG("[profiler] no profiler backend in this build; not listening on port " << port);
}
void StopListen() { VANTORQ_LOG_TRACE("[profiler] listener stopped"); }
}  // namespace vantorq::profiler
