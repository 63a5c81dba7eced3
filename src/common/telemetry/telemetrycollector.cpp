/*
 * Keeps one collector for the whole process, built on the first Get call; starting and shutting it
 * down just write debug log lines.
 */
#include "common/telemetry/telemetrycollector.h"

#include "common/log/log.h"

namespace vantorq::telemetry {

TelemetryCollector& TelemetryCollector::Get() {
  static TelemetryCollector collector;
  return collector;
}

void TelemetryCollector::Start_() { VANTORQ_LOG_DEBUG("[telemetry] collector started (no sender)"); }
void TelemetryCollector::Shutdown_() { VANTORQ_LOG_DEBUG("[telemetry] collector shut down"); }

}  // namespace vantorq::telemetry
