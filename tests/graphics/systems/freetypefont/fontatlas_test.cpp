/*
 * Covers the glyph atlas from its packer up to the finished image, and the UTF-8 decoding. The
 * packer splits a free area into a cell and two leftover strips. The atlas uses it to place glyph
 * records, copies their pixels inside a border and returns texture rectangles in fractions of its
 * 512 pixel side.
 */
#include <gtest/gtest.h>

#include "graphics/systems/freetypefont/fontatlas.h"
#include "graphics/systems/freetypefont/utf8.h"
#include "logcapture.h"

namespace vantorq::rendering {
namespace {

// Makes a glyph of one solid colour whose image matches its metrics. The code point is the same
// for all, since the atlas is asked by the record's address: two equal records get a cell each.
FontGlyph Glyph(std::int32_t w, std::int32_t h, std::uint32_t pixel = 0xFFFFFFFFu) {
  FontGlyph g;
  g.codePoint = 65;
  g.width = w;
  g.height = h;
  g.image.width = w;
  g.image.height = h;
  // Widening the first factor makes the product a size_t multiplication, out of reach of 32-bit
  // overflow.
  g.image.data.assign(static_cast<std::size_t>(w) * h, pixel);
  return g;
}

struct Cell {
  std::int32_t x, y, w, h;
};

// The steps share one root, so each result depends on the cells placed before it.
TEST(FontAtlasTest, PackerPlacesCellsDepthFirstFirstFit) {
  FontAtlasNode root;
  root.width = root.height = 512;
  struct Step {
    std::int32_t w, h;
    bool fits;
    Cell cell;
  };
  const Step steps[] = {
      {12, 14, true, {0, 0, 12, 14}},   // leftover width 500 > height 498
      {12, 14, true, {0, 14, 12, 14}},  // straight below the first
      {20, 10, true, {12, 0, 20, 10}},  // below-strip is too narrow: the right strip
      {513, 2, false, {}},
      {2, 513, false, {}},
      {-1, 2, false, {}},  // unsigned comparison refuses negative sizes
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h);
    const FontAtlasNode* node = FontAtlas::Insert(root, s.w, s.h);
    ASSERT_EQ(node != nullptr, s.fits);
    if (!node) continue;
    EXPECT_EQ(node->x, s.cell.x);
    EXPECT_EQ(node->y, s.cell.y);
    EXPECT_EQ(node->width, s.cell.w);
    EXPECT_EQ(node->height, s.cell.h);
  }
  // The root's leftover strips after the first glyph.
  root = FontAtlasNode{};
  root.width = root.height = 512;
  // The root itself becomes the cell. Its first child is the strip below, its second the strip to
  // the right, 512 - 12 = 500 wide and of full height.
  ASSERT_EQ(FontAtlas::Insert(root, 12, 14), &root);
  ASSERT_TRUE(root.child[0] && root.child[1]);
  EXPECT_EQ(root.child[0]->x, 0);
  EXPECT_EQ(root.child[0]->y, 14);
  EXPECT_EQ(root.child[1]->x, 12);
  EXPECT_EQ(root.child[1]->width, 500);
  EXPECT_EQ(root.child[1]->height, 512);
}

TEST(FontAtlasTest, GlyphPixelsLandInsideTheirBorderedCell) {
  FontAtlas atlas(nullptr);
  const FontGlyph first = Glyph(10, 12, 0xFF112233u);
  atlas.UploadGlyph(first);
  GenericRect<float> rect;
  ASSERT_TRUE(atlas.GetRect(&first, rect));
  // One pixel of border on each side turns 10 x 12 into a cell of 12 x 14. The glyph's pixels run
  // from (1, 1) to (10, 12).
  EXPECT_EQ(rect, (GenericRect<float>{0.0f, 0.0f, 12.0f / 512, 14.0f / 512}));
  const RgbaImage& image = atlas.GetImage();
  EXPECT_EQ(image.data[0], 0u) << "the border stays transparent";
  EXPECT_EQ(image.data[1 * 512 + 1], 0xFF112233u);
  EXPECT_EQ(image.data[12 * 512 + 10], 0xFF112233u);
  EXPECT_EQ(image.data[13 * 512 + 11], 0u);

  // Uploading the same record again changes nothing.
  atlas.UploadGlyph(first);
  const FontGlyph second = Glyph(10, 12);
  atlas.UploadGlyph(second);
  ASSERT_TRUE(atlas.GetRect(&second, rect));
  // Directly below the first cell. Had the repeated upload taken a cell, this would be 28.
  EXPECT_EQ(rect.y, 14.0f / 512);
}

TEST(FontAtlasTest, EmptyAndOversizedGlyphs) {
  FontAtlas atlas(nullptr);
  test::LogCapture log;
  const FontGlyph space = Glyph(0, 0);
  atlas.UploadGlyph(space);
  GenericRect<float> rect;
  ASSERT_TRUE(atlas.GetRect(&space, rect));
  // An empty glyph still gets a cell, made of nothing but its border.
  EXPECT_EQ(rect, (GenericRect<float>{0.0f, 0.0f, 2.0f / 512, 2.0f / 512}));
  EXPECT_TRUE(log.Contains("ignoring glyph for atlas, control glyph or whitespace"));

  // With its border this is 513 wide, one more than the atlas.
  const FontGlyph wide = Glyph(511, 10);
  atlas.UploadGlyph(wide);
  EXPECT_FALSE(atlas.HasGlyph(&wide));
  EXPECT_EQ(log.Count("unable to insert glyph, atlas is full"), 1u);

  // A glyph whose pixels FreeType gave in no format we read: the copy's check
  // refuses its empty image, and the glyph still gets its cell.
  FontGlyph imageless = Glyph(4, 4);
  imageless.image = RgbaImage{};
  atlas.UploadGlyph(imageless);
  EXPECT_EQ(log.Count("rect has invalid size"), 1u);
  EXPECT_TRUE(atlas.HasGlyph(&imageless));
}

TEST(Utf8Test, DecodesWellFormedTextOnly) {
  struct Case {
    std::string text;
    std::size_t codePoints;
    bool valid;
  };
  // The literal with 80 is split because the a would otherwise be read as another hex digit. The
  // last text gives its length, as a plain literal would end at the zero byte.
  const Case cases[] = {
      {"abc", 3, true},
      {"\xC3\xBC", 1, true},
      {"\xE2\x82\xAC\xF0\x9F\x98\x80", 2, true},
      {"a\xC0\x80", 1, false},  // overlong
      {"\x80"
       "a",
       0, false},                            // lone continuation byte
      {"\xED\xA0\x80", 0, false},            // surrogate
      {"\xF4\x90\x80\x80", 0, false},        // above U+10FFFF
      {"ab\xC3", 2, false},                  // truncated
      {std::string("a\0\xFF", 3), 2, true},  // validation ends at the zero byte
  };
  for (const Case& c : cases) {
    // Counts up to the first malformed sequence. In the last case that includes the zero byte,
    // although validation has already stopped there.
    EXPECT_EQ(CountCodePoints(c.text), c.codePoints) << c.text;
    EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
  }
}

}  // namespace
}  // namespace vantorq::rendering
