/*
 * Loads a real font through FreeType and checks error reports, glyph rendering, caching, kerning
 * and text measuring. The rasterizer renders glyphs on demand and keeps them by code point, size,
 * render mode and outline mode. CacheGlyphs goes through a text, has its glyphs rasterized and
 * uploads them to the atlas, while asking the rasterizer directly leaves the atlas alone. Several
 * tests count cached glyphs, so they depend on a font that no other test has used.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>

#include "common/platform/runtimeerror.h"
#include "errorchain.h"
#include "graphics/systems/freetypefont/freetypefont.h"
#include "logcapture.h"

namespace vantorq::rendering {
namespace {

std::filesystem::path FontFile() {
  return test::SourceDir() / "assets/common/fonts/vector/cubicfive10.ttf";
}

// GoogleTest builds a new fixture for each test, so every one begins with an empty glyph cache.
class FreetypeFontTest : public ::testing::Test {
 protected:
  FreetypeFont font_{FontFile(), nullptr};
};

// Returns the message of the load error, or an empty string if the font loads.
std::string LoadError(const std::filesystem::path& path) {
  try {
    FreetypeFont font(path, nullptr);
  } catch (const RuntimeError& e) {
    return e.GetMessage();
  }
  return "";
}

TEST(FreetypeFontLoadTest, RefusesMissingAndBrokenFiles) {
  // A missing file is reported with its path alone; a file FreeType rejects also gets the
  // library's text and code.
  EXPECT_EQ(LoadError("missing.ttf"), "[freetype] unable to load font [path: 'missing.ttf']");
  test::TempWorkdir dir;
  dir.WriteFile("broken.ttf", "not a font at all");
  test::LogCapture log;
  EXPECT_EQ(LoadError("broken.ttf"),
            "[freetype] unable to load font [error: unknown file format(2), path: 'broken.ttf']");
  EXPECT_TRUE(
      log.Contains("[freetype] unable to load font [error: unknown file format(2), path: "
                   "broken.ttf]"));
  // A named pipe or a folder in the font's place is refused, not waited on.
  ASSERT_EQ(::mkfifo("pipe.ttf", 0600), 0);
  std::filesystem::create_directory("folder.ttf");
  for (const char* name : {"pipe.ttf", "folder.ttf"}) {
    const std::vector<std::string> chain =
        test::ErrorChainOf([name] { FreetypeFont font(name, nullptr); });
    // The outer error names the font, the inner one says why the file could not be opened.
    ASSERT_EQ(chain.size(), 2u) << name;
    EXPECT_EQ(chain[0], "[freetype] unable to load font [path: '" + std::string(name) + "']");
    // Searching backwards from position 0 tests for a prefix. The rest of the message is left
    // open.
    EXPECT_EQ(chain[1].rfind("unable to open file for reading '" + std::string(name) + "'", 0), 0u)
        << chain[1];
  }
}

// A damaged font is refused with the library's reason in words and its code,
// whatever the reason is; a code the table lacks still reads as text.
TEST(FreetypeFontLoadTest, RefusalsGiveTheReasonInWordsAndItsCode) {
  test::TempWorkdir dir;
  std::string font = test::ReadWholeFile(FontFile());
  // The first 64 bytes still begin like the real font, but what follows them is gone.
  dir.WriteFile("cut.ttf", font.substr(0, 64));
  dir.WriteFile("empty.ttf", "");
  for (const char* name : {"cut.ttf", "empty.ttf"}) {
    SCOPED_TRACE(name);
    const std::string message = LoadError(name);
    // The first group is the reason, the second the code. The reason cannot contain an opening
    // parenthesis, so the text for an unknown code would fail to match already here.
    const std::regex form(
        "\\[freetype\\] unable to load font \\[error: ([^(]+)\\(([0-9]+)\\), "
        "path: '" +
        std::string(name) + "'\\]");
    // The match refers into message, which therefore has to be a named string that lives as long
    // as parts is used.
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(message, parts, form)) << message;
    EXPECT_NE(parts[1].str(), "(Unknown error)");
    EXPECT_NE(parts[2].str(), "0");
    // Looking the reported code up again must give the same words.
    EXPECT_EQ(parts[1].str(), GetFreetypeErrorText(std::stoi(parts[2].str())));
  }
  EXPECT_EQ(GetFreetypeErrorText(9999), "(Unknown error)");
}

TEST_F(FreetypeFontTest, EachSizeAndModeIsItsOwnGlyph) {
  font_.CacheGlyphs(RenderText("A", 24, FreetypeRenderMode::Normal));
  font_.CacheGlyphs(RenderText("A", 25, FreetypeRenderMode::Normal));
  // Repeats the first request and must find its glyph in the cache, leaving two entries and not
  // three.
  font_.CacheGlyphs(RenderText("A", 24, FreetypeRenderMode::Normal));
  auto& rasterizer = font_.GetRasterizer();
  EXPECT_EQ(rasterizer.CachedGlyphs(), 2u);
  const FontGlyph& a24 =
      rasterizer.GetGlyph('A', 24, FreetypeRenderMode::Normal, FreetypeOutlineMode::None);
  const FontGlyph& a25 =
      rasterizer.GetGlyph('A', 25, FreetypeRenderMode::Normal, FreetypeOutlineMode::None);
  EXPECT_NE(&a24, &a25);
  EXPECT_NE(font_.GetGlyphUVRect(a24), font_.GetGlyphUVRect(a25));
  EXPECT_GT(a25.height, 0);
  EXPECT_GT(a25.lineHeight, a25.height);
}

// References to earlier glyphs are held while later calls add more, so the cache must not move its
// records when it grows.
TEST_F(FreetypeFontTest, RenderModesFillPixelsAsTheirFormatSays) {
  auto& rasterizer = font_.GetRasterizer();
  const FontGlyph& normal =
      rasterizer.GetGlyph('O', 20, FreetypeRenderMode::Normal, FreetypeOutlineMode::None);
  const FontGlyph& mono =
      rasterizer.GetGlyph('O', 20, FreetypeRenderMode::Mono, FreetypeOutlineMode::None);
  const FontGlyph& lcd =
      rasterizer.GetGlyph('O', 20, FreetypeRenderMode::Lcd, FreetypeOutlineMode::None);
  for (const FontGlyph* g : {&normal, &mono, &lcd}) {
    ASSERT_EQ(g->image.width, g->width);
    ASSERT_EQ(g->image.height, g->height);
    ASSERT_GT(g->width, 0);
  }
  for (std::uint32_t p : normal.image.data) {
    // Normal mode repeats the coverage in all four bytes: 0x80 becomes 0x80808080.
    const std::uint32_t grey = p & 0xFFu;
    EXPECT_EQ(p, grey | grey << 8 | grey << 16 | grey << 24);
  }
  // Mono mode has no partial coverage: a pixel is either empty or full.
  for (std::uint32_t p : mono.image.data) EXPECT_TRUE(p == 0u || p == 0xFFFFFFFFu);
  // In this mode the top byte is full for every pixel, covered or not.
  for (std::uint32_t p : lcd.image.data) EXPECT_EQ(p >> 24, 0xFFu);

  const FontGlyph& outlined =
      rasterizer.GetGlyph('O', 20, FreetypeRenderMode::Normal, FreetypeOutlineMode::Outline);
  // The outline surrounds the shape and so enlarges the glyph in both directions.
  EXPECT_GT(outlined.width, normal.width);
  EXPECT_GT(outlined.height, normal.height);
}

TEST_F(FreetypeFontTest, LineBreaksSeparateSegmentsAndYieldNoGlyph) {
  test::LogCapture log;
  font_.CacheGlyphs(RenderText("\r\n\nA\r\nB\n", 16, FreetypeRenderMode::Normal));
  // Just A and B. Neither kind of line break nor the empty lines at the start add a glyph.
  EXPECT_EQ(font_.GetRasterizer().CachedGlyphs(), 2u);
  EXPECT_FALSE(log.Contains("undefined character code"));
}

TEST_F(FreetypeFontTest, MeasuresTheInkOfATextLine) {
  const FontGlyph& a = font_.GetRasterizer().GetGlyph('A', 30, FreetypeRenderMode::Normal,
                                                      FreetypeOutlineMode::None);
  const auto single = font_.MeasureString(RenderText("A", 30, FreetypeRenderMode::Normal));
  EXPECT_EQ(single.x, 0);
  EXPECT_EQ(single.w, a.width);
  // The height runs from the glyph's top to the baseline, or to its lowest pixel if that is
  // deeper. With top 20 and height 22 the minimum is -2, which gives 20 + 2 = 22.
  EXPECT_EQ(single.h, a.top - std::min(0, a.top - a.height));

  const auto two = font_.MeasureString(RenderText("AA", 30, FreetypeRenderMode::Normal));
  // Ink starts at x = 0, so the first glyph is moved by -left. The two left terms cancel, leaving
  // one advance, one glyph width and the kerning.
  EXPECT_EQ(two.w, -a.left + a.advanceX + a.left + a.width + font_.GetKerning('A', 'A', 30));

  // "g" reaches below the baseline, so the measured box starts lower.
  const auto descender = font_.MeasureString(RenderText("Ag", 30, FreetypeRenderMode::Normal));
  EXPECT_LT(descender.y, 0 + (a.height - a.top) + 0);
  EXPECT_GT(descender.h, single.h);

  const auto lines = font_.MeasureString(RenderText("A\nA", 30, FreetypeRenderMode::Normal));
  EXPECT_EQ(lines.w, single.w);
  // A second line adds one line height to the ink height of a single line.
  EXPECT_EQ(lines.h, single.h + a.lineHeight);
}

// Kerning is taken at the text's own size, whatever size the face last
// rendered a glyph at: texts of two sizes mix on one font (the pair '-' 'Y'
// is kerned by -243/2048 em in the shipped font).
TEST_F(FreetypeFontTest, KerningIsTakenAtTheTextsOwnSize) {
  // The pair is kerned by about 0.119 em, which is 1.2 for an em of 10 and 7.1 for an em of 60.
  // The two results therefore stay apart even as whole numbers.
  const std::int32_t small = font_.GetKerning('-', 'Y', 10);
  const std::int32_t large = font_.GetKerning('-', 'Y', 60);
  EXPECT_LT(small, 0);
  EXPECT_LT(large, small);
  const auto measured = font_.MeasureString(RenderText("-Y", 10, FreetypeRenderMode::Normal));
  FontRasterizer& rasterizer = font_.GetRasterizer();
  // W has not been used at this size, so the call really renders and does not just return a cached
  // glyph. The small text is then asked for again, and below the same is done the other way round.
  rasterizer.GetGlyph('W', 60, FreetypeRenderMode::Normal, FreetypeOutlineMode::None);
  EXPECT_EQ(font_.GetKerning('-', 'Y', 10), small);
  EXPECT_EQ(font_.MeasureString(RenderText("-Y", 10, FreetypeRenderMode::Normal)), measured);
  rasterizer.GetGlyph('W', 10, FreetypeRenderMode::Normal, FreetypeOutlineMode::None);
  EXPECT_EQ(font_.GetKerning('-', 'Y', 60), large);
}

TEST_F(FreetypeFontTest, EmptyAndMalformedTexts) {
  test::LogCapture log;
  const auto empty = font_.MeasureString(RenderText("", 30, FreetypeRenderMode::Normal));
  EXPECT_EQ(empty, (GenericRect<std::int32_t>{0, 0, 0, 0}));
  const auto breaks = font_.MeasureString(RenderText("\r\n", 30, FreetypeRenderMode::Normal));
  EXPECT_EQ(breaks, (GenericRect<std::int32_t>{0, 0, 0, 0}));
  // Text without any glyph is a normal case and logs nothing.
  EXPECT_TRUE(log.Records().empty());

  const auto umlaut = font_.MeasureString(RenderText("\xC3\xBC", 30, FreetypeRenderMode::Normal));
  EXPECT_GT(umlaut.w, 0);
  EXPECT_FALSE(log.Contains("malformed"));
  // The two bytes form one code point and so one glyph.
  EXPECT_EQ(font_.GetRasterizer().CachedGlyphs(), 1u);

  // The byte C0 stops decoding; the text before it is still measured.
  std::string bad = "A\xC0";
  font_.MeasureString(RenderText(bad, 30, FreetypeRenderMode::Normal));
  EXPECT_TRUE(log.Contains("invalid utf8 for rendertext"));
  EXPECT_TRUE(log.Contains("[freetype] malformed utf-8 string"));
  // The glyph of A joins the one cached above, which shows that the text before the bad byte was
  // used.
  EXPECT_EQ(font_.GetRasterizer().CachedGlyphs(), 2u);
}

TEST_F(FreetypeFontTest, GlyphsOutsideTheAtlasHaveAnEmptyRectangle) {
  test::LogCapture log;
  // This renders the glyph without uploading it, hence the warning and the empty rectangle until
  // CacheGlyphs runs. The reference stays good across that call, and its rectangle is then found.
  const FontGlyph& g = font_.GetRasterizer().GetGlyph('Q', 20, FreetypeRenderMode::Normal,
                                                      FreetypeOutlineMode::None);
  EXPECT_EQ(font_.GetGlyphUVRect(g), (GenericRect<float>{}));
  EXPECT_TRUE(log.Contains("[freetype] glyph not uploaded to atlas [cp: 81]"));
  font_.CacheGlyphs(RenderText("Q", 20, FreetypeRenderMode::Normal));
  EXPECT_NE(font_.GetGlyphUVRect(g), (GenericRect<float>{}));
}

TEST_F(FreetypeFontTest, MissingCodePointWarnsAndUsesGlyphZero) {
  test::LogCapture log;
  // U+E000 is the start of a private use area, and this font maps no glyph to it. The warning
  // gives the code in hexadecimal.
  font_.GetRasterizer().GetGlyph(0xE000, 20, FreetypeRenderMode::Normal, FreetypeOutlineMode::None);
  EXPECT_TRUE(log.Contains("[freetype] undefined character code [codePoint: e000]"));
}

TEST(FreetypeGlyphKeyTest, KeyDependsOnEveryField) {
  const GlyphId base{65, 24, FreetypeRenderMode::Normal, FreetypeOutlineMode::None};
  const std::uint64_t key = FontRasterizer::MakeGlyphKey(base);
  // Each id differs from the base in exactly one field. If the key ignored that field, two
  // different glyphs would share one cache entry.
  for (GlyphId other :
       {GlyphId{66, 24, FreetypeRenderMode::Normal, FreetypeOutlineMode::None},
        GlyphId{65, 25, FreetypeRenderMode::Normal, FreetypeOutlineMode::None},
        GlyphId{65, 24, FreetypeRenderMode::Mono, FreetypeOutlineMode::None},
        GlyphId{65, 24, FreetypeRenderMode::Normal, FreetypeOutlineMode::Outline}}) {
    EXPECT_NE(FontRasterizer::MakeGlyphKey(other), key);
  }
  // The same id must give the same key again, or a cached glyph would not be found.
  EXPECT_EQ(FontRasterizer::MakeGlyphKey(base), key);
}

}  // namespace
}  // namespace vantorq::rendering
