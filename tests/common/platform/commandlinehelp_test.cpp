// The game's --help lists exactly the options its parser takes, each with its
// own text and value form.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "childprocess.h"
#include "common/platform/commandline.h"
#include "logcapture.h"

namespace vantorq::config {
namespace {

// Runs of white space as one space: the help wraps its lines.
std::string Flat(const std::string& text) {
  return std::regex_replace(text, std::regex(R"(\s+)"), " ");
}

class Help : public ::testing::Test {
 protected:
  Help() {
    test::ChildProcess game(test::BinaryDir() / "bin" / "vantorq", {"--help"});
    game.WorkingDirectory(dir.Path());
    result = game.Run(std::chrono::seconds(120));
    help = Flat(result.out);
  }

  test::TempWorkdir dir;
  test::ChildResult result;
  std::string help;
};

TEST_F(Help, ListsEveryOptionOfTheParserAndNoOther) {
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The parser's own: the help, the version and the end of the options.
  std::map<std::string, int> wanted = {{"help", 0}, {"version", 0}, {"ignore_rest", 0}};
  for (const auto& option : CommandLineOptions()) wanted[option.name] = 0;
  EXPECT_EQ(wanted.size(), CommandLineOptions().size() + 3) << "a name twice";

  const std::regex name(R"(--([a-z][a-z_-]*))");
  for (auto it = std::sregex_iterator(help.begin(), help.end(), name); it != std::sregex_iterator();
       ++it) {
    const auto found = wanted.find((*it)[1]);
    EXPECT_NE(found, wanted.end()) << "the help lists an unknown option: " << (*it)[0];
    if (found != wanted.end()) ++found->second;
  }
  // Each shows in the usage line and in its entry, where the usage line
  // gives the parser's help and end of options in their short forms.
  for (const auto& [option, count] : wanted) {
    const bool shortInUsage = option == "help" || option == "ignore_rest";
    EXPECT_EQ(count, shortInUsage ? 1 : 2) << "--" << option;
  }
}

TEST_F(Help, ShowsEachOptionWithItsTextAndValueForm) {
  for (const auto& option : CommandLineOptions()) {
    SCOPED_TRACE(option.name);
    const std::string entry = "--" + option.name + (option.takesValue ? "=<string>" : "");
    const std::size_t at = help.find(entry + " " + Flat(option.help));
    EXPECT_NE(at, std::string::npos) << help;
  }
}

// The options in the order the parser takes them, each with its own text.
TEST(CommandLineOptions, AreTheThirteenWithTheirTexts) {
  const std::vector<CommandLineOption> expected = {
      {"world", true, "specify world name to be loaded on startup"},
      {"entity-file", true, "specify an entity file as loading entry point"},
      {"interface-file", true,
       "set the interface definition file that will be used to validate the components "
       "interfaces"},
      {"config-file", true, "set config file path"},
      {"user-config-file", true, "set user config file path"},
      {"enable-pcb-generation", false, "enable generation of *.pcb files to cache *.vscm files"},
      {"disable-crash-report", false,
       "disable the crashdump generaton and print the exception message and stacktrace"},
      {"disable-global-exception-handler", false,
       "disable the global exception catch block and let the exceptions propagate to the default "
       "handlers"},
      {"force-crash-report-send", false, "force sending of crash report upon crash"},
      {"skip-main-menu", false, "directly start the level loading without showing the main menu"},
      {"disable-telemetry", false,
       "send telemetry data (e.g. send collected weapons, playtime, items etc.) to help finding "
       "bugs and better balancing"},
      {"install-vantorq", false, "adds firewall rules to allow telemetry sending"},
      {"skip-logos", false, "skips the logos display before the game loads the main menu"},
  };
  const auto options = CommandLineOptions();
  ASSERT_EQ(options.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(options[i].name, expected[i].name);
    EXPECT_EQ(options[i].takesValue, expected[i].takesValue) << expected[i].name;
    EXPECT_EQ(options[i].help, expected[i].help) << expected[i].name;
  }
}

}  // namespace
}  // namespace vantorq::config
