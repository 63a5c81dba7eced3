#include "common/log/appenders.h"

#include <fcntl.h>
#include <log4cplus/layout.h>
#include <log4cplus/spi/loggingevent.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <sstream>
#include <thread>

#include "common/ipcpipe/namedpipeserver.h"
#include "common/log/layouts.h"
#include "common/log/log.h"

namespace vantorq::logging {

const char* AnsiColourForAttribute(std::uint8_t attribute) {
  switch (attribute) {
    case 10:
      return "\x1b[92m";  // bright green
    case 14:
      return "\x1b[93m";  // bright yellow
    case 12:
      return "\x1b[91m";  // bright red
    case 13:
      return "\x1b[95m";  // bright magenta
    default:
      return "\x1b[0m";  // grey: the terminal's normal text
  }
}

LogFileAppender::LogFileAppender(const std::string& path)
    : path_(path), fd_(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644)) {
  if (fd_ < 0) {
    std::cerr << "unable to open the log file [path: '" << path << "', reason: '"
              << std::strerror(errno) << "']" << std::endl;
  }
}

LogFileAppender::~LogFileAppender() { destructorImpl(); }

void LogFileAppender::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  closed = true;
}

void LogFileAppender::append(const log4cplus::spi::InternalLoggingEvent& event) {
  if (fd_ < 0) return;
  const std::string& text = formatEvent(event);
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t result = ::write(fd_, text.data() + written, text.size() - written);
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0) {
      if (!failed_) {
        failed_ = true;
        std::cerr << "unable to write the log file [path: '" << path_ << "', reason: '"
                  << std::strerror(errno) << "']" << std::endl;
      }
      return;
    }
    written += static_cast<std::size_t>(result);
  }
}

ColoredConsoleAppender::ColoredConsoleAppender()
    : ColoredConsoleAppender(std::cout, ::isatty(STDOUT_FILENO) == 1) {}

ColoredConsoleAppender::ColoredConsoleAppender(std::ostream& out, bool useColours)
    : colours_{{0, 7}, {10000, 7}, {20000, 10}, {30000, 14}, {40000, 12}, {50000, 13}},
      out_(out),
      useColours_(useColours) {}

ColoredConsoleAppender::~ColoredConsoleAppender() { destructorImpl(); }

std::uint8_t ColoredConsoleAppender::AttributeFor(int level) const {
  auto it = colours_.find(level);
  return it == colours_.end() ? 7 : it->second;
}

void ColoredConsoleAppender::append(const log4cplus::spi::InternalLoggingEvent& event) {
  int lost = 0;
  {
    std::lock_guard guard(lock_);
    std::ostringstream text;
    layout->formatAndAppend(text, event);
    errno = 0;
    if (useColours_) out_ << AnsiColourForAttribute(AttributeFor(event.getLogLevel()));
    out_ << text.str();
    if (useColours_) out_ << AnsiColourForAttribute(7);
    // Each record as it comes, like the log file: a reader sees the lines
    // live, and a reader that has gone is noticed at once.
    out_.flush();
    if (!out_ && !failed_) {
      failed_ = true;
      lost = errno != 0 ? errno : EIO;
    }
  }
  // Outside the lock: the report passes through this output too.
  if (lost != 0) ReportLostStream("console", "standard output", lost);
}

PipeAppender::PipeAppender(const std::string& pipeName)
    : pipe_(std::make_unique<util::NamedPipeServer>(pipeName)) {
  // Gives a waiting reader the chance to connect before the first records.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

PipeAppender::~PipeAppender() { destructorImpl(); }

void PipeAppender::append(const log4cplus::spi::InternalLoggingEvent& event) {
  std::lock_guard guard(lock_);
  std::ostringstream text;
  layout->formatAndAppend(text, event);
  // A record the pipe does not take (no reader yet, reader gone) is dropped
  // for this output without a word.
  pipe_->Write(text.str(), std::to_string(event.getLogLevel()));
}

NetworkAppender::NetworkAppender(const std::string& host, unsigned short port)
    : log4cplus::SocketAppender(host, port, ""), address_(host + ":" + std::to_string(port)) {}

void NetworkAppender::append(const log4cplus::spi::InternalLoggingEvent& event) {
  const bool connectedBefore = connected;
  errno = 0;
  log4cplus::SocketAppender::append(event);
  const int error = errno;
  // The report reaches this output again, which only asks the library to
  // reconnect while the connection is down.
  if (connectedBefore && !connected) ReportLostStream("network", address_, error ? error : EPIPE);
}

void ReportLostStream(const std::string& stream, const std::string& where, int error) {
  VANTORQ_LOG_WARN("log stream lost, records to it are dropped [stream: '"
                   << stream << "', to: '" << where << "', error: '" << std::strerror(error)
                   << "']");
}

}  // namespace vantorq::logging
