#include "gui/cef/cef.h"

#include "common/log/log.h"
#include "common/profiler/profiler.h"

namespace vantorq::cef {
void InitCef() { VANTORQ_LOG_DEBUG("[cef] browser initialised"); }
void DoMessageLoopWork() { VANTORQ_PROFILE_BLOCK("vantorq::cef::DoMessageLoopWork", 0xFF9C27B0); }
void CefShutdown() { VANTORQ_LOG_DEBUG("[cef] browser shut down"); }
}  // namespace vantorq::cef
