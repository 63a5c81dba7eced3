// The real game under the virtual display: it starts with the logos on its
// page, the page plays them and ends them with "game.menu.back", and the main
// menu follows. The game never ends the logos on its own.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>

#include "childprocess.h"
#include "logcapture.h"

namespace vantorq {
namespace {

using namespace std::chrono_literals;

// The seconds column of a log line that holds the text, or -1.
double SecondsOf(const std::string& log, const std::string& text) {
  const std::size_t at = log.find(text);
  if (at == std::string::npos) return -1.0;
  const std::size_t begin = log.rfind('\n', at) + 1;
  const std::string line = log.substr(begin, at - begin);
  std::smatch match;
  if (!std::regex_search(line, match, std::regex(R"(^\S+\s+([0-9]+\.[0-9]+))"))) return -1.0;
  return std::stod(match[1]);
}

TEST(LogosInTheGame, ThePageShowsTheLogosAndEndsThemIntoTheMainMenu) {
  test::TempWorkdir dir;
  std::filesystem::copy(test::SourceDir() / "assets", dir.Path() / "assets",
                        std::filesystem::copy_options::recursive);
  test::ChildProcess game(VANTORQ_GAME, {"--disable-telemetry"});
  game.WorkingDirectory(dir.Path()).Env("XDG_RUNTIME_DIR", dir.Path().string());
  game.Start();
  // The page's own lines of the views the game sends it.
  const std::vector<std::string> steps = {
      ") view LOGOS",      // the page shows the logos
      ") view MAIN_MENU",  // once it ended them, the main menu runs
  };
  const bool reached = test::WaitForGameLog(game, dir.Path(), 240s, steps);
  game.Terminate();
  const test::ChildResult result = game.Wait(120s);
  const std::string log = test::ReadWholeFile(test::FindGameLog(dir.Path()));
  ASSERT_TRUE(reached) << log;
  EXPECT_EQ(result.exitCode, 0) << result.err;

  std::size_t at = 0;
  for (const std::string& step : steps) {
    const std::size_t next = log.find(step, at);
    EXPECT_NE(next, std::string::npos) << step;
    if (next != std::string::npos) at = next;
  }
  // The logos stay up for the page's whole sequence of cards.
  const double shown = SecondsOf(log, ") view LOGOS");
  const double ended = SecondsOf(log, ") view MAIN_MENU");
  ASSERT_GE(shown, 0.0) << log;
  EXPECT_GT(ended - shown, 4.0) << log;
  EXPECT_EQ(log.find("invalid browser message"), std::string::npos);
  EXPECT_EQ(log.find("invalid json"), std::string::npos);
}

}  // namespace
}  // namespace vantorq
