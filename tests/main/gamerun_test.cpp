// The game itself, briefly: it starts with all its threads (resource loaders,
// task runners, the file watchers, the sound voices, the browser), loads its
// interface, runs frames and ends cleanly when asked to. In the
// ThreadSanitizer build (label tsan) this run finds races between them that
// no test of one part sees.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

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
  // The interface has loaded and released the start: the game runs.
  const bool started =
      test::WaitForGameLog(game, dir.Path(), 240s, {"[gamestate] game states started"});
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

}  // namespace
}  // namespace vantorq
