#include "gui/cef/cef.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <system_error>

#include "common/log/layouts.h"
#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "common/profiler/profiler.h"
#include "config/configloader.h"
#include "gui/browser/browser.h"

namespace vantorq::cef {

namespace {
// "YYYY-MM-DD HH:MM:SS " before every line of the browser log.
constexpr std::size_t kStampWidth = 20;
}  // namespace

std::string InterfaceFailureText(const std::string& why) {
  return "The game's interface cannot be shown:\n" + why + "\n\nError code: 1";
}

std::filesystem::path GetBrowserLogPath() {
  return std::filesystem::path("logs") / "last_cef_run.log";
}

std::string BrowserLogLine(const std::string& text) {
  // Every line break (also a lone carriage return) starts a continuation
  // line, indented under the text as the game log does it.
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      lines += text[i];
      continue;
    }
    lines += '\n';
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return logging::IndentContinuationLines(lines, std::string(kStampWidth, ' ') + "> ");
}

void WriteBrowserLog(const std::string& line) {
  // Only a running browser has a log (not the logic run without one).
  if (!browser::IsLibraryStarted()) return;
  std::error_code error;
  std::filesystem::create_directories(GetBrowserLogPath().parent_path(), error);
  std::ofstream out(GetBrowserLogPath(), std::ios::app);
  if (!out) return;
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  out << stamp << ' ' << BrowserLogLine(line) << '\n';
}

void DeletePreviousBrowserLog() {
  // Whatever stands there goes as the file system allows (a link itself, not
  // what it points to; a folder only when it is empty); what cannot be
  // deleted is left in place.
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::symlink_status(GetBrowserLogPath(), error))) {
    std::filesystem::remove(GetBrowserLogPath(), error);
  }
}

void InitCef() {
  // Each run starts a fresh browser log.
  DeletePreviousBrowserLog();

  browser::LibrarySettings settings;
  settings.remoteDebuggingPort = config::GetValue("debug.cef.debug_port").as<int>();
  // The library logs its own reason at ERROR.
  if (!browser::StartLibrary(settings, nullptr)) VANTORQ_THROW("[cef] unable to initialize cef");
  const std::string version = browser::GetLibraryVersion();
  VANTORQ_LOG_INFO("[cef] Initialized (" << version << ")");
  WriteBrowserLog("browser started: " + version);
  // A number that is no port, or a port the inspector cannot bind, leaves
  // remote debugging off. A listener that is there is said in the browser's
  // own log, as its inspector tells where it listens.
  const int asked = settings.remoteDebuggingPort;
  if (asked < 0 || asked > 65535) {
    VANTORQ_LOG_WARN("[cef] remote debugging stays off: " << asked
                                                          << " is not a port (1 to 65535)");
  } else if (asked > 0 && browser::GetRemoteDebuggingPort() != asked) {
    VANTORQ_LOG_WARN("[cef] remote debugging stays off: nothing could listen on 127.0.0.1:"
                     << asked << " (is the port taken?)");
  } else if (asked > 0) {
    WriteBrowserLog("remote debugging on 127.0.0.1:" + std::to_string(asked));
  }
}

void DoMessageLoopWork() {
  VANTORQ_PROFILE_BLOCK("vantorq::cef::DoMessageLoopWork", 0xFF9C27B0);
  if (browser::IsLibraryStarted()) browser::RunPendingWork();
}

void CefShutdown() {
  if (!browser::IsLibraryStarted()) return;
  browser::StopLibrary();
  WriteBrowserLog("browser stopped");
}

}  // namespace vantorq::cef
