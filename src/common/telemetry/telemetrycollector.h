#pragma once
// Collects telemetry records from any thread and sends them on its own thread.

namespace vantorq::telemetry {

class TelemetryCollector {
 public:
  static TelemetryCollector& Get();
  void Start_();
  void Shutdown_();

 private:
  TelemetryCollector() = default;
};

}  // namespace vantorq::telemetry
