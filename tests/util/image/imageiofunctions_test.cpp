#include <gtest/gtest.h>
#include <stb_image_write.h>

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
    EXPECT_EQ(e.GetMessage().back(), ']');
  }
  EXPECT_THROW(LoadImage("missing.png"), RuntimeError);
}

}  // namespace
}  // namespace vantorq
