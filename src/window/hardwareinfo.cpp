#include "window/hardwareinfo.h"

#include <sys/sysinfo.h>

#include <sstream>

#include "common/log/log.h"

namespace vantorq {

HardwareReport GlobalHardwareInfo;
int VideoMemoryInUseAtStart = 0;
std::map<int, int> OpenGLLimits;

std::uint64_t InstalledMemoryMiB() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  return (static_cast<std::uint64_t>(info.totalram) * info.mem_unit) >> 20;
}

void PushHardwareInfoToTelemetry(const HardwareReport& report) {
  std::ostringstream resolutions;
  for (const auto& r : report.resolutions) resolutions << "[" << r.x << "x" << r.y << "]";
  VANTORQ_LOG_DEBUG("[telemetry] hardware info: opengl '"
                    << report.openglVersion << "', vendor '" << report.openglVendor
                    << "', renderer '" << report.openglRenderer << "', glsl '"
                    << report.openglGlslVersion << "', extensions "
                    << report.openglExtensions.size() << ", cpu '" << report.cpuName << "', ram "
                    << report.ramSize << " MiB, resolutions " << resolutions.str());
}

void PushGameInfoEventToTelemetry(const std::string& text) {
  VANTORQ_LOG_DEBUG("[telemetry] game info: " << text);
}

}  // namespace vantorq
