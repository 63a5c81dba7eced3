// The game's --help lists exactly the options its parser takes, each with its
// own text and value form, and a switch that turns something off or on says
// so first.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>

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

TEST(CommandLineOptions, ASwitchThatTurnsSomethingOffOrOnSaysSoFirst) {
  const struct {
    const char* prefix;
    const char* helpStart;
  } kinds[] = {{"disable-", "disable"}, {"enable-", "enable"}};
  std::set<std::string> checked;
  for (const auto& option : CommandLineOptions()) {
    for (const auto& kind : kinds) {
      if (option.name.rfind(kind.prefix, 0) != 0) continue;
      checked.insert(option.name);
      EXPECT_FALSE(option.takesValue) << option.name;
      EXPECT_EQ(option.help.rfind(kind.helpStart, 0), 0u) << option.name << ": " << option.help;
    }
  }
  EXPECT_TRUE(checked.count(option::kDisableTelemetry));
  EXPECT_TRUE(checked.count(option::kEnablePcbGeneration));
}

}  // namespace
}  // namespace vantorq::config
