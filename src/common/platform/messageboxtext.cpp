// The part of a message that fits into the error message box.

#include <utf8.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "common/platform/platform.h"

namespace vantorq::platform {

namespace {

// What stands for the middle of a line that is cut.
constexpr std::string_view kCutMark = " ... ";

// The columns a character takes in the box's font: two for the wide and
// full-width characters of the East Asian scripts and the pictographs, one for
// any other.
std::size_t Columns(char32_t c) {
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                    (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                    (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                    (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                    (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
  return wide ? 2 : 1;
}

// The bytes of the longest start of text (or end, fromEnd) that takes at
// most `columns`.
std::size_t PartWithin(std::string_view text, std::size_t columns, bool fromEnd) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* at = fromEnd ? end : begin;
  std::size_t used = 0;
  while (at != (fromEnd ? begin : end)) {
    const char* step = at;
    used += Columns(fromEnd ? utf8::prior(step, begin) : utf8::next(step, end));
    if (used > columns) break;
    at = step;
  }
  return static_cast<std::size_t>(fromEnd ? end - at : at - begin);
}

// The line itself when it fits, else its start and its end around the cut
// mark; the start gets two thirds, as a message tells most at its start.
std::string FitLine(std::string_view line, std::size_t maxColumns) {
  if (PartWithin(line, maxColumns, false) == line.size()) return std::string(line);
  const std::size_t room = maxColumns - kCutMark.size();
  const std::size_t startColumns = room * 2 / 3;
  std::string fitted(line.substr(0, PartWithin(line, startColumns, false)));
  fitted += kCutMark;
  fitted += line.substr(line.size() - PartWithin(line, room - startColumns, true));
  return fitted;
}

}  // namespace

std::string FitMessageBoxText(std::string_view text, std::size_t maxLines, std::size_t maxColumns) {
  maxLines = std::max<std::size_t>(maxLines, 3);
  maxColumns = std::max(maxColumns, kCutMark.size() + 2);
  const std::size_t lines =
      static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  // Lines [first, last) are left out, and one line tells how many.
  std::size_t first = lines, last = lines;
  if (lines > maxLines) {
    first = (maxLines - 1) / 2;
    last = lines - (maxLines - 1 - first);
  }
  std::string fitted;
  std::size_t at = 0;
  for (std::size_t index = 0;; ++index) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    if (index < first || index >= last) {
      fitted += FitLine(text.substr(at, end - at), maxColumns);
    } else if (index == first) {
      fitted += FitLine("... " + std::to_string(last - first) + " more lines ...", maxColumns);
    }
    if (end == text.size()) break;
    if (index < first || index + 1 >= last) fitted += '\n';
    at = end + 1;
  }
  return fitted;
}

}  // namespace vantorq::platform
