#pragma once
// The two line layouts: counter, seconds since start, thread, file (line),
// [level,] message; continuation lines are indented under the message.

#include <log4cplus/layout.h>

#include <sstream>
#include <string>

namespace vantorq::logging {

// A text longer than width becomes its first width - 3 characters and "...".
std::string TruncateWithEllipsis(const std::string& text, std::size_t width);
// The last path element after "/", else after a backslash, else the whole path.
std::string FileNameOfPath(const std::string& path);
// Joins message lines with the 61-character continuation prefix.
std::string IndentContinuationLines(const std::string& message);
// Joins message lines with the given continuation prefix.
std::string IndentContinuationLines(const std::string& message, const std::string& prefix);

// The fields of one formatted record; the layouts fill them from the event.
struct LineFields {
  int counter = 0;
  double seconds = 0.0;
  std::string thread;
  std::string file;
  int line = 0;
  std::string levelName;  // printed by the file layout only
  std::string message;
};
std::string FormatDefaultLine(const LineFields& fields);
std::string FormatFileLine(const LineFields& fields);

class DefaultLogLayout : public log4cplus::Layout {
 public:
  ~DefaultLogLayout() override = default;
  void formatAndAppend(log4cplus::tostream& output,
                       const log4cplus::spi::InternalLoggingEvent& event) override;

 protected:
  LineFields FieldsOf(const log4cplus::spi::InternalLoggingEvent& event);

  int counter_ = 0;
};

class FileLogLayout : public DefaultLogLayout {
 public:
  void formatAndAppend(log4cplus::tostream& output,
                       const log4cplus::spi::InternalLoggingEvent& event) override;
};

}  // namespace vantorq::logging
