/*
 * Runs the real command line parser on made-up argument lists and checks what the value and switch
 * lookups give back, and which error a bad line raises. Parsing leaves its results in program-wide
 * maps, so each test parses first and then asks by option name.
 */
#include <gtest/gtest.h>
#include <tclap/ArgException.h>

#include <vector>

#include "config/commandline.h"

namespace vantorq::config {
namespace {

void Parse(std::vector<std::string> args) {
  // The program name goes in before any pointer is taken, because an insert moves the strings and
  // would leave earlier pointers dangling.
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
  // An unknown name is no error: it reads as the empty text or as off.
  EXPECT_EQ(GetCommandLineValue("not-an-option"), "");
  EXPECT_FALSE(GetCommandLineSwitch("not-an-option"));
}

TEST(CommandLineTest, ValuesAndSwitches) {
  Parse({"--world=forest", "--skip-logos", "--install-vantorq", "--config-file=other.json"});
  EXPECT_EQ(GetCommandLineValue(option::kWorld), "forest");
  EXPECT_EQ(GetCommandLineValue(option::kConfigFile), "other.json");
  EXPECT_TRUE(GetCommandLineSwitch(option::kSkipLogos));
  EXPECT_TRUE(GetCommandLineSwitch(option::kInstallVantorq));
  // These six and the two switches set above make up the eight counted in the first test.
  for (auto* name : {option::kEnablePcbGeneration, option::kDisableCrashReport,
                     option::kDisableGlobalExceptionHandler, option::kForceCrashReportSend,
                     option::kSkipMainMenu, option::kDisableTelemetry}) {
    EXPECT_FALSE(GetCommandLineSwitch(name)) << name;
  }
}

TEST(CommandLineTest, ParseErrors) {
  // The text is only a part of the exception's message, searched for with find.
  struct Case {
    std::vector<std::string> args;
    const char* text;
  } cases[] = {
      {{"--foo"}, "Couldn't find match for argument"},
      {{"--world", "forest"}, "Couldn't find delimiter for this argument!"},
      {{"--world="}, "Couldn't find delimiter for this argument!"},
      {{"--disable-telemetry", "--disable-telemetry"}, "Argument already set!"},
      {{"forest"}, "Couldn't find match for argument"},
  };
  for (const auto& c : cases) {
    try {
      Parse(c.args);
      // Reached only when Parse did not throw.
      ADD_FAILURE() << c.args[0];
    } catch (const TCLAP::ArgException& e) {
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace vantorq::config
