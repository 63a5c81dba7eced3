// The real game with its network log stream and its log pipe on: when the
// log server or the pipe's reader goes away mid-run, the game runs on (a write
// to the dead stream must not end it). A lost console or network stream is
// said in the log file; records the pipe does not take are dropped silently.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "childprocess.h"
#include "logcapture.h"

namespace vantorq {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Waits for a readable descriptor; false after the limit.
bool WaitReadable(int fd, std::chrono::milliseconds limit) {
  pollfd waiting{fd, POLLIN, 0};
  return ::poll(&waiting, 1, static_cast<int>(limit.count())) == 1;
}

// Reads what has arrived, at least one byte, within the limit.
bool ReadSome(int fd, std::chrono::milliseconds limit) {
  if (!WaitReadable(fd, limit)) return false;
  char buffer[4096];
  return ::read(fd, buffer, sizeof buffer) > 0;
}

std::string LogFileText(const fs::path& dir) {
  const fs::path log = test::FindGameLog(dir);
  return log.empty() ? std::string() : test::ReadWholeFile(log);
}

// The log server: a listening socket on a free local port.
class LogServer {
 public:
  LogServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "no listening socket";
    }
    port_ = ntohs(address.sin_port);
  }
  ~LogServer() { Close(); }
  LogServer(const LogServer&) = delete;
  LogServer& operator=(const LogServer&) = delete;

  int Port() const { return port_; }
  // Takes the game's connection, hears a record, and goes.
  void HearOneRecordAndGo() {
    ASSERT_TRUE(WaitReadable(listener_, 120s)) << "the game never connected";
    int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(connection, 0);
    EXPECT_TRUE(ReadSome(connection, 60s)) << "no record arrived";
    ::close(connection);
    Close();
  }

 private:
  void Close() {
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
  }
  int listener_ = -1;
  int port_ = 0;
};

// The pipe's reader: opens the game's pipe, hears a record, and goes.
void ReadOnePipeRecordAndGo(const fs::path& pipe) {
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  int reader = -1;
  while (reader < 0 && std::chrono::steady_clock::now() < deadline) {
    if (fs::is_fifo(pipe)) reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0) std::this_thread::sleep_for(2ms);
  }
  ASSERT_GE(reader, 0) << "no log pipe";
  EXPECT_TRUE(ReadSome(reader, 60s)) << "no record came through the pipe";
  ::close(reader);
}

// Each stream alone: the pipe output also ignores the signal for itself, and
// the log library sends without it; the console, whose reader (this test)
// quits, is what shows that the game ignores it from its start.
TEST(LostLogStreamTest, TheGameLogsALostStreamAndRunsOn) {
  for (const std::string stream : {"console", "network", "pipe"}) {
    SCOPED_TRACE(stream);
    test::TempWorkdir dir;
    fs::copy(test::SourceDir() / "assets", dir.Path() / "assets", fs::copy_options::recursive);
    fs::create_directories(dir.Path() / "runtime");
    LogServer server;
    const std::string pipeName = "lost-log-pipe";
    const fs::path pipe = dir.Path() / "runtime" / pipeName;
    if (stream == "network") {
      dir.WriteFile("assets/config/userconfig.json",
                    "[\n  {\"log.network.enabled\": \"true\"},\n  {\"log.network.host\": "
                    "\"127.0.0.1\"},\n  {\"log.network.port\": \"" +
                        std::to_string(server.Port()) + "\"}\n]");
    } else if (stream == "pipe") {
      dir.WriteFile(
          "assets/config/userconfig.json",
          "[\n  {\"log.pipe.enabled\": \"true\"},\n  {\"log.pipe.name\": \"" + pipeName + "\"}\n]");
    }
    test::ChildProcess game(test::BinaryDir() / "bin" / "vantorq",
                            {"--skip-logos", "--disable-crash-report", "--disable-telemetry"});
    game.WorkingDirectory(dir.Path())
        .Env("XDG_RUNTIME_DIR", (dir.Path() / "runtime").string())
        .Env("VANTORQ_NO_DIALOGS", "1");
    game.Start();
    std::string lost =
        "log stream lost, records to it are dropped [stream: '" + stream + "', to: '";
    if (stream == "console") {
      // Closed as soon as the game has started to log.
      test::WaitForGameLog(game, dir.Path(), 120s);
      game.CloseOutput();
      lost += "standard output', error: 'Broken pipe']";
    } else if (stream == "network") {
      server.HearOneRecordAndGo();
      lost += "127.0.0.1:" + std::to_string(server.Port()) + "'";
    } else {
      ReadOnePipeRecordAndGo(pipe);
    }

    // The loss is logged (not the pipe's), and the game goes on to run its
    // game states: its page shows the main menu.
    if (stream == "pipe") {
      EXPECT_TRUE(test::WaitForGameLog(game, dir.Path(), 120s, {") view MAIN_MENU"}))
          << LogFileText(dir.Path());
      EXPECT_EQ(LogFileText(dir.Path()).find("log stream lost"), std::string::npos)
          << LogFileText(dir.Path());
    } else {
      EXPECT_TRUE(test::WaitForGameLog(game, dir.Path(), 120s, {lost, ") view MAIN_MENU"}))
          << LogFileText(dir.Path());
    }
    game.Terminate();
    const test::ChildResult result = game.Wait(120s);
    EXPECT_EQ(result.signal, 0) << "ended by signal " << result.signal;
    EXPECT_EQ(result.exitCode, 0) << result.err;
  }
}

}  // namespace
}  // namespace vantorq
