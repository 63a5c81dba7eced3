#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/platform/runtimeerror.h"
#include "logcapture.h"
#include "util/image/imageiofunctions.h"

namespace vantorq {
namespace {

TEST(ImageTest, LoadsRgbaRowsFromTheTop) {
  test::TempWorkdir dir;
  // 2x2 RGB: red, green / blue, white.
  const unsigned char rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  ASSERT_NE(stbi_write_png("p.png", 2, 2, 3, rgb, 6), 0);
  auto image = LoadImage("p.png");
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 2);
  const std::vector<unsigned char> expected = {255, 0, 0,   255, 0,   255, 0,   255,
                                               0,   0, 255, 255, 255, 255, 255, 255};
  EXPECT_EQ(image.data, expected);
}

TEST(ImageTest, NamesTheFileAndReasonOnFailure) {
  test::TempWorkdir dir;
  dir.WriteFile("not.png", "plain text");
  try {
    LoadImage("not.png");
    ADD_FAILURE();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.GetMessage().rfind("can't load image [path: 'not.png', reason: '", 0), 0u)
        << e.GetMessage();
    // The reason's quote is not closed: "...reason: '<reason>]".
    EXPECT_EQ(e.GetMessage().back(), ']') << e.GetMessage();
    EXPECT_NE(e.GetMessage()[e.GetMessage().size() - 2], '\'') << e.GetMessage();
  }
  EXPECT_THROW(LoadImage("missing.png"), RuntimeError);
}

std::string LoadError(const std::string& path, std::uint32_t maxSide = kDefaultMaxImageSide) {
  try {
    LoadImage(path, maxSide);
  } catch (const RuntimeError& e) {
    return e.GetMessage();
  }
  return "";
}

// A picture no texture can hold is refused from its header: the decoder never
// runs (here it would fail on the pixel data, which is for 2 x 2). Anything
// but a regular file is refused without waiting on it.
TEST(ImageTest, RefusesOversizedPicturesAndNonFilesBeforeDecoding) {
  test::TempWorkdir dir;
  const unsigned char rgb[12] = {};
  ASSERT_NE(stbi_write_png("small.png", 2, 2, 3, rgb, 6), 0);
  std::string png = dir.ReadFile("small.png");
  // IHDR's width and height, big-endian, after the signature and chunk head.
  for (std::size_t at : {16u, 20u}) {
    png[at] = 0;
    png[at + 1] = 0;
    png[at + 2] = 0x40;
    png[at + 3] = 0x01;  // 16385
  }
  dir.WriteFile("huge.png", png);
  ASSERT_EQ(::mkfifo("pipe.png", 0600), 0);
  std::filesystem::create_directory("folder.png");

  struct Row {
    std::string path;
    std::uint32_t maxSide;
    std::string error;
  };
  const Row rows[] = {
      {"huge.png", kDefaultMaxImageSide,
       "can't load image [path: 'huge.png', reason: '16385 x 16385 pixels is larger than the "
       "largest texture side 16384]"},
      {"small.png", 1,
       "can't load image [path: 'small.png', reason: '2 x 2 pixels is larger than the largest "
       "texture side 1]"},
      {"small.png", 2, ""},
      {"pipe.png", kDefaultMaxImageSide,
       "can't load image [path: 'pipe.png', reason: 'unable to open file for reading 'pipe.png']"},
      {"folder.png", kDefaultMaxImageSide,
       "can't load image [path: 'folder.png', reason: 'unable to open file for reading "
       "'folder.png']"},
  };
  for (const Row& row : rows) EXPECT_EQ(LoadError(row.path, row.maxSide), row.error) << row.path;
}

}  // namespace
}  // namespace vantorq
