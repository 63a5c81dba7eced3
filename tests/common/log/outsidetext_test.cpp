// Outside text in a log line: nothing in it can start a line of its own, and
// no line grows with the input.

#include "common/log/outsidetext.h"

#include <gtest/gtest.h>

#include <string>

namespace vantorq::logging {
namespace {

using namespace std::string_literals;

TEST(OutsideText, EveryControlAndLineSeparatorIsEscaped) {
  const struct {
    std::string text;
    std::string logged;
  } cases[] = {
      {"plain text, äöü and 日本", "plain text, äöü and 日本"},
      {"a\nb", "a\\nb"},
      {"forged\r2026 WARN", "forged\\r2026 WARN"},
      {"tab\there", "tab\\there"},
      {"nul\0byte"s, "nul\\x00byte"},
      {"vt\vff\f", "vt\\x0bff\\x0c"},
      {"\x1b[2Jcleared", "\\x1b[2Jcleared"},
      {"del\x7f", "del\\x7f"},
      {"next\u0085line", "next\\u0085line"},
      {"csi\u009b", "csi\\u009b"},
      {"line\u2028sep\u2029", "line\\u2028sep\\u2029"},
      {"rtl\u202eoverride\u2066", "rtl\\u202eoverride\\u2066"},
      {"bom\ufeff", "bom\\ufeff"},
      {"bad\xff\xc0\x80utf8", "bad\\xff\\xc0\\x80utf8"},
      {"cut\xe2\x80", "cut\\xe2\\x80"},
      {"surrogate\xed\xa0\x80", "surrogate\\xed\\xa0\\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeOutsideText(c.text), c.logged);
    EXPECT_EQ(OutsideText(c.text), c.logged);
  }
}

TEST(OutsideText, ALongTextBecomesAnExcerptWithItsSize) {
  EXPECT_EQ(OutsideText(std::string(200, 'a')), std::string(200, 'a'));
  EXPECT_EQ(OutsideText(std::string(201, 'a')), std::string(200, 'a') + "... (201 bytes)");
  const std::string huge(64 * 1024 * 1024, 'x');
  EXPECT_EQ(OutsideText(huge, 8), "xxxxxxxx... (67108864 bytes)");
  // Escapes and characters are never cut in half.
  EXPECT_EQ(OutsideText("ab\ncd", 3), "ab... (5 bytes)");
  EXPECT_EQ(OutsideText("aäb", 2), "a... (4 bytes)");
  std::size_t used = 0;
  EXPECT_EQ(EscapeOutsideText("x\u2028y", 7, used), "x\\u2028");
  EXPECT_EQ(used, 4u);
}

// A head of a longer text (a page's long console line arrives cut) shows the
// size of the whole, also when the head itself fits.
TEST(OutsideText, AHeadOfALongerTextShowsTheSizeOfTheWhole) {
  const struct {
    std::string head;
    std::size_t maxBytes;
    std::size_t wholeBytes;
    std::string shown;
  } cases[] = {
      {"abc", 8, 9000000, "abc... (9000000 bytes)"},
      {std::string(300, 'a'), 200, 9000000, std::string(200, 'a') + "... (9000000 bytes)"},
      {"abc", 8, 3, "abc"},
      {"abc", 8, 0, "abc"},
      {"abcdef", 4, 2, "abcd... (6 bytes)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OutsideText(c.head, c.maxBytes, c.wholeBytes), c.shown) << c.wholeBytes;
  }
}

}  // namespace
}  // namespace vantorq::logging
