// Starting the browser library: a fresh browser log, and a configured
// remote-debugging port that listens on the loopback address only. A
// program of its own: the port is set when the library starts.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "browsertestsupport.h"
#include "config/configloader.h"
#include "config/defaultconfig.h"
#include "gui/browser/browser.h"
#include "gui/cef/cef.h"
#include "logcapture.h"

namespace vantorq {
namespace {

// Local addresses ("0100007F:D431", hex) of the listening TCP sockets.
std::vector<std::string> ListeningAddresses() {
  std::vector<std::string> result;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      if (state == "0A") result.push_back(local);
    }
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

TEST(BrowserStart, StartsAFreshLogAndDebugsOnTheLoopbackAddressOnly) {
  test::TempWorkdir workdir;
  workdir.WriteFile("logs/last_cef_run.log", "the previous run\n");
  config::detail::ResetToDefaults(config::LiveConfig);
  constexpr int kPort = 47231;
  config::GetValue("debug.cef.debug_port") = DataValue(kPort);
  test::LogCapture log;
  cef::InitCef();
  EXPECT_TRUE(log.Contains("[cef] Initialized (WPE WebKit 2."));
  EXPECT_TRUE(log.Contains("[cef] remote debugging on 127.0.0.1:47231"));
  const std::string browserLog = workdir.ReadFile("logs/last_cef_run.log");
  EXPECT_EQ(browserLog.find("the previous run"), std::string::npos);
  EXPECT_NE(browserLog.find("browser started: WPE WebKit 2."), std::string::npos);
  char port[8];
  std::snprintf(port, sizeof port, ":%04X", kPort);
  std::vector<std::string> ours;
  EXPECT_TRUE(test::PumpUntil([&] {
    ours.clear();
    for (const auto& address : ListeningAddresses()) {
      if (address.size() > 5 && address.substr(address.size() - 5) == port) ours.push_back(address);
    }
    return !ours.empty();
  }));
  for (const auto& address : ours) EXPECT_EQ(address, std::string("0100007F") + port);
  cef::CefShutdown();
  config::detail::ResetToDefaults(config::LiveConfig);
}

}  // namespace
}  // namespace vantorq
