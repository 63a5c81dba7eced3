// The text the error message box shows: the first and last lines of a long
// message with the count of those left out, over-long lines cut, within the
// screen.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "common/platform/platform.h"

namespace vantorq {
namespace {

// Lines "<prefix><from>" to "<prefix><to - 1>" joined by line breaks.
std::string Numbered(const std::string& prefix, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) text += '\n';
    text += prefix + std::to_string(i);
  }
  return text;
}

std::string Repeat(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(MessageBoxTextTest, KeepsFirstAndLastLinesAndCutsLongLinesBetweenCharacters) {
  const std::string longLine = "start " + Repeat("x", 100'000) + " end";
  struct Case {
    const char* name;
    std::string text;
    std::size_t maxLines;
    std::size_t maxColumns;
    std::string expected;
  } cases[] = {
      {"short text", "Error code: 1", 30, 120, "Error code: 1"},
      {"empty text", "", 30, 120, ""},
      {"empty lines and a line break at the end", "a\n\nb\n", 30, 120, "a\n\nb\n"},
      {"exactly at both bounds", Numbered(Repeat("y", 118), 0, 30), 30, 120,
       Numbered(Repeat("y", 118), 0, 30)},
      {"one line too many", Numbered("line ", 0, 6), 5, 40,
       "line 0\nline 1\n... 2 more lines ...\nline 4\nline 5"},
      // The cause is last: the end gets the odd line.
      {"1,005 lines", Numbered("spawner ", 0, 1004) + "\ncause: the chain is too deep", 30, 120,
       Numbered("spawner ", 0, 14) + "\n... 976 more lines ...\n" +
           Numbered("spawner ", 990, 1004) + "\ncause: the chain is too deep"},
      {"a line break at the end of a long text", Numbered("line ", 0, 9) + "\n", 5, 40,
       "line 0\nline 1\n... 6 more lines ...\nline 8\n"},
      // Two thirds of the room for the start, the rest for the end.
      {"a line of 100 KB", "first\n" + longLine + "\nlast", 30, 20,
       "first\nstart xxxx ... x end\nlast"},
      {"a line one column too long", Repeat("z", 21), 30, 20, "zzzzzzzzzz ... zzzzz"},
      {"two-byte characters", Repeat("\u00e9", 30), 30, 20,
       Repeat("\u00e9", 10) + " ... " + Repeat("\u00e9", 5)},
      // A wide character takes two columns and is never split.
      {"wide characters", Repeat("\u6f22", 30), 30, 20,
       Repeat("\u6f22", 5) + " ... " + Repeat("\u6f22", 2)},
      {"wide characters at the bound", Repeat("\u6f22", 10), 30, 20, Repeat("\u6f22", 10)},
      {"four-byte characters", "a" + Repeat("\U0001F600", 30), 30, 20,
       "a" + Repeat("\U0001F600", 4) + " ... " + Repeat("\U0001F600", 2)},
      {"a long line in a long text", Numbered("l", 0, 9) + "\n" + longLine, 5, 20,
       "l0\nl1\n... 6 more lines ...\nl8\nstart xxxx ... x end"},
      // The line that counts the left-out ones is cut like any other.
      {"bounds below the least", Numbered("l", 0, 5), 1, 1, "l0\n. ... .\nl4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::FitMessageBoxText(c.text, c.maxLines, c.maxColumns), c.expected);
  }
}

TEST(MessageBoxTextTest, TheDefaultBoundsFitAScreenOf1280x720) {
  // A 1,005-line message with a 100 KB line near its end.
  const std::string text =
      Numbered("spawner ", 0, 1000) + "\n" + Repeat("w", 100'000) + "\n" + Numbered("s", 0, 4);
  const std::string shown = platform::FitMessageBoxText(text);
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = shown.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(shown.substr(at, end - at));
  lines.push_back(shown.substr(at));
  EXPECT_EQ(lines.size(), platform::kMessageBoxLines);
  for (const auto& line : lines) EXPECT_LE(line.size(), platform::kMessageBoxColumns) << line;
  EXPECT_EQ(lines.back(), "s3");
  EXPECT_EQ(lines[14], "... 976 more lines ...");
}

}  // namespace
}  // namespace vantorq
