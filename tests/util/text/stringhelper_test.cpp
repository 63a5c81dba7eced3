/*
 * Checks the text helpers (splitting, trimming, indenting, vector output, hue colours) and the
 * conversions between numbers and text, mostly as input and expected output. The edge cases fix
 * what happens to empty pieces, odd whitespace and input that is a number only in part.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "util/text/conversion.h"
#include "util/text/stringhelper.h"

namespace vantorq {
namespace {

using Pieces = std::vector<std::string>;

TEST(StringHelperTest, Splits) {
  struct Case {
    std::string text, delimiter;
    bool keep;
    Pieces expected;
  };
  // An empty delimiter gives the text back as one piece, even when that text is empty. With a real
  // delimiter an empty text gives no piece, or one empty piece if empties are kept.
  const Case cases[] = {
      {"a,,b", ",", false, {"a", "b"}},
      {"a,,b", ",", true, {"a", "", "b"}},
      {"", ",", false, {}},
      {"", ",", true, {""}},
      {"", "", false, {""}},
      {"a, b", "", false, {"a, b"}},
      {"a,", ",", false, {"a"}},
      {"a,", ",", true, {"a", ""}},
      {"GLFW_KEY_W, GLFW_KEY_SPACE", ", ", false, {"GLFW_KEY_W", "GLFW_KEY_SPACE"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Split(c.text, c.delimiter, c.keep), c.expected) << c.text;
  EXPECT_EQ(SplitAtChar("a|b|", '|', false), (Pieces{"a", "b"}));
  Pieces appended{"x"};
  SplitInto("y.z", appended, ".", false);
  EXPECT_EQ(appended, (Pieces{"x", "y", "z"}));

  EXPECT_EQ(SplitRegex("a\nb\r\nc\n", "\r\n|\n"), (Pieces{"a", "b", "c"}));
  // Empty pieces at the start and in the middle are kept, while a delimiter at the end, as in the
  // line above, adds none.
  EXPECT_EQ(SplitRegex("\na\n\nb", "\n"), (Pieces{"", "a", "", "b"}));
  EXPECT_EQ(SplitRegex("abc", "\n"), (Pieces{"abc"}));
  EXPECT_EQ(SplitRegex("", "\n"), (Pieces{}));
}

TEST(StringHelperTest, TrimsIndentsAndPrints) {
  EXPECT_EQ(Trim(" \t\n\v\f\rab c\t\r\n "), "ab c");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim("a\tb"), "a\tb");
  // Bytes beyond ASCII are not whitespace here, so a 0xA0 at either end stays.
  EXPECT_EQ(Trim("\xA0x\xA0"), "\xA0x\xA0");
  EXPECT_EQ(IndentLines("a\nb"), "    a\n    b");
  EXPECT_EQ(IndentLines("a\n"), "    a\n    ");
  std::ostringstream out;
  out << glm::vec2(1.5f, -2.0f);
  EXPECT_EQ(out.str(), "[x:1.5, y:-2]");
}

TEST(StringHelperTest, HueToRgba) {
  struct Case {
    float hue;
    glm::u8vec4 rgba;
  };
  // Channels are cut, not rounded: a hue of 0.25 puts red at half of 255, 127.5, which gives 127.
  const Case cases[] = {{0.0f, {255, 0, 0, 255}},
                        {1.0f / 3.0f, {0, 255, 0, 255}},
                        {0.25f, {127, 255, 0, 255}},
                        {0.5f, {0, 255, 254, 255}}};
  for (const auto& c : cases) EXPECT_EQ(HueToRgba(c.hue), c.rgba) << c.hue;
}

TEST(ConversionTest, NumbersToTextAndBack) {
  EXPECT_EQ(ToString<bool>(true), "true");
  EXPECT_EQ(ToString<double>(0.5), "0.5");
  EXPECT_EQ(ToString<double>(1e-5), "1e-05");
  EXPECT_EQ(ToString<double>(123456), "123456");
  // Doubles are printed with six significant digits, so larger numbers lose their tail.
  EXPECT_EQ(ToString<double>(-1234567), "-1.23457e+06");
  EXPECT_EQ(ToString<std::int64_t>(-9000000000), "-9000000000");

  float f = 7;
  EXPECT_TRUE(util::TryConvert("  2.5e1x", f));
  EXPECT_FLOAT_EQ(f, 25.0f);
  EXPECT_FALSE(util::TryConvert("-", f));
  EXPECT_FLOAT_EQ(f, 25.0f);
  glm::vec3 v(9, 9, 9);
  // Components are stored as they are read: the failed call has already replaced the first two,
  // and the third keeps its 9.
  EXPECT_FALSE(util::TryConvert("1 2", v));
  EXPECT_EQ(v, glm::vec3(1, 2, 9));
  EXPECT_TRUE(util::TryConvert("1 -2 +3", v));
  EXPECT_EQ(v, glm::vec3(1, -2, 3));
}

}  // namespace
}  // namespace vantorq
