#include "window/hardwareinfo.h"

#include "common/telemetry/telemetrycollector.h"
#include "common/telemetry/telemetrydata.h"
#include "exception/crashreporter.h"

#include <sys/sysinfo.h>

#include <sstream>

#include "common/log/log.h"
#include "common/platform/platform.h"

namespace vantorq {

HardwareReport GlobalHardwareInfo;
int VideoMemoryInUseAtStart = 0;
std::map<int, int> OpenGLLimits;

void PushHardwareInfoToTelemetry(const HardwareReport& report) {
  telemetry::data::HardwareInfo record(telemetry::data::kNewRecord);
  record.openglVersion = report.openglVersion;
  record.openglVendor = report.openglVendor;
  record.openglRenderer = report.openglRenderer;
  record.openglGlslVersion = report.openglGlslVersion;
  record.openglExtensions = report.openglExtensions;
  record.cpuName = report.cpuName;
  record.ramSize = static_cast<std::int64_t>(report.ramSize);
  record.resolutions = report.resolutions;
  telemetry::TelemetryCollector::Get().Push(std::move(record));

  // Crash reports describe the machine with the same values.
  crashreport::HardwareProperties properties;
  properties.cpuName = report.cpuName;
  properties.openglGlslVersion = report.openglGlslVersion;
  properties.openglRenderer = report.openglRenderer;
  properties.openglVendor = report.openglVendor;
  properties.openglVersion = report.openglVersion;
  properties.ramSize = static_cast<std::int64_t>(report.ramSize);
  crashreport::SetHardwareProperties(properties);
}

void PushGameInfoEventToTelemetry(const std::string& text) {
  VANTORQ_LOG_DEBUG("[telemetry] game info: " << text);
  telemetry::data::GameInfoEvent record(telemetry::data::kNewRecord);
  record.data = text;
  telemetry::TelemetryCollector::Get().Push(std::move(record));
}

}  // namespace vantorq
