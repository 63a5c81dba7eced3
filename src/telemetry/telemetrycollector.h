#pragma once
// Collects telemetry records from any thread and sends them on its own
// "telemetry" thread; what cannot be delivered is kept in a file for a later run.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "telemetry/telemetrydata.h"
#include "telemetry/telemetrysettings.h"

namespace vantorq::telemetry {

class TelemetryCollector {
 public:
  // The process-wide collector, built on first use.
  static TelemetryCollector& Get();

  // Loads the file of unsent records and queues them.
  explicit TelemetryCollector(std::filesystem::path unsentFile);
  ~TelemetryCollector();
  TelemetryCollector(const TelemetryCollector&) = delete;
  TelemetryCollector& operator=(const TelemetryCollector&) = delete;

  // Hands a record over; any thread; never waits.
  void Push(TelemetryRecord record);

  // Starts the send thread unless telemetry is disabled or not allowed.
  // Without arguments the settings come from the settings source.
  void Start_();
  void Start_(const TelemetrySettings& settings);
  // Stops the send thread and saves what was not delivered. Main thread.
  void Shutdown_();
  // Logs how many lines of its starts and stops were held back (the options
  // can start and stop it at every save): once the process is done with it,
  // after the last Shutdown_ and while the log is still there. Main thread.
  void ReportHeldBackLines();

  // Where Start_() takes its settings; by default the built-in defaults with
  // the server from the environment.
  void SetSettingsSource(std::function<TelemetrySettings()> source);

 private:
  struct State;
  void Run(TelemetrySettings settings);
  void Write_();

  std::unique_ptr<State> state_;
};

// Bounds of the file of unsent records; the writer keeps them as the reader does.
inline constexpr std::uintmax_t kMaxUnsentFileSize = 16u * 1024 * 1024;
inline constexpr std::size_t kMaxUnsentRecords = 1000;
// Past kMaxUnsentRecords, drops the first records in the list's order;
// returns how many went.
std::size_t BoundUnsentRecords(std::vector<TelemetryRecord>& records);

// The file of unsent records: "tmp/unsend_telemetry.txt" under the current folder.
std::filesystem::path UnsentFilePath();

// The text archive of a list of records.
void SaveRecords(std::ostream& out, const std::vector<TelemetryRecord>& records);
// Reads a list of records from archive text. Throws RuntimeError for a value
// out of bounds and boost::archive::archive_exception for broken archive text.
// No string or list can claim more than the text holds.
std::vector<TelemetryRecord> LoadRecords(const std::string& text);

// Replaces the file as a whole: a temporary file beside it, then a rename.
void WriteRecordsFile(const std::filesystem::path& file,
                      const std::vector<TelemetryRecord>& records);
// Throws on any fault, naming the file.
std::vector<TelemetryRecord> ReadRecordsFile(const std::filesystem::path& file);

}  // namespace vantorq::telemetry
