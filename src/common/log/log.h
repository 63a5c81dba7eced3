#pragma once
// Logging front end. Every record goes to the root logger with its source
// file, line and the full function signature:
//   VANTORQ_LOG_INFO("[main] Starting Game " << detail);
// Heavy logging headers stay out of here; see log.cpp.

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>

namespace vantorq::logging {

enum Level : int {
  kTrace = 0,
  kDebug = 10000,
  kInfo = 20000,
  kWarn = 30000,
  kError = 40000,
  kFatal = 50000,
};

// "trace" ... "fatal" (case-sensitive); anything else warns and gives kTrace.
int GetLevelForString(const std::string& name);

// How the full set-up reads its values, each by its key at the moment it needs
// it: a value that does not convert warns to the outputs attached before.
struct LogValueReader {
  std::function<bool(const std::string& key)> flag;
  std::function<std::string(const std::string& key)> text;
  std::function<std::uint16_t(const std::string& key)> port;
};

void EnsureLoggingLibraryInitialized();
// Early set-up: plain console output and the log file, every level.
void InitializeDefaultLogging();
// Full set-up from the `log.*` keys and `debug.log.self_debug`; the root
// logger is expected to have no outputs.
void ConfigureLogging(const LogValueReader& read);
// Removes every output from the root logger.
void RemoveAllOutputs();
// Closes every output and releases the calling thread's logging data.
void ShutdownLogging();
// The logging library's own version text.
std::string LibraryVersion();

bool IsEnabledFor(int level);
void Write(int level, const std::string& text, const char* file, int line, const char* function);

namespace detail {
void LogDebug(const std::stringstream& text, const char* file, int line, const char* function);
void LogInfo(const std::stringstream& text, const char* file, int line, const char* function);
void LogWarn(const std::stringstream& text, const char* file, int line, const char* function);
void LogError(const std::stringstream& text, const char* file, int line, const char* function);
void LogFatal(const std::stringstream& text, const char* file, int line, const char* function);
}  // namespace detail

}  // namespace vantorq::logging

#define VANTORQ_LOG_AT(level, streamExpr)                                         \
  do {                                                                            \
    if (::vantorq::logging::IsEnabledFor(level)) {                                \
      std::ostringstream vantorqLogText_;                                         \
      vantorqLogText_ << streamExpr;                                              \
      ::vantorq::logging::Write(level, vantorqLogText_.str(), __FILE__, __LINE__, \
                                __PRETTY_FUNCTION__);                             \
    }                                                                             \
  } while (false)

#define VANTORQ_LOG_TRACE(streamExpr) VANTORQ_LOG_AT(::vantorq::logging::kTrace, streamExpr)
#define VANTORQ_LOG_DEBUG(streamExpr) VANTORQ_LOG_AT(::vantorq::logging::kDebug, streamExpr)
#define VANTORQ_LOG_INFO(streamExpr) VANTORQ_LOG_AT(::vantorq::logging::kInfo, streamExpr)
#define VANTORQ_LOG_WARN(streamExpr) VANTORQ_LOG_AT(::vantorq::logging::kWarn, streamExpr)
#define VANTORQ_LOG_ERROR(streamExpr) VANTORQ_LOG_AT(::vantorq::logging::kError, streamExpr)
#define VANTORQ_LOG_FATAL(streamExpr) VANTORQ_LOG_AT(::vantorq::logging::kFatal, streamExpr)
