/*
 * Starts the built game in a temporary folder with a copy of the assets, lets it come up and exit,
 * and judges the configuration by what the process leaves behind: exit code, console output, log
 * file and user file. The fixture prepares the folder, a test may then write a user file, and
 * RunGame starts the process and gathers the results. This covers the way from the files through
 * the logging set-up to the save at exit.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "childprocess.h"
#include "logcapture.h"

namespace vantorq {
namespace {

using test::ChildProcess;
using test::TempWorkdir;

struct GameRun {
  test::ChildResult result;
  std::string logFile;  // the one log file of the run
};

// Runs the game once in the given folder. It expects exactly one log file of the game there, so a
// test that runs it again has to clear the logs folder first.
GameRun RunGame(const TempWorkdir& dir) {
  // Has to exist before the start, as the game is pointed to it below.
  std::filesystem::create_directories(dir.Path() / "runtime");
  ChildProcess game(test::BinaryDir() / "bin" / "vantorq",
                    {"--disable-crash-report", "--disable-telemetry"});
  game.WorkingDirectory(dir.Path())
      .Env("XDG_RUNTIME_DIR", (dir.Path() / "runtime").string())  // own single-instance lock
      .Env("VANTORQ_NO_DIALOGS", "1");
  GameRun run{test::RunGameUntilStarted(game, dir.Path()), ""};
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "logs")) {
    // The browser log ends in .log too, but is not the game's own and must not be counted.
    if (entry.path().extension() == ".log" && entry.path().filename() != "last_cef_run.log") {
      run.logFile = test::ReadWholeFile(entry.path());
      ++files;
    }
  }
  EXPECT_EQ(files, 1u);
  return run;
}

// Works on a copy, since the game writes into its assets folder. A user file left in the source
// tree by a local run is removed, so that its settings cannot change the results.
class GameConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy(test::SourceDir() / "assets", dir.Path() / "assets",
                          std::filesystem::copy_options::recursive);
    std::filesystem::remove(dir.Path() / "assets/config/userconfig.json");
  }
  TempWorkdir dir;
};

TEST_F(GameConfigTest, LoadsTheShippedConfigurationAndWritesTheUserFile) {
  const std::string shipped = dir.ReadFile("assets/config/config.json");
  GameRun run = RunGame(dir);
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "assets/config/userconfig.json"));
  // Complete already, so the game leaves it as it is.
  EXPECT_EQ(dir.ReadFile("assets/config/config.json"), shipped);
  EXPECT_EQ(run.logFile.find("unused config option"), std::string::npos);
  // The loader's warnings carry this tag, so its absence means that both files loaded without
  // complaint.
  EXPECT_EQ(run.logFile.find("[config]"), std::string::npos) << run.logFile;
  // As shipped: the file takes every level, the console debug and up, without
  // colours when its output is not a terminal.
  EXPECT_NE(run.logFile.find("[main] Starting Game"), std::string::npos);
  EXPECT_NE(run.result.out.find("[main] Starting Game"), std::string::npos);
  EXPECT_EQ(run.result.out.find("[profiler]"), std::string::npos);  // no profiler here
  // The escape character starts every terminal colour sequence.
  EXPECT_EQ(run.result.out.find('\x1b'), std::string::npos);
}

TEST_F(GameConfigTest, LogOutputsFollowTheConfiguration) {
  // A pipe switch that is no bool warns to the outputs attached before it.
  struct Case {
    std::string consoleEnabled, consoleLevel, fileEnabled, fileLevel, pipeEnabled;
    bool debugOnConsole, infoOnConsole, debugInFile, pipeWarningInFile;
  };
  // In the last row "maybe" cannot be read as a bool. The file output takes info and up, so it
  // receives the warning but not the debug line, while the console is off and shows neither.
  const Case cases[] = {
      {"true", "debug", "false", "trace", "false", true, true, false, false},
      {"true", "info", "true", "trace", "false", false, true, true, false},
      {"false", "trace", "true", "info", "maybe", false, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.consoleEnabled + " " + c.consoleLevel + " " + c.fileEnabled + " " + c.fileLevel +
                 " " + c.pipeEnabled);
    std::filesystem::remove_all(dir.Path() / "logs");
    // Written just as the game saves it, one key to a line and the keys in order, so that the
    // saved text can be compared with it character by character.
    const std::string user = "[\n  {\"log.console.enabled\": \"" + c.consoleEnabled + "\"},\n" +
                             "  {\"log.console.level\": \"" + c.consoleLevel + "\"},\n" +
                             "  {\"log.file.enabled\": \"" + c.fileEnabled + "\"},\n" +
                             "  {\"log.file.level\": \"" + c.fileLevel + "\"},\n" +
                             "  {\"log.pipe.enabled\": \"" + c.pipeEnabled + "\"}\n]";
    dir.WriteFile("assets/config/userconfig.json", user);
    GameRun run = RunGame(dir);
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    // Debug: "[main] Starting Game"; info: the logging library's greeting.
    EXPECT_EQ(run.result.out.find("[main] Starting Game") != std::string::npos, c.debugOnConsole);
    EXPECT_EQ(run.result.out.find("[log4c] Log4cplus Initialized") != std::string::npos,
              c.infoOnConsole);
    EXPECT_EQ(run.logFile.find("[main] Starting Game") != std::string::npos, c.debugInFile);
    EXPECT_EQ(run.logFile.find("unable to parse datastore value 'maybe'") != std::string::npos,
              c.pipeWarningInFile);
    // The user's settings survive the save at exit; the run adds the player's
    // new telemetry id.
    const std::regex withId(
        "\\[([\\s\\S]*)\\},\n  \\{\"telemetry\\.user\\.id\": \"[0-9a-f-]{36}\"\\}\n\\]");
    std::smatch match;
    const std::string saved = dir.ReadFile("assets/config/userconfig.json");
    ASSERT_TRUE(std::regex_match(saved, match, withId)) << saved;
    // The group ends before the brace that closes the last of the user's entries. Adding that
    // brace and the end of the array gives the saved file without the telemetry entry.
    std::string kept = "[";
    kept += match[1].str();
    kept += "}\n]";
    EXPECT_EQ(kept, user);
  }
}

TEST_F(GameConfigTest, BrokenUserFileIsReportedAndKept) {
  // The doubled comma makes the array invalid after a good first entry.
  const std::string broken = "[\n  {\"log.console.enabled\": \"true\"},,\n]";
  dir.WriteFile("assets/config/userconfig.json", broken);
  GameRun run = RunGame(dir);
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
  EXPECT_NE(run.logFile.find("unable to parse config file 'assets/config/userconfig.json'"),
            std::string::npos)
      << run.logFile;
  EXPECT_NE(run.logFile.find("invalid json around '"), std::string::npos) << run.logFile;
  // The save at exit must leave the file alone too, so the user can still mend it.
  EXPECT_EQ(dir.ReadFile("assets/config/userconfig.json"), broken);
}

}  // namespace
}  // namespace vantorq
