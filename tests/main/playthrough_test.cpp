// The real game played through by a script, as a player would: it boots, shows
// the logos and the main menu, starts a run in the "default" world (its seed
// fixed in the copy of the world file), the robot walks, jumps and shoots on
// real key and button presses, the in-game menu leaves the run, and the main
// menu ends the game with exit code 0. The presses reach the game's window
// through the X server's test extension on a virtual display of the test's
// own, so that no other test's window can take them.
//
// The steps are read from the game's log (the game's side and the page's
// console lines), the robot's way from the run's telemetry record, which the
// game keeps in its file of unsent records when no server is set.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "childprocess.h"
#include "common/telemetry/telemetrycollector.h"
#include "gamerun.h"
#include "logcapture.h"
#include "xsession.h"

namespace vantorq {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::Player;
using test::VirtualDisplay;

constexpr std::uint64_t kSeed = 777;

// Warnings the test accepts, each with its reason; any other warning or error
// fails. Each but the last comes from the test machine; the last is the
// contact handling's own note on a sensor area, which it then handles.
const struct {
  const char* text;
  const char* reason;
} kAllowedWarnings[] = {
    {"[steam] unable to initialize steam", "no Steam client runs on a test machine"},
    {"[sound] no audio device could be opened; the game runs without sound",
     "the virtual display has no sound card"},
    {"contact with no points (sensor only) for 'SceneryGate",
     "a biotope's scenery gate is a sensor area: Box2D gives its contacts no point, and the "
     "spawn on contact computes one"},
};

class PlayThrough : public ::testing::Test {
 protected:
  PlayThrough() {
    EXPECT_TRUE(test::PrepareGameFolder(dir.Path(), kSeed))
        << "the default world's seed line moved";
  }

  std::string Log() const { return gameLog.Text(); }

  std::size_t WaitFor(const std::string& text, std::size_t after, std::chrono::seconds limit) {
    return gameLog.WaitFor(text, after, limit);
  }

  std::size_t PressUntil(Player& player, const char* key, const std::string& text,
                         std::size_t after) {
    return gameLog.PressUntil(player, key, text, after);
  }

  test::TempWorkdir dir;
  test::GameLog gameLog{dir.Path()};
};

TEST_F(PlayThrough, BootMenuRunMenuAndQuitOnRealInput) {
  VirtualDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
  test::ChildProcess game(test::BinaryDir() / "bin" / "vantorq", {"--disable-crash-report"});
  game.WorkingDirectory(dir.Path())
      .Env("DISPLAY", display.Name())
      .Env("XDG_RUNTIME_DIR", (dir.Path() / "run").string());
  game.Start();
  Player player(display.Name());
  ASSERT_TRUE(player.Connected());

  // Boot, the logos (ended by the page), the main menu on the page.
  std::size_t at = WaitFor("[gamestate] view 'LOGOS'", 0, 120s);
  ASSERT_NE(at, std::string::npos) << Log();
  at = WaitFor("[gamestate] page message 'game.menu.back'", at, 60s);
  ASSERT_NE(at, std::string::npos) << Log();
  at = WaitFor(") view MAIN_MENU", at, 60s);
  ASSERT_NE(at, std::string::npos) << Log();
  ASSERT_TRUE(player.FocusGameWindow());

  // "Play" is the item the main menu starts on. The page may still be taking
  // the view when the first press comes: press until the run starts.
  at = PressUntil(player, "Return", "[gamestate] page message 'session.start'", at);
  ASSERT_NE(at, std::string::npos) << Log();
  at = WaitFor("[gamestate] view 'LOADING'", at, 30s);
  ASSERT_NE(at, std::string::npos) << Log();
  const std::size_t seeded =
      WaitFor("generating world 'default' with seed: " + std::to_string(kSeed), at, 60s);
  ASSERT_NE(seeded, std::string::npos) << Log();
  // The run's first frames: the loading view gives way to the plain game.
  at = WaitFor(") view NONE", at, 120s);
  ASSERT_NE(at, std::string::npos) << Log();
  std::this_thread::sleep_for(2s);  // the robot lands at the start

  // Right for about twenty-five seconds, jumping now and then and shooting all
  // the while: over the hill of the start and into the first enemies.
  player.FocusGameWindow();
  player.Key("d", true);
  for (int step = 0; step < 100; ++step) {
    if (step % 4 == 1) player.Key("space", true);
    if (step % 4 == 3) player.Key("space", false);
    player.Click(1);
    std::this_thread::sleep_for(190ms);
  }
  player.Key("d", false);
  std::this_thread::sleep_for(1500ms);  // one more sample of the way

  // The in-game menu: its fourth item leaves the run for the main menu.
  at = PressUntil(player, "Escape", "[gamestate] view 'INGAME_MENU'", at);
  ASSERT_NE(at, std::string::npos) << Log();
  at = WaitFor(") view INGAME_MENU", at, 30s);
  ASSERT_NE(at, std::string::npos) << Log();
  for (int i = 0; i < 3; ++i) player.Tap("Down");
  player.Tap("Return");
  at = WaitFor("[gamestate] page message 'session.leaveSession'", at, 30s);
  ASSERT_NE(at, std::string::npos) << Log();
  at = WaitFor(") view MAIN_MENU", at, 60s);
  ASSERT_NE(at, std::string::npos) << Log();

  // "Play" is still the main menu's item: three down is "exit".
  std::this_thread::sleep_for(500ms);
  for (int i = 0; i < 3; ++i) player.Tap("Down");
  player.Tap("Return");
  at = WaitFor("[gamestate] page message 'game.exit'", at, 30s);
  EXPECT_NE(at, std::string::npos) << Log();

  const test::ChildResult result = game.Wait(120s);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.signal, 0) << result.err;
  EXPECT_EQ(result.exitCode, 0) << result.err;  // a leak report ends it with another code
  EXPECT_EQ(result.err.find("LeakSanitizer"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;

  // No warning or error the environment does not explain.
  const std::string log = Log();
  std::istringstream lines(log);
  std::string line;
  // The machine's two are always there: a test that no longer sees them
  // sees no log.
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_NE(log.find(kAllowedWarnings[i].text), std::string::npos)
        << "not seen (" << kAllowedWarnings[i].reason << "): " << kAllowedWarnings[i].text;
  }
  std::string unexplained;
  while (std::getline(lines, line)) {
    const bool bad = line.find(" WARN ") != std::string::npos ||
                     line.find(" ERROR ") != std::string::npos ||
                     line.find(" FATAL ") != std::string::npos;
    const bool explained = std::any_of(
        std::begin(kAllowedWarnings), std::end(kAllowedWarnings),
        [&](const auto& allowed) { return line.find(allowed.text) != std::string::npos; });
    if (bad && !explained) unexplained += line + "\n";
  }
  EXPECT_EQ(unexplained, "") << log;

  // The run's record: the seeded level, a robot that went right over the
  // hill, and shots that hit (whether one kills depends on where the first
  // enemies stand when the robot comes).
  const fs::path unsent = dir.Path() / "tmp/unsend_telemetry.txt";
  ASSERT_TRUE(fs::is_regular_file(unsent));
  const auto records = telemetry::LoadRecords(test::ReadWholeFile(unsent));
  const telemetry::data::GameSession* run = nullptr;
  for (const auto& record : records) {
    if (const auto* session = std::get_if<telemetry::data::GameSession>(&record)) run = session;
  }
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->seed, kSeed);
  EXPECT_FALSE(run->runCompleted);
  ASSERT_GE(run->positions.size(), 5u);
  const auto& first = run->positions.front();
  float furthest = first.x, highest = first.y, lowest = first.y;
  for (const auto& p : run->positions) {
    furthest = std::max(furthest, p.x);
    highest = std::max(highest, p.y);
    lowest = std::min(lowest, p.y);
  }
  EXPECT_GT(furthest - first.x, 1000.0f) << "the robot did not walk right";
  EXPECT_GT(highest - lowest, 100.0f) << "the robot never climbed";
  float damageDealt = 0.0f;
  for (const float dps : run->dps) damageDealt += dps;
  EXPECT_GT(damageDealt, 0.0f) << "no shot hit";
  ASSERT_FALSE(run->health.empty());
  EXPECT_GT(run->health.back(), 0.0f) << "the robot died on the way";
}

}  // namespace
}  // namespace vantorq
