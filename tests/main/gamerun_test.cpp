// The game itself, briefly: it starts with all its threads (resource loaders,
// task runners, the file watchers, the sound voices, the browser), loads its
// interface, runs frames and ends cleanly when asked to. In the
// ThreadSanitizer build (label tsan) this run finds races between them that
// no test of one part sees.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "childprocess.h"
#include "logcapture.h"

namespace vantorq {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(GameRun, StartsRunsFramesAndEndsCleanlyWhenAsked) {
  test::TempWorkdir dir;
  fs::copy(test::SourceDir() / "assets", dir.Path() / "assets", fs::copy_options::recursive);
  fs::remove(dir.Path() / "assets/config/userconfig.json");
  fs::create_directories(dir.Path() / "run");
  fs::permissions(dir.Path() / "run", fs::perms::owner_all, fs::perm_options::replace);
  test::ChildProcess game(test::BinaryDir() / "bin" / "vantorq", {"--disable-crash-report"});
  game.WorkingDirectory(dir.Path()).Env("XDG_RUNTIME_DIR", (dir.Path() / "run").string());
  game.Start();
  // The interface has loaded and released the start: the game runs, and its
  // page shows the logos.
  const bool started = test::WaitForGameLog(game, dir.Path(), 240s, {") view LOGOS"});
  if (started) std::this_thread::sleep_for(3s);  // frames, with every thread at work
  game.Terminate();
  const test::ChildResult result = game.Wait(120s);
  EXPECT_TRUE(started) << result.err;
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.signal, 0) << result.err;
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err.find("ThreadSanitizer"), std::string::npos) << result.err;
  const std::string log = test::ReadWholeFile(test::FindGameLog(dir.Path()));
  EXPECT_EQ(log.find(" ERROR "), std::string::npos) << log;
  EXPECT_EQ(log.find(" FATAL "), std::string::npos) << log;
}

// A world that cannot be loaded ends the game in order and says so: the
// start failure naming the world, an error in the log, no crash report, and a
// failure status. The main menu's world through the normal start, and a world
// started directly.
TEST(GameRun, AWorldThatCannotLoadEndsTheGameInOrderWithAFailureStatus) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* world;
    bool removeMenuWorld;
  } cases[] = {
      {"the main menu's world", {"--skip-logos"}, "menu_world", true},
      {"a world of the command line", {"--skip-main-menu", "--world=nowhere"}, "nowhere", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempWorkdir dir;
    fs::copy(test::SourceDir() / "assets", dir.Path() / "assets", fs::copy_options::recursive);
    fs::remove(dir.Path() / "assets/config/userconfig.json");
    if (c.removeMenuWorld) {
      std::string text = dir.ReadFile("assets/config/world.toml");
      for (std::size_t at = text.find("menu_world"); at != std::string::npos;
           at = text.find("menu_world", at + 1)) {
        text.replace(at, 10, "menu_gone_");
      }
      dir.WriteFile("assets/config/world.toml", text);
    }
    for (const char* folder : {"run", "tmp"}) {
      fs::create_directories(dir.Path() / folder);
      fs::permissions(dir.Path() / folder, fs::perms::owner_all, fs::perm_options::replace);
    }
    test::ChildProcess game(test::BinaryDir() / "bin" / "vantorq", c.args);
    game.WorkingDirectory(dir.Path())
        .Env("XDG_RUNTIME_DIR", (dir.Path() / "run").string())
        .Env("TMPDIR", (dir.Path() / "tmp").string())
        .Env("VANTORQ_NO_DIALOGS", "1");
    game.Start();
    const test::ChildResult result = game.Wait(240s);
    const std::string log = test::ReadWholeFile(test::FindGameLog(dir.Path()));
    ASSERT_FALSE(result.timedOut) << log;
    EXPECT_EQ(result.signal, 0) << result.err;
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(log.find(std::string("The world '") + c.world + "' cannot be loaded"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(" ERROR "), std::string::npos) << log;
    EXPECT_EQ(log.find(" FATAL "), std::string::npos) << log;
    // The reports' own folder may exist; no report is in it.
    const fs::path reports = dir.Path() / "tmp" / ("vantorq-crash-" + std::to_string(::getuid()));
    if (fs::exists(reports)) {
      EXPECT_TRUE(fs::is_empty(reports)) << "a crash report was written";
    }
  }
}

}  // namespace
}  // namespace vantorq
