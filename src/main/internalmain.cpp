#include <curl/curl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

#include "common/log/log.h"
#include "common/platform/commandline.h"
#include "common/platform/paths.h"
#include "common/platform/platform.h"
#include "common/platform/runtimeerror.h"
#include "common/profiler/profiler.h"
#include "config/configloader.h"
#include "config/gamedata.h"
#include "exception/crashreporter.h"
#include "exception/firstchanceexceptioncatcher.h"
#include "game/steam/steaminit.h"
#include "gui/cef/cef.h"
#include "main/entry.h"
#include "mainloop/mainloop.h"
#include "sound/thinwrapper/wwisewrapper.h"
#include "telemetry/telemetrycollector.h"
#include "telemetry/telemetrydata.h"
#include "window/window.h"

namespace vantorq {

namespace {
constexpr std::uint16_t kProfilerPort = 28077;

// The whole command line as the kernel keeps it, arguments joined by blanks.
std::string ProcessCommandLine() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!raw.empty() && raw.back() == '\0') raw.pop_back();
  for (char& c : raw) {
    if (c == '\0') c = ' ';
  }
  return raw;
}
}  // namespace

namespace bootstrap {

void StartCustomLogging() {
  logging::ConfigureLogging(config::LiveLogValues());
  VANTORQ_LOG_INFO("[log4c] Log4cplus Initialized (" << logging::LibraryVersion() << ")");
}

void WaitForDebugger() {
  if (!config::ReadWaitForKeyAtStartup()) return;
  VANTORQ_LOG_DEBUG("Waiting For Debugger, press F10 to continue... ");
  // No global key state here: go on once a debugger is attached, or when a
  // line arrives on a terminal's standard input.
  bool terminal = ::isatty(STDIN_FILENO) == 1;
  while (!platform::IsDebuggerAttached()) {
    if (terminal) {
      std::string line;
      std::getline(std::cin, line);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  VANTORQ_LOG_DEBUG("continue.");
}

void InitCurl() {
  CURLcode code = curl_global_init(CURL_GLOBAL_ALL);
  if (code != CURLE_OK)
    VANTORQ_LOG_ERROR("unable to init curl '" << curl_easy_strerror(code) << "'");
}

}  // namespace bootstrap

namespace {
// Settings that other subsystems read from the configuration when they need them.
void ConnectConfiguration() {
  crashreport::SetCrashDumpsAllowed(
      [] { return config::GetValue("game.cvar.allow_crashdumps").as<bool>(); });
  telemetry::data::SetUserIdAccess(
      [] { return config::GetValue("telemetry.user.id").GetText(); },
      [](const std::string& id) { config::GetValue("telemetry.user.id") = DataValue(id); });
}

// Builds the collector on its first use and starts it; the options screen
// starts it again with the same source of settings.
void StartTelemetry() {
  auto& collector = telemetry::TelemetryCollector::Get();
  collector.SetSettingsSource([] {
    auto settings = telemetry::TelemetrySettings::FromEnvironment();
    settings.allowTelemetry = config::GetValue("game.cvar.allow_telemetry").as<bool>();
    return settings;
  });
  collector.Start_();
}

// Opens the window and runs the frame loop; the window (with the main loop
// and the core) is gone when this returns. Returns the run's exit status.
int RunWindow(const Window::MainLoopFactory& mainLoopFactory) {
  std::unique_ptr<Window> window;
  try {
    window = std::make_unique<Window>(mainLoopFactory);
  } catch (const RuntimeError& e) {
    VANTORQ_LOG_FATAL(e.GetMessage());
    // The shutdown still runs, but the run did not succeed.
    return 1;
  }
  window->RunFrameLoop();
  // A run that could not go on (a world that cannot be loaded) ends the
  // process with a failure status once everything has shut down in order.
  const WindowMainLoop* loop = window->GetMainLoop();
  return loop != nullptr ? loop->GetExitStatus() : 0;
}
}  // namespace

int InternalMain(int, char*[]) { return RunGame(&MainLoop::Create); }

int RunGame(const Window::MainLoopFactory& mainLoopFactory) {
  config::LoadGameConfig();
  config::UpdateGlobalGamedata();
  ConnectConfiguration();
  logging::RemoveAllOutputs();

  profiler::RegisterThread("Main");
  profiler::StartListen(kProfilerPort);

  if (!config::GetCommandLineSwitch(config::option::kDisableCrashReport)) {
    auto options = crashreport::MakeInstallOptions(
        config::GetCommandLineSwitch(config::option::kForceCrashReportSend));
    if (crashreport::Install(options) != 0)
      std::cerr << crashreport::GetLastErrorText() << std::endl;
  }

  bootstrap::StartCustomLogging();
  bootstrap::WaitForDebugger();
  bootstrap::InitCurl();

  const auto& platformInfo = config::GetPlatformInfo();
  VANTORQ_LOG_DEBUG("[main] Executing in: '" << platformInfo.workingDirectory.string() << "' as '"
                                             << platformInfo.executableName.string() << "' (x64)");
  VANTORQ_LOG_DEBUG("[main] Args: " << ProcessCommandLine());
  VANTORQ_LOG_DEBUG("[main] Version: vantorq " << config::GetVersionString()
                                               << " (commit: " << config::GetBuildCommit() << ", "
                                               << config::GetBuildDate() << ")");

  StartTelemetry();
  steam::InitSteam();
  wwise::InitWWise();
  cef::InitCef();
  // The web engine installs its own handlers of memory faults at its start,
  // without the alternate stack a stack overflow needs: ours go back on top.
  ReinstallFatalSignalHandlers();

  VANTORQ_LOG_DEBUG("[main] Starting Game");
  // The window's geometry is in the configuration once it is gone, and the
  // core's sound and browser parts go before their libraries stop.
  const int exitCode = RunWindow(mainLoopFactory);

  config::SaveGameConfig();
  cef::DoMessageLoopWork();
  cef::CefShutdown();
  wwise::TermWWise();
  telemetry::TelemetryCollector::Get().Shutdown_();
  telemetry::TelemetryCollector::Get().ReportHeldBackLines();
  curl_global_cleanup();
  profiler::StopListen();
  VANTORQ_LOG_DEBUG("[main] shutting down logging system");
  logging::ShutdownLogging();
  return exitCode;
}

}  // namespace vantorq
