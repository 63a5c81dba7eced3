/*
 * Feeds argument lists to ParseCommandLine and reads the outcome back by option name. The results
 * live in the shared commandLineValues and commandLineSwitches, which outlast a test, so each test
 * parses its own line before it checks anything.
 */
#include <gtest/gtest.h>
#include <tclap/ArgException.h>

#include <vector>

#include "common/platform/commandline.h"

namespace vantorq::config {
namespace {

void Parse(std::vector<std::string> args) {
  // The program name fills slot 0, where a parser expects it. It goes in before the pointers are
  // taken, because inserting moves the strings and would leave argv pointing at old storage.
  args.insert(args.begin(), "vantorq");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLineTest, DefaultsWithoutArguments) {
  Parse({});
  EXPECT_EQ(GetCommandLineValue(option::kWorld), "");
  EXPECT_EQ(GetCommandLineValue(option::kEntityFile), "main.vscm");
  EXPECT_EQ(GetCommandLineValue(option::kInterfaceFile), "interfaces.vscm");
  EXPECT_EQ(GetCommandLineValue(option::kConfigFile), "config.json");
  EXPECT_EQ(GetCommandLineValue(option::kUserConfigFile), "userconfig.json");
  EXPECT_EQ(commandLineValues.size(), 5u);
  EXPECT_EQ(commandLineSwitches.size(), 8u);
  for (auto& [name, on] : commandLineSwitches) EXPECT_FALSE(on) << name;
  // An unknown name reads as empty or false and does not throw, so a misspelt name looks like an
  // option not given.
  EXPECT_EQ(GetCommandLineValue("not-an-option"), "");
  EXPECT_FALSE(GetCommandLineSwitch("not-an-option"));
}

TEST(CommandLineTest, ValuesAndSwitches) {
  Parse({"--world=forest", "--skip-logos", "--install-vantorq", "--config-file=other.json"});
  EXPECT_EQ(GetCommandLineValue(option::kWorld), "forest");
  EXPECT_EQ(GetCommandLineValue(option::kConfigFile), "other.json");
  EXPECT_TRUE(GetCommandLineSwitch(option::kSkipLogos));
  EXPECT_TRUE(GetCommandLineSwitch(option::kInstallVantorq));
  for (auto* name : {option::kEnablePcbGeneration, option::kDisableCrashReport,
                     option::kDisableGlobalExceptionHandler, option::kForceCrashReportSend,
                     option::kSkipMainMenu, option::kDisableTelemetry}) {
    EXPECT_FALSE(GetCommandLineSwitch(name)) << name;
  }
}

// A refused command line ends in an error and applies none of its options,
// not even those before the fault: the options of the last good parse stand.
TEST(CommandLineTest, ARefusedCommandLineAppliesNothing) {
  // In turn: an unknown option, a value set apart from its name by a space, a second --world, a
  // repeated switch and a stray word.
  const std::vector<std::string> cases[] = {
      {"--world=desert", "--foo"},    {"--skip-main-menu", "--world", "forest"},
      {"--world=desert", "--world="}, {"--disable-telemetry", "--disable-telemetry"},
      {"--world=desert", "forest"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    // A good parse before each refused one sets a known state. Forest against desert then shows
    // whether anything of the refused line got through.
    Parse({"--world=forest", "--skip-logos"});
    EXPECT_THROW(Parse(args), TCLAP::ArgException);
    EXPECT_EQ(GetCommandLineValue(option::kWorld), "forest");
    EXPECT_TRUE(GetCommandLineSwitch(option::kSkipLogos));
    EXPECT_FALSE(GetCommandLineSwitch(option::kDisableTelemetry));
    EXPECT_FALSE(GetCommandLineSwitch(option::kSkipMainMenu));
  }
}

}  // namespace
}  // namespace vantorq::config
