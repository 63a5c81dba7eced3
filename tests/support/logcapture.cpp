/*
 * Gives tests a record of what was logged and a throwaway working folder. LogCapture hangs an
 * appender on the log4cplus root logger; its queries filter a copy of the records taken under a
 * mutex, so other threads may go on logging. TempWorkdir changes the current folder, which the
 * whole process shares, and puts it back at its end.
 */
#include "logcapture.h"

#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>

namespace vantorq::test {

class LogCapture::Appender : public log4cplus::Appender {
 public:
  // log4cplus needs this call in the most derived destructor, because close() is virtual and must
  // run while this class still exists.
  ~Appender() override { destructorImpl(); }
  void close() override {}

  std::vector<CapturedRecord> Records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
  }

 protected:
  // Copies the fields, since the event need not outlive the call. The lock is for Records and
  // Clear, which may run on another thread.
  void append(const log4cplus::spi::InternalLoggingEvent& event) override {
    std::lock_guard lock(mutex_);
    records_.push_back({event.getLogLevel(), event.getMessage(), event.getFile(), event.getLine(),
                        event.getFunction()});
  }

 private:
  mutable std::mutex mutex_;
  std::vector<CapturedRecord> records_;
};

struct LogCapture::Attachment {
  // The shared pointer owns the appender; raw only reaches the methods of the derived class. It
  // must be declared first, as members are initialised in declaration order.
  Appender* raw = new Appender;
  log4cplus::SharedAppenderPtr appender{raw};
};

LogCapture::LogCapture() : attachment_(std::make_unique<Attachment>()) {
  attachment_->appender->setName("test capture");
  auto root = log4cplus::Logger::getRoot();
  // Lets the root pass everything. Loggers with a level of their own still filter by that.
  root.setLogLevel(log4cplus::TRACE_LOG_LEVEL);
  root.addAppender(attachment_->appender);
}

LogCapture::~LogCapture() { log4cplus::Logger::getRoot().removeAppender(attachment_->appender); }

std::vector<CapturedRecord> LogCapture::Records() const { return attachment_->raw->Records(); }

std::vector<CapturedRecord> LogCapture::AtLevel(int level) const {
  std::vector<CapturedRecord> result;
  for (auto& r : Records()) {
    if (r.level == level) result.push_back(r);
  }
  return result;
}

std::vector<std::string> LogCapture::MessagesAtLevel(int level) const {
  std::vector<std::string> messages;
  for (const auto& r : AtLevel(level)) messages.push_back(r.message);
  return messages;
}

bool LogCapture::Contains(const std::string& text) const { return Count(text) > 0; }

// Counts records, not occurrences: a message holding the text twice counts once.
std::size_t LogCapture::Count(const std::string& text) const {
  auto records = Records();
  return static_cast<std::size_t>(std::count_if(records.begin(), records.end(), [&](auto& r) {
    return r.message.find(text) != std::string::npos;
  }));
}

void LogCapture::Clear() { attachment_->raw->Clear(); }

TempWorkdir::TempWorkdir() : previous_(std::filesystem::current_path()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "vantorq-test-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so it needs a writable buffer, which then
  // holds the real name.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  std::filesystem::current_path(path_);
}

TempWorkdir::~TempWorkdir() {
  std::error_code ec;
  // Leaves the folder before deleting it. The error_code overloads keep the destructor from
  // throwing.
  std::filesystem::current_path(previous_, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempWorkdir::WriteFile(const std::filesystem::path& relative,
                            const std::string& content) const {
  // The argument must be relative: joining an absolute path would replace path_ and write outside
  // the folder.
  auto full = path_ / relative;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary);
  out << content;
}

std::string TempWorkdir::ReadFile(const std::filesystem::path& relative) const {
  return ReadWholeFile(path_ / relative);
}

void TempWorkdir::CopyFromSource(const std::filesystem::path& relative) const {
  const auto target = path_ / relative;
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::copy(
      SourceDir() / relative, target,
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

// A file that cannot be opened gives an empty string, just like an empty file.
std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace {
std::filesystem::path EnvPath(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  // A variable that is set but empty counts as unset.
  return value && *value ? std::filesystem::path(value) : std::filesystem::path(fallback);
}
}  // namespace

std::filesystem::path SourceDir() { return EnvPath("VANTORQ_SOURCE_DIR", VANTORQ_TEST_SOURCE_DIR); }
std::filesystem::path BinaryDir() { return EnvPath("VANTORQ_BINARY_DIR", VANTORQ_TEST_BINARY_DIR); }

}  // namespace vantorq::test
