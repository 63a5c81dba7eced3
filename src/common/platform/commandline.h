#pragma once
// The game's long command-line options. Values are read by option name after
// ParseCommandLine has run; unknown names read as empty text or false.

#include <string>
#include <unordered_map>
#include <vector>

namespace vantorq::config {

namespace option {
inline constexpr const char* kWorld = "world";
inline constexpr const char* kEntityFile = "entity-file";
inline constexpr const char* kInterfaceFile = "interface-file";
inline constexpr const char* kConfigFile = "config-file";
inline constexpr const char* kUserConfigFile = "user-config-file";
inline constexpr const char* kEnablePcbGeneration = "enable-pcb-generation";
inline constexpr const char* kDisableCrashReport = "disable-crash-report";
inline constexpr const char* kDisableGlobalExceptionHandler = "disable-global-exception-handler";
inline constexpr const char* kForceCrashReportSend = "force-crash-report-send";
inline constexpr const char* kSkipMainMenu = "skip-main-menu";
inline constexpr const char* kDisableTelemetry = "disable-telemetry";
inline constexpr const char* kInstallVantorq = "install-vantorq";
inline constexpr const char* kSkipLogos = "skip-logos";
}  // namespace option

// One option the parser knows, as --help shows it.
struct CommandLineOption {
  std::string name;
  bool takesValue = false;  // --name=value; a switch otherwise
  std::string help;
};
// Every option the parser knows, values first, in --help's order.
std::vector<CommandLineOption> CommandLineOptions();

extern std::unordered_map<std::string, std::string> commandLineValues;
extern std::unordered_map<std::string, bool> commandLineSwitches;

// Parses the arguments and fills both tables. Throws TCLAP's ArgException on a
// parse error (tables left unfilled) and TCLAP::ExitException after printing
// the usage or the version text.
void ParseCommandLine(int argc, char* argv[]);

std::string GetCommandLineValue(const std::string& name);
bool GetCommandLineSwitch(const std::string& name);

}  // namespace vantorq::config
