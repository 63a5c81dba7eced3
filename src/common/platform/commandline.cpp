/*
 * Declares the game's options in two constant arrays and turns argv into two lookup tables, one
 * for texts and one for switches. The parser and the option listing are both built from those
 * arrays, so they can't drift apart. A parse writes an entry for each declared option, given or
 * not; until then the tables are empty and a lookup yields no default. No lock guards the tables,
 * so parsing has to finish before other threads read them.
 */
#include "common/platform/commandline.h"

#include <tclap/CmdLine.h>

#include <memory>
#include <vector>

namespace vantorq::config {

namespace {
std::unordered_map<std::string, std::string> MakeValueTable() {
  std::unordered_map<std::string, std::string> table(8);
  table.max_load_factor(1.0f);
  return table;
}
std::unordered_map<std::string, bool> MakeSwitchTable() {
  std::unordered_map<std::string, bool> table(8);
  table.max_load_factor(1.0f);
  return table;
}

struct ValueOption {
  const char* name;
  const char* defaultValue;
  const char* help;
};
struct SwitchOption {
  const char* name;
  const char* help;
};

// A new row is all an option needs to be parsed, listed and stored. Its name must be unique across
// both arrays and differ from TCLAP's own help and version, as adding a duplicate throws.
const ValueOption kValueOptions[] = {
    {option::kWorld, "", "specify world name to be loaded on startup"},
    {option::kEntityFile, "main.vscm", "specify an entity file as loading entry point"},
    {option::kInterfaceFile, "interfaces.vscm",
     "set the interface definition file that will be used to validate the components interfaces"},
    {option::kConfigFile, "config.json", "set config file path"},
    {option::kUserConfigFile, "userconfig.json", "set user config file path"},
};

const SwitchOption kSwitchOptions[] = {
    {option::kEnablePcbGeneration, "enable generation of *.pcb files to cache *.vscm files"},
    {option::kDisableCrashReport,
     "disable the crashdump generaton and print the exception message and stacktrace"},
    {option::kDisableGlobalExceptionHandler,
     "disable the global exception catch block and let the exceptions propagate to the default "
     "handlers"},
    {option::kForceCrashReportSend, "force sending of crash report upon crash"},
    {option::kSkipMainMenu, "directly start the level loading without showing the main menu"},
    {option::kDisableTelemetry,
     "send telemetry data (e.g. send collected weapons, playtime, items etc.) to help finding bugs "
     "and better balancing"},
    {option::kInstallVantorq, "adds firewall rules to allow telemetry sending"},
    {option::kSkipLogos, "skips the logos display before the game loads the main menu"},
};
}  // namespace

std::vector<CommandLineOption> CommandLineOptions() {
  std::vector<CommandLineOption> options;
  for (const auto& o : kValueOptions) options.push_back({o.name, true, o.help});
  for (const auto& o : kSwitchOptions) options.push_back({o.name, false, o.help});
  return options;
}

std::unordered_map<std::string, std::string> commandLineValues = MakeValueTable();
std::unordered_map<std::string, bool> commandLineSwitches = MakeSwitchTable();

void ParseCommandLine(int argc, char* argv[]) {
  TCLAP::CmdLine parser("Vantorq command-line arguments", '=', "none", true);
  // TCLAP would otherwise handle its exceptions itself and exit the process; this way they reach
  // the caller.
  parser.setExceptionHandling(false);

  // The parser keeps plain pointers to its arguments, so each one is allocated on its own and
  // stays put while the vector grows.
  std::vector<std::unique_ptr<TCLAP::ValueArg<std::string>>> values;
  for (const auto& o : kValueOptions) {
    values.push_back(std::make_unique<TCLAP::ValueArg<std::string>>("", o.name, o.help, false,
                                                                    o.defaultValue, "string"));
    parser.add(*values.back());
  }
  std::vector<std::unique_ptr<TCLAP::SwitchArg>> switches;
  for (const auto& o : kSwitchOptions) {
    switches.push_back(std::make_unique<TCLAP::SwitchArg>("", o.name, o.help, false));
    parser.add(*switches.back());
  }

  parser.parse(argc, argv);

  // Defaults are stored too: without arguments config-file reads config.json, with
  // --config-file=a.json it reads a.json.
  for (const auto& value : values) commandLineValues[value->getName()] = value->getValue();
  for (const auto& flag : switches) commandLineSwitches[flag->getName()] = flag->getValue();
}

std::string GetCommandLineValue(const std::string& name) {
  // A find rather than operator[], which would insert an entry for an unknown name.
  auto it = commandLineValues.find(name);
  return it == commandLineValues.end() ? std::string() : it->second;
}

bool GetCommandLineSwitch(const std::string& name) {
  auto it = commandLineSwitches.find(name);
  return it != commandLineSwitches.end() && it->second;
}

}  // namespace vantorq::config
