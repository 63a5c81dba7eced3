#pragma once
// The game's own crash reporter: it collects files and properties while the
// game runs and, on request, writes a crash report into a private per-user
// folder. It sends nothing over the network.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vantorq::crashreport {

inline constexpr std::uint32_t kDefaultFlags = 0x460000;
inline constexpr std::uint32_t kForceSendFlag = 0x2000;
inline constexpr std::uint32_t kGeneratedReportCode = 1337;

struct InstallOptions {
  std::string applicationName = "Vantorq - Morvath";
  std::string emailSubject = "Vantorq Crashreport (direct)";
  std::uint32_t flags = kDefaultFlags;
  std::filesystem::path languageFile;
  // Whether the player allows crash dumps; read when a crash happens. Null
  // keeps the current policy (allowed unless SetCrashDumpsAllowed said else).
  std::function<bool()> allowCrashDumps;
};

// The record the game installs with; forceSend adds kForceSendFlag.
InstallOptions MakeInstallOptions(bool forceSend);

// 0 on success; otherwise GetLastErrorText says why.
int Install(const InstallOptions& options);
int Uninstall();
bool IsInstalled();
std::string GetLastErrorText();
// The options of the current installation.
InstallOptions GetInstallOptions();

// Both fail (non-zero) while the reporter is not installed.
int AddFile(const std::filesystem::path& path, const std::string& description);
int AddProperty(const std::string& name, const std::string& value);

struct ExceptionRecord {
  std::uint32_t code = kGeneratedReportCode;
};
// Writes the report (copies of the added files, their descriptions and the
// properties) into the current report folder. 0 on success.
int GenerateReport(const ExceptionRecord& record);

// Crash dumps and reports are written only while this answers true.
void SetCrashDumpsAllowed(std::function<bool()> query);
bool CrashDumpsAllowed();

// The per-user folder that holds every report: mode 0700, owned by the user,
// never a link. Throws std::runtime_error when no such folder can be had.
std::filesystem::path GetReportRootDirectory();
// A fresh, empty folder for one crash below the root; it becomes the current
// report folder.
std::filesystem::path PrepareReportFolder();
// The current report folder, empty before PrepareReportFolder.
std::filesystem::path GetReportFolder();

// Creates a file that did not exist, never through a link, mode 0600.
// Returns the open descriptor or -1 (errno set).
int CreatePrivateFile(const std::filesystem::path& path);

// How many report folders are kept; older ones are removed when the reporter
// is installed and after each report.
inline constexpr std::size_t kKeptReportFolders = 10;
// Removes all but the newest `keep` report folders below the root.
void PruneReportFolders(std::size_t keep = kKeptReportFolders);

// The report of a fatal signal is written inside the signal handler: the
// faulting code may hold the allocator's or any other lock, so everything it
// needs (paths, texts, the dump setting) is prepared before the fault.
// The files and properties every fault report carries besides the added ones.
void SetFaultAttachments(std::vector<std::pair<std::filesystem::path, std::string>> files,
                         std::vector<std::pair<std::string, std::string>> properties);
// Prepares the texts again, e.g. after a setting changed.
void RefreshFaultReport();
// Async-signal-safe: creates a report folder, writes crashdump.dmp (its body
// from writeBody, then the memory map) and, while the reporter is installed,
// the copies of the attached files and crashreport.txt. Returns the folder
// (static storage) or null when dumps are off or nothing could be written.
using DumpBodyWriter = void (*)(int fd, void* context);
const char* WriteFaultReport(DumpBodyWriter writeBody, void* context);
// Makes a folder written by WriteFaultReport the current report folder, so a
// later GenerateReport completes that report.
void AdoptReportFolder(const std::filesystem::path& folder);

// Hands the game-information telemetry record of a crash caught in a
// component to the collector.
void PushCrashTelemetryRecord(const std::string& text);

// Values of the running machine that reports carry; the window fills in the
// graphics values once it knows them.
struct HardwareProperties {
  std::string cpuName;
  std::string openglGlslVersion;
  std::string openglRenderer;
  std::string openglVendor;
  std::string openglVersion;
  std::int64_t ramSize = 0;  // MiB
};
void SetHardwareProperties(const HardwareProperties& properties);
HardwareProperties GetHardwareProperties();

}  // namespace vantorq::crashreport

namespace vantorq {
// Add a file or a property to the crash report. Throw utf8::exception for
// a text that is not valid UTF-8; otherwise the reporter's result.
int AddCrashReportFile(const std::filesystem::path& path, const std::string& description);
int AddCrashReportProperty(const std::string& name, const std::string& value);
}  // namespace vantorq
