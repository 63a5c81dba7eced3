/*
 * Pins the table of overlay text themes: which names it holds and the colours and font sizes
 * behind them. A theme is a list of styles read by index, so the position of a style matters as
 * much as its values.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/overlaytext/overlaytextthemes.h"

namespace vantorq {
namespace {

TEST(OverlayTextThemesTest, LookupIsByExactName) {
  struct Case {
    std::string name;
    bool found;
  };
  // Upper case and a trailing space both miss. With two names found and a size of 2, the table can
  // hold no further theme.
  for (const Case& c : {Case{"actor", true}, Case{"bot", true}, Case{"Actor", false},
                        Case{"Bot", false}, Case{"", false}, Case{"actor ", false}}) {
    EXPECT_EQ(overlayTextThemes.contains(c.name), c.found) << "'" << c.name << "'";
  }
  EXPECT_EQ(overlayTextThemes.size(), 2u);
}

TEST(OverlayTextThemesTest, ThemesDifferOnlyInTheThirdStyle) {
  const OverlayTextTheme& actor = overlayTextThemes.at("actor");
  const OverlayTextTheme& bot = overlayTextThemes.at("bot");
  auto same = [](const OverlayTextStyle& a, const OverlayTextStyle& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha &&
           a.fontSize == b.fontSize;
  };
  // Checks both directions at once: index 2 has to differ and every other index has to match.
  // There red is 240 for actor and 255 for bot.
  for (std::size_t i = 0; i < actor.size(); ++i) EXPECT_EQ(same(actor[i], bot[i]), i != 2) << i;

  const OverlayTextStyle& money = actor[0];
  EXPECT_EQ(money.red, 235);
  EXPECT_EQ(money.green, 237);
  EXPECT_EQ(money.blue, 4);
  EXPECT_EQ(money.alpha, 255);
  EXPECT_EQ(money.fontSize, 24);
  EXPECT_EQ(actor[2].red, 240);
  EXPECT_EQ(actor[2].green, 27);
  EXPECT_EQ(actor[2].blue, 91);
  EXPECT_EQ(bot[2].red, 255);
  EXPECT_EQ(actor[5].green, 138);
  for (const OverlayTextStyle& style : actor) EXPECT_EQ(style.alpha, 255);
}

}  // namespace
}  // namespace vantorq
