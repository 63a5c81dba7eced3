/*
 * Renders log events as fixed-column text lines. A layout's formatAndAppend has FieldsOf gather
 * the values into a LineFields, passes that to a free formatting function and then advances the
 * counter. The formatting functions depend only on the fields they are given.
 */
#include "common/log/layouts.h"

#include <fmt/format.h>
#include <log4cplus/loglevel.h>
#include <log4cplus/spi/loggingevent.h>

#include "common/platform/platform.h"

namespace vantorq::logging {

namespace {
// Width of the first four columns and their blanks: 4+1+8+1+15+1+30+1.
const std::string kContinuationPrefix = std::string(59, ' ') + "> ";
}  // namespace

std::string TruncateWithEllipsis(const std::string& text, std::size_t width) {
  // Width counts bytes and must be at least 3, or the subtraction below wraps around. At width 15,
  // a 20-byte name keeps 12 bytes plus the dots.
  if (text.size() <= width) return text;
  return text.substr(0, width - 3) + "...";
}

std::string FileNameOfPath(const std::string& path) {
  if (auto slash = path.rfind('/'); slash != std::string::npos) return path.substr(slash + 1);
  // Backslashes matter only when the path has no forward slash.
  if (auto backslash = path.rfind('\\'); backslash != std::string::npos) {
    return path.substr(backslash + 1);
  }
  return path;
}

std::string IndentContinuationLines(const std::string& message) {
  return IndentContinuationLines(message, kContinuationPrefix);
}

std::string IndentContinuationLines(const std::string& message, const std::string& prefix) {
  std::string out;
  out.reserve(message.size());
  std::size_t start = 0;
  bool first = true;
  while (true) {
    auto newline = message.find('\n', start);
    // The newline stays with its piece: "a\nb" yields "a\n", then the prefix and "b". A message
    // ending in a newline therefore ends with a bare prefix.
    std::string piece = message.substr(
        start, newline == std::string::npos ? std::string::npos : newline + 1 - start);
    if (!first) out += prefix;
    out += piece;
    first = false;
    if (newline == std::string::npos) break;
    start = newline + 1;
  }
  return out;
}

std::string FormatDefaultLine(const LineFields& f) {
  // Name and line number are joined before the cut, so a 28-byte file name with " (120)" makes 34
  // bytes and loses the number.
  return fmt::format(
      "{: <4} {: <8.3f} {: <15} {: <30} {}\n", f.counter, f.seconds,
      TruncateWithEllipsis(f.thread, 15),
      TruncateWithEllipsis(fmt::format("{} ({})", FileNameOfPath(f.file), f.line), 30),
      IndentContinuationLines(f.message));
}

std::string FormatFileLine(const LineFields& f) {
  return fmt::format(
      "{: <4} {: <8.3f} {: <15} {: <30} {} {}\n", f.counter, f.seconds,
      TruncateWithEllipsis(f.thread, 15),
      TruncateWithEllipsis(fmt::format("{} ({})", FileNameOfPath(f.file), f.line), 30), f.levelName,
      IndentContinuationLines(f.message));
}

LineFields DefaultLogLayout::FieldsOf(const log4cplus::spi::InternalLoggingEvent& event) {
  LineFields fields;
  fields.counter = counter_;
  // Time and thread name are taken now, from the thread doing the formatting, not from the event.
  fields.seconds = GetGlobalStopwatch().GetElapsedSeconds();
  fields.thread = GetCurrentThreadName();
  fields.file = event.getFile();
  fields.line = event.getLine();
  fields.levelName = log4cplus::getLogLevelManager().toString(event.getLogLevel());
  fields.message = event.getMessage();
  return fields;
}

void DefaultLogLayout::formatAndAppend(log4cplus::tostream& output,
                                       const log4cplus::spi::InternalLoggingEvent& event) {
  output << FormatDefaultLine(FieldsOf(event));
  ++counter_;
}

void FileLogLayout::formatAndAppend(log4cplus::tostream& output,
                                    const log4cplus::spi::InternalLoggingEvent& event) {
  output << FormatFileLine(FieldsOf(event));
  // Advanced only after the line is written, so FieldsOf sees the same number throughout one
  // record.
  ++counter_;
}

}  // namespace vantorq::logging
