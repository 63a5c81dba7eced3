#pragma once
// The system's own log outputs: a console output coloured by level and an
// output that streams records into a local named pipe.

#include <log4cplus/appender.h>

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

}  // namespace vantorq::logging
