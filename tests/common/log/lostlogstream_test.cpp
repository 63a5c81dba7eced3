// The real game with its network log stream and its log pipe on: when the
// log server or the pipe's reader goes away mid-run, the game says so in its
// log file and runs on (a write to the dead stream must not end it).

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
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir / "logs", ec)) {
    if (entry.path().extension() == ".log") return test::ReadWholeFile(entry.path());
  }
  return {};
}

TEST(LostLogStreamTest, TheGameLogsALostNetworkStreamAndPipeReaderAndRunsOn) {
  test::TempWorkdir dir;
  fs::copy(test::SourceDir() / "assets", dir.Path() / "assets", fs::copy_options::recursive);
  fs::create_directories(dir.Path() / "runtime");

  // The log server: a listening socket on a free local port.
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const int port = ntohs(address.sin_port);

  const std::string pipeName = "lost-log-pipe";
  dir.WriteFile("assets/config/userconfig.json",
                "[\n  {\"log.network.enabled\": \"true\"},\n  {\"log.network.host\": "
                "\"127.0.0.1\"},\n  {\"log.network.port\": \"" +
                    std::to_string(port) +
                    "\"},\n  {\"log.pipe.enabled\": \"true\"},\n  {\"log.pipe.name\": \"" +
                    pipeName + "\"}\n]");

  test::ChildProcess game(test::BinaryDir() / "bin" / "vantorq",
                          {"--skip-logos", "--disable-crash-report", "--disable-telemetry"});
  game.WorkingDirectory(dir.Path())
      .Env("XDG_RUNTIME_DIR", (dir.Path() / "runtime").string())
      .Env("VANTORQ_NO_DIALOGS", "1");
  game.Start();

  // The server takes the game's connection, hears a record, and goes.
  ASSERT_TRUE(WaitReadable(listener, 120s)) << "the game never connected";
  int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(connection, 0);
  EXPECT_TRUE(ReadSome(connection, 60s)) << "no record arrived";
  ::close(connection);
  ::close(listener);

  // The pipe's reader does the same.
  const fs::path pipe = dir.Path() / "runtime" / pipeName;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  int reader = -1;
  while (reader < 0 && std::chrono::steady_clock::now() < deadline) {
    if (fs::is_fifo(pipe)) reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0) std::this_thread::sleep_for(2ms);
  }
  ASSERT_GE(reader, 0) << "no log pipe";
  EXPECT_TRUE(ReadSome(reader, 60s)) << "no record came through the pipe";
  ::close(reader);

  // Both losses are logged, and the game goes on to run its game states.
  auto logged = [&] {
    const std::string log = LogFileText(dir.Path());
    return log.find(
               "log stream lost, records to it are dropped [stream: 'network', to: "
               "'127.0.0.1:" +
               std::to_string(port) + "'") != std::string::npos &&
           log.find("log stream lost, records to it are dropped [stream: 'pipe', to: '" +
                    pipe.string() + "', error: 'Broken pipe']") != std::string::npos &&
           log.find("[gamestate] game states started") != std::string::npos;
  };
  const auto until = std::chrono::steady_clock::now() + 120s;
  while (!logged() && game.Running() && std::chrono::steady_clock::now() < until) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(game.Pid()), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        info.si_pid != 0) {
      break;  // ended
    }
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(logged()) << LogFileText(dir.Path());
  game.Terminate();
  const test::ChildResult result = game.Wait(120s);
  EXPECT_EQ(result.signal, 0) << "ended by signal " << result.signal;
  EXPECT_EQ(result.exitCode, 0) << result.err;
}

}  // namespace
}  // namespace vantorq
