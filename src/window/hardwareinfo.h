#pragma once
// The machine's description that the window reports at start-up, and the two
// reports the window hands to telemetry.

#include <cstdint>
#include <glm/vec2.hpp>
#include <string>
#include <vector>

namespace vantorq {

struct HardwareReport {
  std::string openglVersion;
  std::string openglVendor;
  std::string openglRenderer;
  std::string openglGlslVersion;
  std::vector<std::string> openglExtensions;
  std::string cpuName;
  std::uint64_t ramSize = 0;  // MiB
  std::vector<glm::ivec2> resolutions;
};

// A copy of the record reported at start-up (crash reports read it).
extern HardwareReport GlobalHardwareInfo;
// Kilobytes of video memory in use when the window was created (NVIDIA only).
extern int VideoMemoryInUseAtStart;

// Hand-over points to the telemetry collector (the hardware report also
// describes the machine in crash reports).
void PushHardwareInfoToTelemetry(const HardwareReport& report);
void PushGameInfoEventToTelemetry(const std::string& text);

}  // namespace vantorq

#include <map>

namespace vantorq {
// OpenGL limits read at start-up; id 0 is GL_MAX_TEXTURE_SIZE.
extern std::map<int, int> OpenGLLimits;
}  // namespace vantorq
