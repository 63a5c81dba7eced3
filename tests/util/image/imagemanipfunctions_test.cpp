#include <gtest/gtest.h>

#include "logcapture.h"
#include "util/image/imagemanipfunctions.h"

namespace vantorq {
namespace {

RgbaImage Filled(std::int32_t w, std::int32_t h, std::uint32_t value) {
  RgbaImage image;
  image.width = w;
  image.height = h;
  image.data.assign(static_cast<std::size_t>(w) * h, value);
  return image;
}

TEST(ImageManipTest, PremultipliesColourByAlphaTruncating) {
  GenericImage<unsigned char> image;
  image.width = 2;
  image.height = 1;
  image.data = {255, 128, 3, 128, 200, 100, 50, 0};
  image.PremultiplyAlpha();
  const std::vector<unsigned char> expected = {128, 64, 1, 128, 0, 0, 0, 0};
  EXPECT_EQ(image.data, expected);
}

struct BlitCase {
  const char* name;
  GenericRect<std::int32_t> rect;
  std::int32_t dstX, dstY;
  const char* failure;  // null when the copy is allowed
};

TEST(ImageManipTest, ChecksTheRectangleBeforeWriting) {
  const BlitCase cases[] = {
      {"ends one short of the right edge", {0, 0, 4, 4}, 5, 0, nullptr},
      {"ends one short of the bottom edge", {0, 0, 4, 4}, 0, 5, nullptr},
      // The area must end strictly inside: 6 + 4 is not less than 10.
      {"ends at the right edge", {0, 0, 4, 4}, 6, 0, "img copy outside dst range"},
      {"ends at the bottom edge", {0, 0, 4, 4}, 0, 6, "img copy outside dst range"},
      {"one past the edge", {0, 0, 4, 4}, 7, 0, "img copy outside dst range"},
      {"empty width", {0, 0, 0, 4}, 0, 0, "rect has invalid size"},
      {"empty height", {0, 0, 4, 0}, 0, 0, "rect has invalid size"},
      {"negative destination", {0, 0, 2, 2}, -1, 0, "dst position can't be negative"},
      {"outside the source", {2, 0, 4, 4}, 0, 0, "img copy outside src range"},
      {"below the source", {0, 1, 4, 4}, 0, 0, "img copy outside src range"},
      {"size first", {9, 9, 0, 1}, -5, 0, "rect has invalid size"},
      // Refused although the sums alone would pass: both would read outside
      // the source.
      {"source left of the image", {-2, 0, 4, 4}, 0, 0, "img copy outside src range"},
      {"negative width", {0, 0, -4, 4}, 0, 0, "rect has invalid size"},
  };
  for (const BlitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RgbaImage source = Filled(4, 4, 0xFF0000FFu);
    RgbaImage destination = Filled(10, 10, 0);
    test::LogCapture log;
    const bool copied = CopyImageRect(source, c.rect, destination, c.dstX, c.dstY);
    EXPECT_EQ(copied, c.failure == nullptr);
    if (c.failure) {
      EXPECT_TRUE(log.Contains(c.failure));
      EXPECT_EQ(destination.data, Filled(10, 10, 0).data) << "nothing may be written";
    } else {
      EXPECT_TRUE(log.Records().empty());
      EXPECT_EQ(destination.data[c.dstY * 10 + c.dstX], 0xFF0000FFu);
      EXPECT_EQ(destination.data[(c.dstY + 3) * 10 + c.dstX + 3], 0xFF0000FFu);
    }
    RgbaImage blended = Filled(10, 10, 0);
    EXPECT_EQ(BlendImageRect(source, c.rect, blended, c.dstX, c.dstY), c.failure == nullptr);
  }
  // An image whose pixels do not fill its size is refused, not read past.
  RgbaImage shortSource = Filled(4, 4, 0xFF0000FFu);
  shortSource.data.resize(8);
  RgbaImage destination = Filled(10, 10, 0);
  test::LogCapture log;
  EXPECT_FALSE(CopyImageRect(shortSource, {0, 0, 4, 4}, destination, 0, 0));
  EXPECT_TRUE(log.Contains("image buffer smaller than its size"));
  EXPECT_EQ(destination.data, Filled(10, 10, 0).data);
}

TEST(ImageManipTest, CopiesRowsOfTheSourceRectangle) {
  RgbaImage source = Filled(3, 2, 0);
  for (std::uint32_t i = 0; i < 6; ++i) source.data[i] = i + 1;  // rows 1 2 3 / 4 5 6
  RgbaImage destination = Filled(4, 4, 0);
  ASSERT_TRUE(CopyImageRect(source, {1, 0, 2, 2}, destination, 1, 1));
  const std::vector<std::uint32_t> expected = {0, 0, 0, 0, 0, 2, 3, 0, 0, 5, 6, 0, 0, 0, 0, 0};
  EXPECT_EQ(destination.data, expected);
}

TEST(ImageManipTest, BlendsPremultipliedSourceOverDestination) {
  struct Row {
    std::uint32_t dst, src, expected;
  };
  const Row rows[] = {
      // opaque source replaces
      {0xFF00FF00u, 0xFF0000FFu, 0xFF0000FFu},
      // transparent source keeps the destination
      {0xFF00FF00u, 0x00000000u, 0xFF00FF00u},
      // half black over opaque white: 255 * (1 - 128/255) is 127 in exact
      // arithmetic; the single-precision formula truncates to 126
      {0xFFFFFFFFu, 0x80000000u, 0xFF7E7E7Eu},
      // half red (premultiplied 128) over transparent: colour 128, alpha 128
      {0x00000000u, 0x80000080u, 0x80000080u},
      // a source that is not premultiplied would give 382 per colour: each
      // byte stops at 255 instead of spilling into its neighbour
      {0xFFFFFFFFu, 0x80FFFFFFu, 0xFFFFFFFFu},
  };
  for (const Row& row : rows) {
    RgbaImage source = Filled(1, 1, row.src);
    // The area must end inside: a 2 x 2 destination takes it at (0, 0).
    RgbaImage destination = Filled(2, 2, row.dst);
    ASSERT_TRUE(BlendImageRect(source, {0, 0, 1, 1}, destination, 0, 0));
    EXPECT_EQ(destination.data[0], row.expected) << std::hex << row.dst << " " << row.src;
    EXPECT_EQ(destination.data[3], row.dst) << "outside the area";
  }
}

}  // namespace
}  // namespace vantorq
