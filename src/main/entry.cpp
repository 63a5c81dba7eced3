#include "main/entry.h"

#include <tclap/ArgException.h>

#include <csignal>
#include <exception>
#include <iostream>
#include <sstream>

#include "common/log/log.h"
#include "common/platform/commandline.h"
#include "common/platform/paths.h"
#include "common/platform/platform.h"
#include "common/platform/runtimeerror.h"
#include "common/platform/singleinstance.h"
#include "exception/crashreporter.h"
#include "exception/firstchanceexceptioncatcher.h"
#include "telemetry/telemetrycollector.h"

namespace vantorq {

namespace {
using platform::kStartErrorCaption;

int RunInsideExceptionWrapper(int argc, char* argv[], InternalMainFunction internalMain) {
  FirstChanceExceptionCatcher catcher;
  int exitResult = -1;
  catcher.Run([&] { exitResult = internalMain(argc, argv); });
  if (exitResult == -1) {
    crashreport::Uninstall();
    // The shutdown steps did not run: the unsent telemetry records still go
    // to their file instead of being lost.
    telemetry::TelemetryCollector::Get().Shutdown_();
    telemetry::TelemetryCollector::Get().ReportHeldBackLines();
  }
  return exitResult;
}
}  // namespace

int RunEntry(int argc, char* argv[], InternalMainFunction internalMain) {
  // A write to a pipe or socket whose other end has gone (a log stream, a
  // pipe reader that quit) is an EPIPE error its writer reports, not a
  // signal that ends the game without a word.
  std::signal(SIGPIPE, SIG_IGN);
  platform::InstallTerminationHandler();
  // A second copy logs nothing: the library is there with an empty output,
  // so that what is written before the early set-up meets no complaint.
  logging::EnsureLoggingLibraryInitialized();
  logging::RemoveAllOutputs();
  platform::SingleInstanceLock instance;
  if (instance.HeldElsewhere()) {
    platform::ShowErrorMessageBox(
        "only once instance of Vantorq can run at the same time\n\nError code: 1",
        kStartErrorCaption);
    return 0;
  }

  GetGlobalStopwatch();
  RegisterThreadName(CurrentThreadId(), "main");
  SetDebuggerThreadName(ThreadId(-1), "main");

  try {
    config::GetLogFilePath();
  } catch (const std::exception& e) {
    // Nothing can be logged without the folder; say so where a player sees it.
    std::cerr << kStartErrorCaption << ": unable to create the log folder [path: 'logs', reason: '"
              << e.what() << "']" << std::endl;
    return 1;
  }
  logging::InitializeDefaultLogging();

  try {
    bootstrap::BuildCommandline(argc, argv);
  } catch (const TCLAP::ExitException& exit) {
    // --help and --version have printed their text.
    return exit.getExitStatus();
  } catch (const std::exception&) {
    VANTORQ_LOG_ERROR(ExceptionToString(std::current_exception()));
    return -1;
  }

  if (config::GetCommandLineSwitch(config::option::kDisableGlobalExceptionHandler)) {
    return internalMain(argc, argv);
  }
  return RunInsideExceptionWrapper(argc, argv, internalMain);
}

int arg_main(int argc, char* argv[]) { return RunEntry(argc, argv, &InternalMain); }

namespace bootstrap {
void BuildCommandline(int argc, char* argv[]) {
  try {
    config::ParseCommandLine(argc, argv);
  } catch (const TCLAP::ExitException&) {
    throw;
  } catch (const std::exception&) {
    VANTORQ_THROW_NESTED("[params] unable to parse command line, add --help for usage");
  }
}
}  // namespace bootstrap

}  // namespace vantorq
