#include <gtest/gtest.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "childprocess.h"
#include "common/platform/paths.h"
#include "logcapture.h"

namespace vantorq {
namespace {

using namespace std::chrono_literals;

// Runs programs in a private working and runtime folder, so parallel tests
// never share a lock file or a log folder.
class EntryTest : public ::testing::Test {
 protected:
  test::ChildProcess Program(const char* path, std::vector<std::string> args = {}) {
    test::ChildProcess child(path, std::move(args));
    child.WorkingDirectory(dir_.Path()).Env("XDG_RUNTIME_DIR", dir_.Path().string());
    return child;
  }
  std::string LogText() {
    const auto log = test::FindGameLog(dir_.Path());
    return log.empty() ? std::string() : test::ReadWholeFile(log);
  }
  test::TempWorkdir dir_;
};

TEST_F(EntryTest, ASecondInstanceEndsAtOnceAndLeavesTheFirstRunning) {
  auto first = Program(VANTORQ_PROBE);
  first.Start();
  for (int i = 0; i < 3000 && !std::filesystem::exists(dir_.Path() / "started"); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(std::filesystem::exists(dir_.Path() / "started"));

  auto second = Program(VANTORQ_PROBE).Run();
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_NE(second.err.find("Unable to start Vantorq - Morvath"), std::string::npos);
  EXPECT_NE(second.err.find("only once instance of Vantorq can run at the same time\n\nError "
                            "code: 1\n"),
            std::string::npos)
      << second.err;
  // Nothing but its message: no complaint of the log library.
  EXPECT_EQ(second.err.find("log4cplus"), std::string::npos) << second.err;
  EXPECT_TRUE(first.Running());

  dir_.WriteFile("release", "1");
  auto firstResult = first.Wait();
  EXPECT_EQ(firstResult.exitCode, 0);

  // Once the first has ended, a new start runs normally.
  std::filesystem::remove(dir_.Path() / "started");
  auto third = Program(VANTORQ_PROBE).Run();
  EXPECT_EQ(third.exitCode, 0);
  EXPECT_TRUE(std::filesystem::exists(dir_.Path() / "started"));
}

TEST_F(EntryTest, ParseErrorsEndWithMinusOneAndLogTheChain) {
  struct Case {
    std::vector<std::string> args;
    const char* cause;
  } cases[] = {{{"--foo"}, "Couldn't find match for argument"},
               {{"--world", "forest"}, "Couldn't find delimiter for this argument!"},
               {{"--disable-telemetry", "--disable-telemetry"}, "Argument already set!"}};
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir_.Path() / "logs");
    auto result = Program(VANTORQ_GAME, c.args).Run();
    EXPECT_EQ(result.exitCode, 255) << c.args[0];
    auto log = LogText();
    // The wrapping error names its throw site, then its cause follows.
    auto at = log.find("): [params] unable to parse command line, add --help for usage");
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find(" ERROR "), std::string::npos) << log;
    EXPECT_NE(log.find("<because> ", at), std::string::npos) << log;
    EXPECT_NE(log.find(c.cause), std::string::npos) << log;
    // It ends before any configuration is read.
    EXPECT_EQ(log.find("[config]"), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "assets"));
  }
}

TEST_F(EntryTest, HelpAndVersionPrintAndEndWithZero) {
  auto help = Program(VANTORQ_GAME, {"--help"}).Run();
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--disable-global-exception-handler"), std::string::npos);
  EXPECT_NE(help.out.find("Vantorq command-line arguments"), std::string::npos);
  // The early log is set up before the command line is read.
  EXPECT_FALSE(test::FindGameLog(dir_.Path()).empty());
  std::filesystem::remove_all(dir_.Path() / "logs");
  auto version = Program(VANTORQ_GAME, {"--version"}).Run();
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_NE(version.out.find("version: none\n"), std::string::npos) << version.out;
  EXPECT_FALSE(test::FindGameLog(dir_.Path()).empty());
  EXPECT_EQ(help.err.find("log4cplus"), std::string::npos) << help.err;
}

TEST_F(EntryTest, ANormalRunLogsItsStartUpAndShutdownInOrder) {
  std::filesystem::copy(test::SourceDir() / "assets", dir_.Path() / "assets",
                        std::filesystem::copy_options::recursive);
  auto game = Program(VANTORQ_GAME, {"--skip-logos", "--disable-telemetry"});
  // Told to end only once the game runs (its page shows the main menu): the
  // frame loop then ends and the shutdown runs in order.
  auto result =
      test::RunGameUntilStarted(game, dir_.Path(), std::chrono::seconds(120), ") view MAIN_MENU");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.signal, 0);
  auto log = LogText();
  std::size_t at = 0;
  for (const char* line :
       {"INFO [log4c] Log4cplus Initialized (", "DEBUG [main] Executing in: '",
        "DEBUG [main] Args: ", "DEBUG [main] Version: vantorq ", "DEBUG [telemetry] disabled",
        "DEBUG [main] Starting Game", "INFO [glfw] Window Created", "INFO [core] startup complete",
        ") view MAIN_MENU", "DEBUG [main] shutting down logging system"}) {
    auto next = log.find(line, at);
    EXPECT_NE(next, std::string::npos) << line << "\n" << log;
    if (next != std::string::npos) at = next;
  }
  EXPECT_NE(log.find("--skip-logos"), std::string::npos);
  EXPECT_NE(log.find("main            "), std::string::npos);
}

// The whole entry with the game's own main loop, quit from the main menu once
// the player has resized and moved the window. No run was open, so only the
// shutdown saves the user file: it must come after the window is gone. The
// core's parts go before their libraries stop and before logging ends, so the
// log's last line is its shutdown and nothing follows it on standard error.
TEST_F(EntryTest, AQuitFromTheMainMenuSavesTheWindowAndLogsItsShutdownLast) {
  std::filesystem::copy(test::SourceDir() / "assets", dir_.Path() / "assets",
                        std::filesystem::copy_options::recursive);
  const auto userFile = dir_.Path() / "assets/config/userconfig.json";
  dir_.WriteFile("assets/config/userconfig.json",
                 "[\n  {\"window.mode\": \"Windowed\"},\n  {\"window.monitor\": \"0\"},\n"
                 "  {\"window.state\": \"Default\"}\n]");
  auto probe = Program(VANTORQ_PROBE, {"--skip-logos", "--disable-telemetry"});
  probe.Env("VANTORQ_PROBE_MODE", "game");
  auto result = probe.Run(std::chrono::seconds(180));
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 0) << result.err;

  // The probe's main loop made the window 900 x 600 at (120, 80).
  const std::string user = test::ReadWholeFile(userFile);
  for (const char* entry : {"{\"window.mode\": \"Windowed\"}", "{\"window.monitor\": \"0\"}",
                            "{\"window.pos\": \"120 80\"}", "{\"window.size\": \"900 600\"}",
                            "{\"window.state\": \"Default\"}"}) {
    EXPECT_NE(user.find(entry), std::string::npos) << entry << "\n" << user;
  }

  const std::string log = LogText();
  std::size_t at = 0;
  for (const char* line :
       {"DEBUG [main] Starting Game", "INFO MainLoop requested halted",
        "(TaskScheduler) destroying pool", "DEBUG [main] shutting down logging"}) {
    const auto next = log.find(line, at);
    EXPECT_NE(next, std::string::npos) << line << "\n" << log;
    if (next != std::string::npos) at = next;
  }
  std::string last = log.substr(0, log.find_last_not_of('\n') + 1);
  last = last.substr(last.rfind('\n') + 1);
  EXPECT_NE(last.find("DEBUG [main] shutting down logging system"), std::string::npos) << last;

  EXPECT_EQ(result.err.find("log4cplus"), std::string::npos) << result.err;
  const std::string marker = "[probe] the entry returned\n";
  const auto returned = result.err.find(marker);
  ASSERT_NE(returned, std::string::npos) << result.err;
  EXPECT_EQ(result.err.substr(returned + marker.size()), "");
}

// A termination request while a large world runs: the world's close and the
// run's save must fit in the grace the game gives itself after the request.
// The start biotope lists its map 2,500 times (a close that cost the square
// of its objects took minutes here). The player had 1,000 coins and, with two
// upgrades, keeps a fifth of them: the saved file holds the 200 and the
// counted run, the log ends with the shutdown, and the game ends as asked,
// not by its grace alarm (128 + SIGTERM).
TEST_F(EntryTest, ATerminationWhileALargeWorldRunsSavesTheRunAndEndsInOrder) {
  namespace fs = std::filesystem;
  fs::copy(test::SourceDir() / "assets", dir_.Path() / "assets", fs::copy_options::recursive);
  const std::string startMaps = "maps = [\"assets/maps/start.tmx\"]";
  std::string world = dir_.ReadFile("assets/config/world.toml");
  const std::size_t at = world.find(startMaps);
  ASSERT_NE(at, std::string::npos) << "the start biotope's map list moved";
  std::string maps = "maps = [";
  for (int i = 0; i < 2500; ++i)
    maps += std::string(i == 0 ? "" : ", ") + "\"assets/maps/start.tmx\"";
  world.replace(at, startMaps.size(), maps + "]");
  dir_.WriteFile("assets/config/world.toml", world);
  // Its console log stays off: nobody reads the pipes before the end.
  dir_.WriteFile("assets/config/userconfig.json",
                 "[\n  {\"game.cvar.money.coins\": \"1000\"},\n"
                 "  {\"game.cvar.progress.utility.money.keep\": \"2\"},\n"
                 "  {\"log.console.enabled\": \"false\"}\n]");

  auto game = Program(VANTORQ_GAME, {"--skip-logos", "--skip-main-menu", "--disable-telemetry",
                                     "--disable-crash-report"});
  game.Start();
  const bool playing =
      test::WaitForGameLog(game, dir_.Path(), std::chrono::seconds(900), {") view NONE"});
  game.Terminate();
  const auto result = game.Wait(std::chrono::seconds(300));
  ASSERT_TRUE(playing) << LogText();
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 0) << result.err;

  const std::string log = LogText();
  std::string last = log.substr(0, log.find_last_not_of('\n') + 1);
  last = last.substr(last.rfind('\n') + 1);
  EXPECT_NE(last.find("DEBUG [main] shutting down logging system"), std::string::npos) << last;
  const std::string user = dir_.ReadFile("assets/config/userconfig.json");
  for (const char* entry :
       {"{\"game.cvar.money.coins\": \"200\"}", "{\"telemetry.run.count\": \"1\"}"}) {
    EXPECT_NE(user.find(entry), std::string::npos) << entry << "\n" << user;
  }
}

// The shipped page with a script that froze the game: a query of 10 MiB
// every 10 ms. The page refuses them (and the game reports them
// dropped), the game's memory stays where it was while the flood goes on,
// and a termination request during the flood saves the run and ends the
// game in order, well within its grace (not by its alarm after 30 s, with
// 128 + SIGTERM and nothing saved).
TEST_F(EntryTest, ATerminationDuringAFloodOfBigPageQueriesSavesTheRunAndEndsInOrder) {
  namespace fs = std::filesystem;
  fs::copy(test::SourceDir() / "assets", dir_.Path() / "assets", fs::copy_options::recursive);
  const std::string page = "assets/common/gui/default/default/index.html";
  std::string html = dir_.ReadFile(page);
  const std::size_t end = html.rfind("</body>");
  ASSERT_NE(end, std::string::npos);
  html.insert(end,
              "<script>setInterval(()=>cefQuery({request:JSON.stringify({messageId:'no.such.id',"
              "data:{s:'x'.repeat(10<<20)}})}),10)</script>");
  dir_.WriteFile(page, html);
  // Its console log stays off: nobody reads the pipes before the end.
  dir_.WriteFile("assets/config/userconfig.json", "[\n  {\"log.console.enabled\": \"false\"}\n]");

  auto game = Program(VANTORQ_GAME, {"--skip-logos", "--skip-main-menu", "--world=default",
                                     "--disable-telemetry", "--disable-crash-report"});
  // While the game runs, for the time or until its log holds the text: its
  // largest memory. A game that takes the flood in grows by hundreds of MiB
  // a second (to all the machine has); it is stopped long before.
  constexpr std::size_t kLargestKiB = 4 * 1024 * 1024;
  std::size_t residentMost = 0;
  auto watch = [&](std::chrono::milliseconds time, const std::string& text = "") {
    const auto until = std::chrono::steady_clock::now() + time;
    while (!game.Ended() && std::chrono::steady_clock::now() < until) {
      residentMost = std::max(residentMost, test::ResidentKiB(game.Pid()));
      if (residentMost > kLargestKiB) ::kill(game.Pid(), SIGKILL);
      if (text.empty()) {
        std::this_thread::sleep_for(100ms);
      } else if (test::WaitForGameLog(game, dir_.Path(), 100ms, {text})) {
        return true;
      }
    }
    return false;
  };
  game.Start();
  const bool playing = watch(600s, ") view NONE");
  const std::size_t residentWhileLoading = residentMost;
  // A few seconds of play under the flood, then the request to end.
  constexpr std::size_t kGrowthKiB = 512 * 1024;
  const std::size_t residentAtStart = test::ResidentKiB(game.Pid());
  residentMost = residentAtStart;
  watch(3s);
  game.Terminate();
  const auto asked = std::chrono::steady_clock::now();
  watch(45s);
  const auto took = std::chrono::steady_clock::now() - asked;
  const auto result = game.Wait(10s);
  EXPECT_LE(residentWhileLoading, kLargestKiB);
  ASSERT_TRUE(playing) << LogText();
  EXPECT_LT(residentMost - residentAtStart, kGrowthKiB);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_LT(took, 20s);

  const std::string log = LogText();
  EXPECT_NE(log.find("[cef] the page sends more than the game takes in a frame; dropped "),
            std::string::npos)
      << log;
  std::string last = log.substr(0, log.find_last_not_of('\n') + 1);
  last = last.substr(last.rfind('\n') + 1);
  EXPECT_NE(last.find("DEBUG [main] shutting down logging system"), std::string::npos) << last;
  const std::string user = dir_.ReadFile("assets/config/userconfig.json");
  EXPECT_NE(user.find("{\"telemetry.run.count\": \"1\"}"), std::string::npos) << user;
}

// Without its interface page the window would stay black for ever: the run
// ends by itself with the start-failure message and exit code 1.
TEST_F(EntryTest, AMissingInterfacePageEndsTheRunAsAFailedStart) {
  std::filesystem::copy(test::SourceDir() / "assets", dir_.Path() / "assets",
                        std::filesystem::copy_options::recursive);
  std::filesystem::remove(dir_.Path() / "assets/common/gui/default/default/index.html");
  auto result =
      Program(VANTORQ_GAME, {"--skip-logos", "--disable-telemetry"}).Run(std::chrono::seconds(120));
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_NE(result.err.find("The game's interface cannot be shown:\nthe interface page "
                            "'assets/common/gui/default/default/index.html' is missing or "
                            "cannot be loaded"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("\n\nError code: 1"), std::string::npos) << result.err;
}

// A broken data table of the game is no start error with a message: its
// error leaves the core's start and ends the game through the crash report,
// with the reason in the log and exit code -1.
TEST_F(EntryTest, ABrokenProgressTableEndsTheStartThroughTheCrashReport) {
  namespace fs = std::filesystem;
  fs::copy(test::SourceDir() / "assets", dir_.Path() / "assets", fs::copy_options::recursive);
  fs::create_directories(dir_.Path() / "tmp");
  fs::permissions(dir_.Path() / "tmp", fs::perms::owner_all, fs::perm_options::replace);
  std::string table = dir_.ReadFile("assets/config/progress.toml");
  const std::string first = "maxLevel = 5";
  ASSERT_NE(table.find(first), std::string::npos) << "the first upgrade's level count moved";
  table.replace(table.find(first), first.size(), "maxLevel = nan");
  dir_.WriteFile("assets/config/progress.toml", table);

  auto game = Program(VANTORQ_GAME, {"--skip-logos", "--disable-telemetry"});
  game.Env("TMPDIR", (dir_.Path() / "tmp").string()).Env("VANTORQ_NO_DIALOGS", "1");
  const auto result = game.Run(std::chrono::seconds(120));
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 255) << result.err;
  const std::string log = LogText();
  const auto at = log.find("FATAL --- unhandled exception (catched std::exception&) ---");
  ASSERT_NE(at, std::string::npos) << log;
  for (const char* text : {"unable to load progress defintions from '", "progress.toml'",
                           "invalid toml key 'maxLevel'"}) {
    EXPECT_NE(log.find(text, at), std::string::npos) << text << "\n" << log;
  }
  // No start-error message: the crash report tells of it.
  EXPECT_EQ(result.err.find("Unable to start Vantorq - Morvath"), std::string::npos) << result.err;
  const fs::path reports = dir_.Path() / "tmp" / ("vantorq-crash-" + std::to_string(::getuid()));
  bool reported = false;
  if (fs::exists(reports)) {
    for (const auto& entry : fs::recursive_directory_iterator(reports)) {
      reported = reported || entry.path().filename() == "crashreport.txt";
    }
  }
  EXPECT_TRUE(reported) << "no crash report under " << reports;
}

TEST_F(EntryTest, ALogFolderThatCannotBeMadeEndsWithAnError) {
  dir_.WriteFile("logs", "a file where the folder should be");
  auto result = Program(VANTORQ_GAME).Run();
  EXPECT_NE(result.exitCode, 0);
  EXPECT_EQ(result.signal, 0);
  EXPECT_NE(result.err.find("unable to create the log folder"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace vantorq
