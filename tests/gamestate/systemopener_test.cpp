// The system opener started as a program with an argument list: a stand-in
// "xdg-open" on PATH writes down what it was given.

#include "gamestate/systemopener.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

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

// A stand-in "xdg-open" in dir/bin: what the command prints becomes the file
// `out` whole, once the command has ended.
void WriteStandIn(const test::TempWorkdir& dir, const std::string& command, const fs::path& out) {
  dir.WriteFile("bin/xdg-open", "#!/bin/sh\n" + command + " > \"" + out.string() +
                                    ".part\"\n/bin/mv \"" + out.string() + ".part\" \"" +
                                    out.string() + "\"\n");
  fs::permissions(dir.Path() / "bin/xdg-open", fs::perms::owner_all);
}

TEST(SystemOpener, TheAddressIsTheOpenersOnlyArgumentAndNoShellSeesIt) {
  test::TempWorkdir dir;
  const fs::path out = dir.Path() / "args";
  WriteStandIn(dir, "printf '%s\\n' \"$#\" \"$@\"", out);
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

// The opener starts the user's browser: it inherits no descriptor of the
// game (a file opened without close-on-exec stands for the log file and the
// libraries' files) and none of the variables of the game's own browser.
TEST(SystemOpener, TheOpenerGetsNoDescriptorOfTheGameAndNoInspectorVariable) {
  test::TempWorkdir dir;
  const fs::path out = dir.Path() / "seen";
  WriteStandIn(dir, "{ /bin/ls -l /proc/$$/fd; /usr/bin/env; }", out);
  const int held = ::open((dir.Path() / "held").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(held, 0);
  setenv("WEBKIT_INSPECTOR_SERVER", "127.0.0.1:9222", 1);
  setenv("WEBKIT_INSPECTOR_HTTP_SERVER", "0.0.0.0:9350", 1);
  setenv("VANTORQ_TEST_KEPT", "kept", 1);
  {
    OnlyPath path(dir.Path() / "bin");
    EXPECT_TRUE(OpenWithSystemOpener("https://vantorq.example/"));
  }
  unsetenv("WEBKIT_INSPECTOR_SERVER");
  unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
  unsetenv("VANTORQ_TEST_KEPT");
  ::close(held);
  ASSERT_TRUE(WaitFor(out));
  const std::string seen = test::ReadWholeFile(out);
  EXPECT_EQ(seen.find((dir.Path() / "held").string()), std::string::npos) << seen;
  EXPECT_EQ(seen.find("WEBKIT_INSPECTOR"), std::string::npos) << seen;
  EXPECT_NE(seen.find("VANTORQ_TEST_KEPT=kept"), std::string::npos) << seen;
  EXPECT_NE(seen.find("0 -> /dev/null"), std::string::npos) << seen;
}

// Link addresses are settings: only http and https addresses reach the
// opener (one beginning with "-" would be read as its option).
TEST(SystemOpener, OnlyWebAddressesAreOpened) {
  test::TempWorkdir dir;
  const fs::path out = dir.Path() / "args";
  dir.WriteFile("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + out.string() + "\"\n");
  fs::permissions(dir.Path() / "bin/xdg-open", fs::perms::owner_all);
  // What the log shows of a refused address: escaped, so that it cannot
  // start a line or move the terminal's cursor.
  const struct {
    std::string address;
    bool opened;
    std::string shown;
  } cases[] = {
      {"https://vantorq.example/a?b=c", true, ""},
      {"http://vantorq.example/", true, ""},
      {"--manual", false, "--manual"},
      {"-h", false, "-h"},
      {"file:///etc/passwd", false, "file:///etc/passwd"},
      {"javascript:alert(1)", false, "javascript:alert(1)"},
      {"mailto:someone@example", false, "mailto:someone@example"},
      {"https://", false, "https://"},
      {"https://vantorq.example/\n--help", false, "https://vantorq.example/\\n--help"},
      {"https://vantorq.example/\x1b[2J", false, "https://vantorq.example/\\x1b[2J"},
      {"https://vantorq.example/\r2026 FATAL forged", false,
       "https://vantorq.example/\\r2026 FATAL forged"},
      {" https://vantorq.example/", false, " https://vantorq.example/"},
      {"", false, ""},
  };
  test::LogCapture log;
  {
    OnlyPath path(dir.Path() / "bin");
    for (const auto& c : cases) {
      EXPECT_EQ(OpenWithSystemOpener(c.address), c.opened) << c.address;
      if (!c.opened) {
        EXPECT_TRUE(log.Contains("[gamestate] not opening '" + c.shown +
                                 "': only http and https addresses are opened"))
            << c.shown;
      }
    }
  }
  for (const auto& record : log.Records()) {
    EXPECT_EQ(record.message.find_first_of("\r\n\x1b"), std::string::npos) << record.message;
  }
  const std::string expected = "https://vantorq.example/a?b=c\nhttp://vantorq.example/\n";
  for (int i = 0;
       i < 1000 && (!fs::exists(out) || test::ReadWholeFile(out).size() < expected.size()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::string seen = test::ReadWholeFile(out);
  // The two openers may run in either order.
  EXPECT_EQ(seen.size(), expected.size()) << seen;
  EXPECT_NE(seen.find("https://vantorq.example/a?b=c\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("http://vantorq.example/\n"), std::string::npos) << seen;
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
