#pragma once
// The machine's description that the window reports at start-up, and the two
// reports the window hands to telemetry.

#include <string>

#include "telemetry/telemetrydata.h"

namespace vantorq {

// A copy of the hardware record sent at start-up (crash reports read it).
extern telemetry::data::HardwareInfo GlobalHardwareInfo;
// Kilobytes of video memory in use when the window was created (NVIDIA only).
extern int VideoMemoryInUseAtStart;

// Hand-over points to the telemetry collector (the hardware report also
// describes the machine in crash reports).
void PushHardwareInfoToTelemetry(const telemetry::data::HardwareInfo& record);
void PushGameInfoEventToTelemetry(const std::string& text);

}  // namespace vantorq
