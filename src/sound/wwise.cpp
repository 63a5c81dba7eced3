/*
 * Writes one debug log line for each of its two calls.
 */
#include "sound/wwise.h"

#include "common/log/log.h"

namespace vantorq::wwise {
void InitWWise() { VANTORQ_LOG_DEBUG("[wwise] sound engine started"); }
void TermWWise() { VANTORQ_LOG_DEBUG("[wwise] sound engine terminated"); }
}  // namespace vantorq::wwise
