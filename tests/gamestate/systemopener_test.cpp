// The system opener started as a program with an argument list: a stand-in
// "xdg-open" on PATH writes down what it was given.

#include "gamestate/systemopener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "logcapture.h"

namespace vantorq {
namespace {

namespace fs = std::filesystem;

// PATH holds only the given folder while the object lives.
class OnlyPath {
 public:
  explicit OnlyPath(const fs::path& folder) : previous_(std::getenv("PATH")) {
    setenv("PATH", folder.c_str(), 1);
  }
  ~OnlyPath() { setenv("PATH", previous_.c_str(), 1); }

 private:
  std::string previous_;
};

bool WaitFor(const fs::path& file) {
  for (int i = 0; i < 1000 && !fs::exists(file); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return fs::exists(file);
}

TEST(SystemOpener, TheAddressIsTheOpenersOnlyArgumentAndNoShellSeesIt) {
  test::TempWorkdir dir;
  const fs::path out = dir.Path() / "args";
  dir.WriteFile("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + out.string() +
                                    ".part\"\n/bin/mv \"" + out.string() + ".part\" \"" +
                                    out.string() + "\"\n");
  fs::permissions(dir.Path() / "bin/xdg-open", fs::perms::owner_all);
  const std::string address = "https://vantorq.example/a b;touch pwned$(touch pwned2)'\"";
  {
    OnlyPath path(dir.Path() / "bin");
    ASSERT_TRUE(OpenWithSystemOpener(address));
  }
  ASSERT_TRUE(WaitFor(out));
  EXPECT_EQ(test::ReadWholeFile(out), "1\n" + address + "\n");
  EXPECT_FALSE(fs::exists(dir.Path() / "pwned"));
  EXPECT_FALSE(fs::exists(dir.Path() / "pwned2"));
}

TEST(SystemOpener, AnOpenerThatEndsIsReapedWithoutAnotherStart) {
  test::TempWorkdir dir;
  const fs::path out = dir.Path() / "pid";
  dir.WriteFile("bin/xdg-open", "#!/bin/sh\necho $$ > \"" + out.string() + ".part\"\n/bin/mv \"" +
                                    out.string() + ".part\" \"" + out.string() + "\"\n");
  fs::permissions(dir.Path() / "bin/xdg-open", fs::perms::owner_all);
  {
    OnlyPath path(dir.Path() / "bin");
    ASSERT_TRUE(OpenWithSystemOpener("https://vantorq.example/"));
  }
  ASSERT_TRUE(WaitFor(out));
  const std::string pid = test::ReadWholeFile(out).substr(0, test::ReadWholeFile(out).find('\n'));
  // An ended child that nobody waits for stays in the process table as a
  // zombie; a reaped one is gone.
  const fs::path entry = fs::path("/proc") / pid;
  for (int i = 0; i < 1000 && fs::exists(entry); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(fs::exists(entry)) << "opener " << pid << " was not reaped";
}

TEST(SystemOpener, AMissingOpenerIsLoggedAndNothingElseHappens) {
  test::TempWorkdir dir;
  fs::create_directories(dir.Path() / "empty");
  test::LogCapture log;
  {
    OnlyPath path(dir.Path() / "empty");
    EXPECT_FALSE(OpenWithSystemOpener("https://vantorq.example/"));
  }
  EXPECT_TRUE(
      log.Contains("[gamestate] unable to open 'https://vantorq.example/': the system "
                   "opener 'xdg-open' is not installed"));
}

}  // namespace
}  // namespace vantorq
