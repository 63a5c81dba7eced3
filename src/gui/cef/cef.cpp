#include "gui/cef/cef.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <system_error>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "common/profiler/profiler.h"
#include "config/configloader.h"
#include "gui/browser/browser.h"

namespace vantorq::cef {

std::filesystem::path GetBrowserLogPath() {
  return std::filesystem::path("logs") / "last_cef_run.log";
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
  out << stamp << ' ' << line << '\n';
}

void InitCef() {
  // Each run starts a fresh browser log. Only a file (or a link) is removed:
  // a folder of that name is left alone, and so is a failure to delete.
  std::error_code error;
  const auto status = std::filesystem::symlink_status(GetBrowserLogPath(), error);
  if (std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status)) {
    std::filesystem::remove(GetBrowserLogPath(), error);
  }

  browser::LibrarySettings settings;
  settings.remoteDebuggingPort = config::GetValue("debug.cef.debug_port").as<int>();
  std::string why;
  if (!browser::StartLibrary(settings, &why)) {
    VANTORQ_THROW("[cef] unable to initialize cef"
                  << (why.empty() ? "" : " [reason: '" + why + "']"));
  }
  const std::string version = browser::GetLibraryVersion();
  VANTORQ_LOG_INFO("[cef] Initialized (" << version << ")");
  WriteBrowserLog("browser started: " + version);
  if (settings.remoteDebuggingPort > 0) {
    VANTORQ_LOG_INFO("[cef] remote debugging on 127.0.0.1:" << settings.remoteDebuggingPort);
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
  VANTORQ_LOG_DEBUG("[cef] browser shut down");
}

}  // namespace vantorq::cef
