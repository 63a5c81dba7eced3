// Starting the browser library: a fresh browser log, and a configured
// remote-debugging port where the browser's own inspector listens, on the
// loopback address only, and is said to listen only when it does. A program
// of its own: the port is set when the library starts (once a process; other
// ports run in children).

#include <arpa/inet.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "browsertestsupport.h"
#include "childprocess.h"
#include "config/configloader.h"
#include "config/defaultconfig.h"
#include "gui/browser/browser.h"
#include "gui/cef/cef.h"
#include "logcapture.h"

namespace vantorq {
namespace {

// The listening TCP sockets: their local addresses ("0100007F:D431", hex)
// by their descriptors' link text ("socket:[<inode>]").
std::map<std::string, std::string> ListeningSockets() {
  std::map<std::string, std::string> byInode;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
          timeout >> inode;
      if (state == "0A") byInode["socket:[" + inode + "]"] = local;
    }
  }
  return byInode;
}

// Local addresses of the listening TCP sockets.
std::vector<std::string> ListeningAddresses() {
  std::vector<std::string> result;
  for (const auto& [inode, local] : ListeningSockets()) result.push_back(local);
  return result;
}

// The local addresses of the listening TCP sockets of this process.
std::vector<std::string> OwnListeningAddresses() {
  const auto byInode = ListeningSockets();
  std::vector<std::string> result;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const auto found = byInode.find(std::filesystem::read_symlink(entry.path(), error).string());
    if (!error && found != byInode.end()) result.push_back(found->second);
  }
  return result;
}

// WebKit starts its web and network processes when it first needs them and
// ends the whole process when it cannot: their programs are checked before
// anything starts, and the start is refused saying which one fails.
TEST(BrowserStart, MissingOrUnrunnableProcessProgramsRefuseTheStart) {
  test::TempWorkdir workdir;
  std::filesystem::create_directory("programs");
  browser::LibrarySettings settings;
  settings.processFolder = "programs";
  test::LogCapture log;
  std::string why;
  EXPECT_FALSE(browser::StartLibrary(settings, &why));
  EXPECT_EQ(why, "the browser program 'programs/WPEWebProcess' is missing");
  EXPECT_TRUE(log.Contains("[cef] the browser program 'programs/WPEWebProcess' is missing"));
  workdir.WriteFile("programs/WPEWebProcess", "#!/bin/sh\n");
  std::filesystem::permissions("programs/WPEWebProcess", std::filesystem::perms::owner_all);
  std::filesystem::create_directory("programs/WPENetworkProcess");
  EXPECT_FALSE(browser::StartLibrary(settings, &why));
  EXPECT_EQ(why, "the browser program 'programs/WPENetworkProcess' cannot be run");
  std::filesystem::remove("programs/WPENetworkProcess");
  workdir.WriteFile("programs/WPENetworkProcess", "not a program\n");
  EXPECT_FALSE(browser::StartLibrary(settings, &why));
  EXPECT_EQ(why, "the browser program 'programs/WPENetworkProcess' cannot be run");
  EXPECT_FALSE(browser::IsLibraryStarted());
  // The installed programs start it.
  EXPECT_TRUE(browser::StartLibrary(browser::LibrarySettings{}));
  browser::StopLibrary();
}

// A loopback port nobody listens on right now.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return -1;
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

// A client of the inspector's socket protocol: each message is the body's
// size (32 bits, network order), a flags byte (bit 0: the body is
// little-endian) and the body, a GVariant "(smv)" of the message's name and
// parameters. Of a received message only the name is read.
class InspectorClient {
 public:
  explicit InspectorClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  ~InspectorClient() { ::close(fd_); }

  void Send(const char* name, GVariant* parameters) {
    GVariant* message = g_variant_ref_sink(g_variant_new("(smv)", name, parameters));
    const gsize size = g_variant_get_size(message);
    std::string bytes(5 + size, '\0');
    const std::uint32_t header = htonl(static_cast<std::uint32_t>(size));
    std::memcpy(bytes.data(), &header, 4);
    bytes[4] = G_BYTE_ORDER == G_LITTLE_ENDIAN ? 1 : 0;
    std::memcpy(bytes.data() + 5, g_variant_get_data(message), size);
    g_variant_unref(message);
    unsent_ += bytes;
  }

  // Moves bytes both ways; the names of the messages received so far.
  const std::vector<std::string>& Exchange() {
    while (!unsent_.empty()) {
      const ssize_t sent = ::send(fd_, unsent_.data(), unsent_.size(), MSG_NOSIGNAL);
      if (sent <= 0) break;
      unsent_.erase(0, static_cast<std::size_t>(sent));
    }
    char buffer[4096];
    ssize_t read = 0;
    while ((read = ::recv(fd_, buffer, sizeof buffer, 0)) > 0) {
      received_.append(buffer, static_cast<std::size_t>(read));
    }
    while (received_.size() >= 5) {
      std::uint32_t header = 0;
      std::memcpy(&header, received_.data(), 4);
      const std::size_t size = ntohl(header);
      if (received_.size() < 5 + size) break;
      // The name is the tuple's first member: a string from the body's start.
      const char* body = received_.data() + 5;
      names_.emplace_back(body, strnlen(body, size));
      received_.erase(0, 5 + size);
    }
    return names_;
  }

 private:
  int fd_;
  std::string unsent_;
  std::string received_;
  std::vector<std::string> names_;
};

TEST(BrowserStart, StartsAFreshLogAndTheInspectorAnswersOnTheLoopbackAddressOnly) {
  test::TempWorkdir workdir;
  workdir.WriteFile("logs/last_cef_run.log", "the previous run\n");
  config::detail::ResetToDefaults(config::LiveConfig);
  const int port = FreePort();
  ASSERT_GT(port, 0);
  config::GetValue("debug.cef.debug_port") = DataValue(port);
  test::LogCapture log;
  cef::InitCef();
  EXPECT_TRUE(log.Contains("[cef] Initialized (WPE WebKit 2."));
  EXPECT_FALSE(log.Contains("remote debugging")) << "said in the browser's own log";
  const std::string browserLog = workdir.ReadFile("logs/last_cef_run.log");
  EXPECT_EQ(browserLog.find("the previous run"), std::string::npos);
  EXPECT_NE(browserLog.find("browser started: WPE WebKit 2."), std::string::npos);
  EXPECT_NE(browserLog.find("remote debugging on 127.0.0.1:" + std::to_string(port) + "\n"),
            std::string::npos)
      << browserLog;

  char suffix[8];
  std::snprintf(suffix, sizeof suffix, ":%04X", port);
  std::vector<std::string> ours;
  ASSERT_TRUE(test::PumpUntil([&] {
    ours.clear();
    for (const auto& address : ListeningAddresses()) {
      if (address.size() > 5 && address.substr(address.size() - 5) == suffix) {
        ours.push_back(address);
      }
    }
    return !ours.empty();
  }));
  for (const auto& address : ours) EXPECT_EQ(address, std::string("0100007F") + suffix);

  // Whatever listens there must be the inspector: it takes a client and
  // answers with its commands.
  InspectorClient client(port);
  client.Send("SetupInspectorClient", g_variant_new("(@ay)", g_variant_new_bytestring("")));
  EXPECT_TRUE(test::PumpUntil([&] {
    const auto& names = client.Exchange();
    return std::find(names.begin(), names.end(), "DidSetupInspectorClient") != names.end();
  })) << "no inspector answered on port "
      << port;
  EXPECT_EQ(browser::GetRemoteDebuggingPort(), port);

  cef::CefShutdown();
  config::detail::ResetToDefaults(config::LiveConfig);
}

// Run by the cases below in a process of its own: starts the library with
// the port of VANTORQ_TEST_DEBUG_PORT and prints what the game's log and the
// browser's log said about it.
TEST(DISABLED_BrowserStartChild, StartsWithThePortOfTheEnvironment) {
  const char* port = std::getenv("VANTORQ_TEST_DEBUG_PORT");
  ASSERT_NE(port, nullptr);
  config::detail::ResetToDefaults(config::LiveConfig);
  config::GetValue("debug.cef.debug_port") = DataValue(std::atoi(port));
  test::LogCapture log;
  cef::InitCef();
  // What the inspector would open, it opens while the start runs.
  test::PumpFor(std::chrono::milliseconds(1500));
  for (const auto& record : log.Records()) {
    if (record.message.find("remote debugging") != std::string::npos ||
        record.message.find("[cef] ignoring") != std::string::npos) {
      std::printf("said: %s\n", record.message.c_str());
    }
  }
  std::ifstream browserLog(cef::GetBrowserLogPath());
  for (std::string line; std::getline(browserLog, line);) {
    if (line.find("remote debugging") != std::string::npos)
      std::printf("browser log: %s\n", line.c_str());
  }
  std::printf("listens on: %d\n", browser::GetRemoteDebuggingPort());
  for (const auto& address : OwnListeningAddresses())
    std::printf("listener: %s\n", address.c_str());
  cef::CefShutdown();
}

// A listening socket on 127.0.0.1 at a port the system picks.
class TakenPort {
 public:
  TakenPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 1) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "no port to take";
    }
    port_ = ntohs(address.sin_port);
  }
  ~TakenPort() { ::close(fd_); }
  int Port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

TEST(BrowserStart, ClaimsNoListenerForANumberThatIsNoPortOrAPortItCannotBind) {
  TakenPort taken;
  const std::vector<std::pair<int, std::string>> cases = {
      {70000, "said: [cef] remote debugging stays off: 70000 is not a port (1 to 65535)"},
      {-3, "said: [cef] remote debugging stays off: -3 is not a port (1 to 65535)"},
      {taken.Port(), "said: [cef] remote debugging stays off: nothing could listen on 127.0.0.1:" +
                         std::to_string(taken.Port()) + " (is the port taken?)"},
  };
  for (const auto& [port, said] : cases) {
    test::TempWorkdir workdir;
    const auto result = test::ChildProcess(std::filesystem::read_symlink("/proc/self/exe"),
                                           {"--gtest_also_run_disabled_tests",
                                            "--gtest_filter=DISABLED_BrowserStartChild.*"})
                            .Env("VANTORQ_TEST_DEBUG_PORT", std::to_string(port))
                            .Run();
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.out.find(said + "\n"), std::string::npos) << port << result.out;
    EXPECT_EQ(result.out.find("remote debugging on"), std::string::npos) << port << result.out;
    EXPECT_NE(result.out.find("listens on: 0\n"), std::string::npos) << port << result.out;
  }
}

// WebKit opens its inspector (also on every interface, or its HTTP front
// end) for what its variables of the environment say: only the setting may
// open one, on 127.0.0.1, and a variable that was set is said to be ignored.
TEST(BrowserStart, TheEnvironmentOpensNoInspectorOnlyTheSettingDoes) {
  const int httpPort = FreePort();
  const int serverPort = FreePort();
  const int asked = FreePort();
  ASSERT_GT(httpPort, 0);
  ASSERT_GT(serverPort, 0);
  ASSERT_GT(asked, 0);
  auto hex = [](int port) {
    char text[16];
    std::snprintf(text, sizeof text, "0100007F:%04X", port);
    return std::string(text);
  };
  for (const int port : {0, asked}) {
    test::TempWorkdir workdir;
    const auto result =
        test::ChildProcess(
            std::filesystem::read_symlink("/proc/self/exe"),
            {"--gtest_also_run_disabled_tests", "--gtest_filter=DISABLED_BrowserStartChild.*"})
            .Env("VANTORQ_TEST_DEBUG_PORT", std::to_string(port))
            .Env("WEBKIT_INSPECTOR_HTTP_SERVER", "127.0.0.1:" + std::to_string(httpPort))
            .Env("WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + std::to_string(serverPort))
            .Run();
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    for (const char* name : {"WEBKIT_INSPECTOR_HTTP_SERVER", "WEBKIT_INSPECTOR_SERVER"}) {
      EXPECT_NE(result.out.find(std::string("said: [cef] ignoring ") + name +
                                " of the environment: the remote inspector is set by "
                                "debug.cef.debug_port only\n"),
                std::string::npos)
          << port << result.out;
    }
    std::string listeners;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("listener: ", 0) == 0) listeners += line.substr(10) + " ";
    }
    EXPECT_EQ(listeners, port == 0 ? "" : hex(asked) + " ") << port << result.out;
    EXPECT_NE(result.out.find("listens on: " + std::to_string(port) + "\n"), std::string::npos)
        << port << result.out;
  }
}

}  // namespace
}  // namespace vantorq
