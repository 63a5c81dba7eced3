/*
 * Checks the reading of binary BMFont descriptions and the line breaking and measuring built on
 * them. Most tests describe a font as a spec, encode it to bytes in memory and parse those bytes,
 * so a single field can be spoiled to provoke a given error. The line tests share one small font
 * whose advances are easy to add up. The last test reads a font from the source tree and compares
 * its description with its page image.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "bmfontwriter.h"
#include "common/platform/runtimeerror.h"
#include "graphics/systems/bitmapfont/bitmapfont.h"
#include "logcapture.h"

namespace vantorq::rendering {
namespace {

// Glyphs a, b, c, d (advance 4), space (advance 2), W (advance 9).
test::BmFontSpec Spec() {
  test::BmFontSpec spec;
  for (char c : std::string("abcd")) {
    // The first value is the character code and the last its advance, which is what the line tests
    // add up.
    spec.chars.push_back({static_cast<std::uint32_t>(c), 0, 0, 3, 5, 0, 1, 4});
  }
  spec.chars.push_back({' ', 0, 0, 0, 0, 0, 0, 2});
  spec.chars.push_back({'W', 4, 0, 8, 5, 0, 1, 9});
  // The line tests leave this pair out of their widths: "ab" is expected to be 4 + 4 = 8, not 7.
  spec.kerning.push_back({'a', 'b', -1});
  return spec;
}

BitmapFont FontOf(const test::BmFontSpec& spec) {
  BitmapFont font;
  BinaryFileReader reader([&] {
    // The bytes need a name, because begin and end must come from the same string.
    const std::string bytes = test::EncodeBmFont(spec);
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
  }());
  font.ReadFontDescription(reader, "test.fnt");
  return font;
}

// Returns the message of the error that reading raises, or an empty string if it succeeds, so a
// comparison with an expected message also fails when nothing was thrown.
std::string ReadError(const test::BmFontSpec& spec) {
  try {
    FontOf(spec);
  } catch (const RuntimeError& e) {
    return e.GetMessage();
  }
  return "";
}

TEST(BitmapFontReadTest, ReadsEveryBlock) {
  test::BmFontSpec spec = Spec();
  spec.name = "Demo";
  spec.fontSize = 12;
  spec.outline = 1;
  spec.chars.push_back({'a', 1, 2, 3, 4, 5, 6, 7});  // a later record replaces the first
  // A repeated pair replaces the earlier value, -1 by -2. The reversed pair below is a separate
  // entry.
  spec.kerning.push_back({'a', 'b', -2});
  spec.kerning.push_back({'b', 'a', 3});
  const BitmapFont font = FontOf(spec);
  EXPECT_EQ(font.fontName, "Demo");
  EXPECT_EQ(font.fontSize, 12);
  EXPECT_EQ(font.outline, 1);
  EXPECT_EQ(font.lineHeight, 10);
  EXPECT_EQ(font.base, 8);
  EXPECT_EQ(font.scaleW, 16);
  EXPECT_EQ(font.pageCount, 1);
  ASSERT_EQ(font.pages.size(), 1u);
  EXPECT_EQ(font.pages[0].file, "test.png");
  EXPECT_EQ(font.pages[0].texture, nullptr);
  // a, b, c, d, space and W; the repeated a adds no entry.
  EXPECT_EQ(font.chars.size(), 6u);
  const BitmapFontChar& a = font.chars.at('a');
  EXPECT_EQ(a.x, 1);
  EXPECT_EQ(a.xAdvance, 7);
  EXPECT_EQ(a.channel, 15);
  EXPECT_EQ(font.GetKerning('a', 'b'), -2);
  EXPECT_EQ(font.GetKerning('b', 'a'), 3);
  EXPECT_EQ(font.GetKerning('a', 'c'), 0);
}

TEST(BitmapFontReadTest, RefusesOtherFormatsAndCorruptBlocks) {
  test::LogCapture log;
  test::BmFontSpec v2 = Spec();
  v2.version = 2;
  EXPECT_EQ(ReadError(v2), "Unknown font file format. Version:2. Only BMF3 files can be read.");

  test::BmFontSpec compressed = Spec();
  compressed.flags = 1;
  EXPECT_EQ(ReadError(compressed), "compressed fonts not supported");

  test::BmFontSpec hugeChars = Spec();
  // This is 2147483632, only 15 below the largest 32-bit int. Adding a larger file offset to it in
  // that type would overflow, yet the block must still be refused.
  hugeChars.charsBlockSize = 0x7FFFFFF0;
  EXPECT_NE(ReadError(hugeChars).find("corrupt bitmap font, block 4 of 2147483632 bytes runs past "
                                      "the end of the file [path: 'test.fnt', offset: "),
            std::string::npos);
  test::BmFontSpec negativeKerning = Spec();
  // A negative size is refused as well, although it would not reach past the end.
  negativeKerning.kerningBlockSize = -10;
  EXPECT_NE(ReadError(negativeKerning).find("corrupt bitmap font, block 5 of -10 bytes"),
            std::string::npos);

  // A file that cannot be read reads as nothing: the header check fails. A
  // named pipe is refused so, not waited on.
  const auto errorOf = [](const char* path) -> std::string {
    BitmapFont font;
    try {
      font.ReadFontDescription(path);
    } catch (const RuntimeError& error) {
      return error.GetMessage();
    }
    // Stands for a read without error and matches none of the expected messages.
    return "<read>";
  };
  const std::string unreadable =
      "Unknown font file format. Version:0. Only BMF3 files can be read.";
  EXPECT_EQ(errorOf("missing.fnt"), unreadable);
  {
    test::TempWorkdir dir;
    // Opening a pipe for reading normally blocks until a writer appears. None does here, so a
    // plain blocking open would hang the test.
    ASSERT_EQ(::mkfifo("pipe.fnt", 0600), 0);
    EXPECT_EQ(errorOf("pipe.fnt"), unreadable);
  }
  BitmapFont font;
  BinaryFileReader tooShort({'B', 'M'});
  EXPECT_THROW(font.ReadFontDescription(tooShort, "short.fnt"), RuntimeError);
}

// Further pages cause a warning, not a failure, and are still read in file order.
TEST(BitmapFontReadTest, SeveralPagesWarn) {
  test::BmFontSpec spec = Spec();
  spec.pages = {"p0.png", "p1.png"};
  test::LogCapture log;
  const BitmapFont font = FontOf(spec);
  EXPECT_TRUE(log.Contains("font contains more than one page"));
  ASSERT_EQ(font.pages.size(), 2u);
  EXPECT_EQ(font.pages[1].id, 1);
  EXPECT_EQ(font.pages[1].file, "p1.png");
}

// GetNextLine returns true on the last line. Count includes the space or line feed that ends a
// line, while width leaves it out, so the next line begins at start + count. For "ab cd" at 11, a,
// b and the space take 10 and c would make 14. The line is therefore 8 wide with 3 characters, and
// the next starts at 3.
TEST(BitmapFontLineTest, BreaksLinesAfterTheLastSpace) {
  const BitmapFont font = FontOf(Spec());
  struct Case {
    const char* name;
    std::string text;
    int maxWidth, start;
    bool last;
    int width, count;
  };
  // The first glyph is taken even if it is too wide, as W with 9 in a width of 5; without that a
  // caller's loop would not advance. An unknown byte counts as a character but adds no width, and
  // a space inside a line does: 4 + 4 + 2 + 4 + 4 = 18.
  const Case cases[] = {
      // a b space c overflow 11: the line ends after the space, without its advance
      {"break at space", "ab cd", 11, 0, false, 8, 3},
      {"next line", "ab cd", 11, 3, true, 8, 2},
      {"overflowing glyph moves on", "abcd", 11, 0, false, 8, 2},
      {"single wide glyph stays", "Wa", 5, 0, false, 9, 1},
      {"line feed ends the line", "a\nb", 100, 0, false, 4, 2},
      {"after the line feed", "a\nb", 100, 2, true, 4, 1},
      {"unknown byte is counted", "a?b", 100, 0, true, 8, 3},
      {"start past the end", "ab", 100, 2, true, 0, 0},
      {"whole text fits", "ab cd", 100, 0, true, 18, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting at -1 shows that both results are written, even for an empty line.
    int width = -1, count = -1;
    EXPECT_EQ(font.GetNextLine(c.text, c.maxWidth, c.start, width, count), c.last);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(count, c.count);
  }
  test::LogCapture log;
  int width = 0, count = 0;
  font.GetNextLine("a?", 100, 0, width, count);
  EXPECT_TRUE(log.Contains("unknown codepoint '?'"));
}

// The size is the widest line by the number of lines times the line height of 10. Empty text has
// no line and so no height. A line may fill the width exactly: three glyphs of 4 fit into 12, and
// d wraps.
TEST(BitmapFontLineTest, MeasuresTextByAlignment) {
  const BitmapFont font = FontOf(Spec());
  struct Case {
    std::string text;
    int maxWidth, alignment;
    glm::vec2 size;
  };
  const Case cases[] = {
      {"", 100, 0, {0, 0}},         {"abcd", 100, 0, {16, 10}},
      {"ab cd", 11, 0, {8, 20}},    {"abcd", 12, 3, {12, 20}},  // wraps at any glyph: abc / d
      {"a\nb\nc", 100, 2, {4, 30}}, {"abcd", 12, 1, {12, 20}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(font.MeasureText(c.text, c.maxWidth, c.alignment), c.size)
        << c.text << " " << c.alignment;
  }
}

}  // namespace
}  // namespace vantorq::rendering

namespace vantorq::rendering {
namespace {

TEST(ShippedBitmapFontTest, DebugFontCoversPrintableAscii) {
  const std::filesystem::path folder = test::SourceDir() / "assets/common/fonts/bitmap";
  BitmapFont font;
  font.ReadFontDescription(folder / "TEST.fnt");
  for (int c = 32; c < 127; ++c) {
    // The font may lack these ten characters; the rest of the range from space to ~ must be there.
    if (std::string("$&@\\^`{|}~").find(static_cast<char>(c)) != std::string::npos) continue;
    EXPECT_NE(font.FindChar(static_cast<std::uint8_t>(c)), nullptr) << static_cast<char>(c);
  }
  ASSERT_EQ(font.pages.size(), 1u);
  const GenericImage<unsigned char> page = LoadImage(folder / font.pages[0].file);
  // Glyph positions are pixels on a page of the stated size, so the image must really have that
  // size.
  EXPECT_EQ(page.width, font.scaleW);
  EXPECT_EQ(page.height, font.scaleH);
  for (const auto& [id, glyph] : font.chars) {
    // A glyph may touch the right or bottom edge, hence less or equal.
    EXPECT_LE(glyph.x + glyph.width, font.scaleW) << id;
    EXPECT_LE(glyph.y + glyph.height, font.scaleH) << id;
  }
  EXPECT_EQ(font.GetKerning('1', '0'), -1);
  int width = 0, count = 0;
  EXPECT_TRUE(font.GetNextLine("HP 100", 100, 0, width, count));
  EXPECT_EQ(width, 36);
}

}  // namespace
}  // namespace vantorq::rendering
