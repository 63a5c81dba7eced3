/*
 * Hands the hardware record and game info texts to the telemetry collector, and passes part of the
 * hardware record on to the crash reporter. The two globals defined here are filled by the window
 * during its creation; the functions work from their arguments alone.
 */
#include "window/hardwareinfo.h"

#include "exception/crashreporter.h"
#include "telemetry/telemetrycollector.h"
#include "telemetry/telemetrydata.h"

#include <sys/sysinfo.h>

#include <sstream>

#include "common/platform/platform.h"

namespace vantorq {

telemetry::data::HardwareInfo GlobalHardwareInfo;
int VideoMemoryInUseAtStart = 0;

void PushHardwareInfoToTelemetry(const telemetry::data::HardwareInfo& report) {
  telemetry::TelemetryCollector::Get().Push(report);

  // Crash reports describe the machine with the same values.
  crashreport::HardwareProperties properties;
  // Only these six values are carried over; the record's extensions and resolutions go to
  // telemetry alone.
  properties.cpuName = report.cpuName;
  properties.openglGlslVersion = report.openglGlslVersion;
  properties.openglRenderer = report.openglRenderer;
  properties.openglVendor = report.openglVendor;
  properties.openglVersion = report.openglVersion;
  properties.ramSize = report.ramSize;
  crashreport::SetHardwareProperties(properties);
}

void PushGameInfoEventToTelemetry(const std::string& text) {
  telemetry::data::GameInfoEvent record(telemetry::data::kNewRecord);
  record.data = text;
  telemetry::TelemetryCollector::Get().Push(std::move(record));
}

}  // namespace vantorq
