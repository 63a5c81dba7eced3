#pragma once
// The system's own log outputs: a console output coloured by level, an
// output that streams records into a local named pipe and one that sends
// them to a log server. An output whose other end has gone says so once in
// the log, through the other outputs, and the game goes on.

#include <log4cplus/appender.h>
#include <log4cplus/socketappender.h>

#include <map>
#include <memory>
#include <mutex>
#include <ostream>

namespace vantorq::util {
class NamedPipeServer;
}

namespace vantorq::logging {

// ANSI colour sequence for a console text attribute (7 grey, 10 green, ...).
const char* AnsiColourForAttribute(std::uint8_t attribute);

class ColoredConsoleAppender : public log4cplus::Appender {
 public:
  // Colours only when standard output is a terminal.
  ColoredConsoleAppender();
  // Writes to out; colours when useColours is set (tests pin both).
  ColoredConsoleAppender(std::ostream& out, bool useColours);
  ~ColoredConsoleAppender() override;
  void close() override {}

  std::uint8_t AttributeFor(int level) const;

 protected:
  void append(const log4cplus::spi::InternalLoggingEvent& event) override;

 private:
  std::map<int, std::uint8_t> colours_;
  std::mutex lock_;
  std::ostream& out_;
  bool useColours_;
  bool failed_ = false;  // reported once; the stream stays unusable
};

class PipeAppender : public log4cplus::Appender {
 public:
  explicit PipeAppender(const std::string& pipeName);
  ~PipeAppender() override;
  void close() override {}

 protected:
  void append(const log4cplus::spi::InternalLoggingEvent& event) override;

 private:
  std::unique_ptr<util::NamedPipeServer> pipe_;
  std::mutex lock_;
};

// The log file, opened close-on-exec: the programs the game starts (the
// browser's processes, the link opener) must not hold it open for writing.
// Each record is written as it comes; a failed write is reported once.
class LogFileAppender : public log4cplus::Appender {
 public:
  explicit LogFileAppender(const std::string& path);
  ~LogFileAppender() override;
  void close() override;

 protected:
  void append(const log4cplus::spi::InternalLoggingEvent& event) override;

 private:
  std::string path_;
  int fd_ = -1;
  bool failed_ = false;  // reported once
};

// The log server's stream (log4cplus's socket protocol). A lost connection is
// reported once per loss; the library reconnects in the background.
class NetworkAppender : public log4cplus::SocketAppender {
 public:
  NetworkAppender(const std::string& host, unsigned short port);

 protected:
  void append(const log4cplus::spi::InternalLoggingEvent& event) override;

 private:
  std::string address_;
};

// Logs, through every other output, that the named output lost its stream.
void ReportLostStream(const std::string& stream, const std::string& where, int error);

}  // namespace vantorq::logging
