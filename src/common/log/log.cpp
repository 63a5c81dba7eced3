/*
 * Sets up the log4cplus root logger and passes every record here to it. Early set-up attaches a
 * plain console and the log file; RemoveAllOutputs then puts a silent output in their place, and
 * ConfigureLogging swaps that for the outputs the settings enable. Without the removal in between,
 * the early outputs would stay attached and records would appear twice. The root level stays at
 * trace, so the choice of what is written lies with each output's threshold.
 */
#include "common/log/log.h"

#include <log4cplus/consoleappender.h>
#include <log4cplus/helpers/loglog.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>
#include <log4cplus/nullappender.h>
#include <log4cplus/thread/threads.h>
#include <log4cplus/version.h>

#include <iostream>

#include "common/log/appenders.h"
#include "common/log/layouts.h"
#include "common/platform/paths.h"

namespace vantorq::logging {

namespace {
constexpr const char* kSilentOutputName = "none";
log4cplus::Logger Root() { return log4cplus::Logger::getRoot(); }

// Attaches the log file output with the threshold given, none when there is
// no threshold; or reports on standard error and goes on without one when the
// log folder or file cannot be made.
void AttachFileOutput(const std::function<int()>& threshold) {
  std::string path;
  try {
    path = config::GetLogFilePath().string();
  } catch (const std::exception& e) {
    // Standard error is used because the log itself may have no output yet at this point.
    std::cerr << "unable to create the log folder [reason: '" << e.what() << "']" << std::endl;
    return;
  }
  log4cplus::SharedAppenderPtr file(new LogFileAppender(path));
  file->setLayout(std::make_unique<FileLogLayout>());
  file->setName("file");
  // The threshold is read only once the path is known and before the file is attached, so a
  // warning about a bad level goes to the outputs attached earlier. With an empty function the
  // appender keeps its default and takes every level.
  if (threshold) file->setThreshold(threshold());
  Root().addAppender(file);
}
}  // namespace

void EnsureLoggingLibraryInitialized() {
  // Created on the first call and never deleted: its destructor would shut the library down during
  // static destruction, while other destructors may still log.
  static log4cplus::Initializer* initializer = new log4cplus::Initializer;
  (void)initializer;
}

int GetLevelForString(const std::string& name) {
  static const std::pair<const char*, int> levels[] = {{"trace", kTrace}, {"debug", kDebug},
                                                       {"info", kInfo},   {"warn", kWarn},
                                                       {"error", kError}, {"fatal", kFatal}};
  // The match is exact, so "Info" is not found and gives 0 (trace): a misspelled level yields more
  // output, not less.
  for (const auto& [text, level] : levels) {
    if (name == text) return level;
  }
  VANTORQ_LOG_WARN("invalid log level [level: " << name << "]");
  return kTrace;
}

void InitializeDefaultLogging() {
  EnsureLoggingLibraryInitialized();
  // Writes to standard output without a flush after each record. No layout is set, so the
  // library's simple default applies.
  log4cplus::SharedAppenderPtr console(new log4cplus::ConsoleAppender(false, false));
  console->setName("console");
  Root().addAppender(console);
  AttachFileOutput({});
  Root().setLogLevel(log4cplus::TRACE_LOG_LEVEL);
}

void ConfigureLogging(const LogValueReader& read) {
  EnsureLoggingLibraryInitialized();
  // Found by its name, so this does nothing when RemoveAllOutputs has not run.
  if (Root().getAppender(kSilentOutputName)) Root().removeAppender(kSilentOutputName);
  log4cplus::helpers::LogLog::getLogLog()->setInternalDebugging(read.flag("debug.log.self_debug"));

  // One output at a time, each attached before the next switch is read.
  if (read.flag("log.console.enabled")) {
    log4cplus::SharedAppenderPtr console(new ColoredConsoleAppender());
    console->setLayout(std::make_unique<DefaultLogLayout>());
    console->setThreshold(GetLevelForString(read.text("log.console.level")));
    console->setName("colored console");
    Root().addAppender(console);
  }
  if (read.flag("log.file.enabled")) {
    // Capturing the reader by reference is fine because AttachFileOutput calls the function before
    // it returns and does not keep it.
    AttachFileOutput([&read] { return GetLevelForString(read.text("log.file.level")); });
  }
  if (read.flag("log.pipe.enabled")) {
    log4cplus::SharedAppenderPtr pipe(new PipeAppender(read.text("log.pipe.name")));
    pipe->setLayout(std::make_unique<DefaultLogLayout>());
    // A bad pipe level is reported while the pipe is still unattached, so the warning reaches only
    // the console and file outputs, if enabled.
    pipe->setThreshold(GetLevelForString(read.text("log.pipe.level")));
    pipe->setName("pipe");
    Root().addAppender(pipe);
  }
  if (read.flag("log.network.enabled")) {
    const std::string host = read.text("log.network.host");
    const std::uint16_t port = read.port("log.network.port");
    log4cplus::SharedAppenderPtr network(new NetworkAppender(host, port));
    network->setThreshold(GetLevelForString(read.text("log.network.level")));
    network->setName("network");
    Root().addAppender(network);
  }
  // At this level IsEnabledFor accepts all six levels, so the macros build their text even when no
  // output's threshold lets it through.
  Root().setLogLevel(log4cplus::TRACE_LOG_LEVEL);
}

void RemoveAllOutputs() {
  Root().removeAllAppenders();
  // Records of the stretch before the full set-up are dropped on purpose; an
  // empty output keeps the library from complaining about a logger without one.
  log4cplus::SharedAppenderPtr silent(new log4cplus::NullAppender());
  // ConfigureLogging looks for this name to take the silent output away again.
  silent->setName(kSilentOutputName);
  Root().addAppender(silent);
}

void ShutdownLogging() {
  log4cplus::Logger::shutdown();
  // The thread's data goes last, as closing the outputs may still use it.
  log4cplus::threadCleanup();
}

std::string LibraryVersion() { return LOG4CPLUS_VERSION_STR; }

bool IsEnabledFor(int level) { return Root().isEnabledFor(level); }

void Write(int level, const std::string& text, const char* file, int line, const char* function) {
  // Forced logging skips the root level check, so callers test IsEnabledFor first, as
  // VANTORQ_LOG_AT does. The level numbers equal the library's own and need no conversion.
  Root().forcedLog(level, text, file, line, function);
}

namespace detail {
namespace {
void LogAt(int level, const std::stringstream& text, const char* file, int line,
           const char* function) {
  auto root = Root();
  // The callers in detail do not test the level, so it is tested here, before the stream's text is
  // copied out.
  if (root.isEnabledFor(level)) root.forcedLog(level, text.str(), file, line, function);
}
}  // namespace

void LogDebug(const std::stringstream& t, const char* f, int l, const char* fn) {
  LogAt(kDebug, t, f, l, fn);
}
void LogInfo(const std::stringstream& t, const char* f, int l, const char* fn) {
  LogAt(kInfo, t, f, l, fn);
}
void LogWarn(const std::stringstream& t, const char* f, int l, const char* fn) {
  LogAt(kWarn, t, f, l, fn);
}
void LogError(const std::stringstream& t, const char* f, int l, const char* fn) {
  LogAt(kError, t, f, l, fn);
}
void LogFatal(const std::stringstream& t, const char* f, int l, const char* fn) {
  LogAt(kFatal, t, f, l, fn);
}
}  // namespace detail

}  // namespace vantorq::logging
