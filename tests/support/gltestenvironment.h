#pragma once
// One hidden window with a 3.3 core context per test program. A GL debug
// callback records every GL error; GlTest fails any test that caused one.
// Register the environment once per program:
//   static auto* const glEnvironment =
//       ::testing::AddGlobalTestEnvironment(new vantorq::test::GlEnvironment);
// A program made of several GL suites lists glprogram.cpp, which does that,
// among its sources instead.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

struct GLFWwindow;

namespace vantorq::test {

class GlEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

  static std::vector<std::string> TakeErrors();

 private:
  GLFWwindow* window_ = nullptr;
};

// Fails the test when it left a GL error behind.
class GlTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// A small RGBA8 framebuffer to draw into and read back; bound through the
// state stack, with its viewport, while it lives.
class ReadbackTarget {
 public:
  explicit ReadbackTarget(glm::ivec2 size);
  ~ReadbackTarget();
  ReadbackTarget(const ReadbackTarget&) = delete;
  ReadbackTarget& operator=(const ReadbackTarget&) = delete;

  std::uint32_t Framebuffer() const { return framebuffer_; }
  glm::ivec2 Size() const { return size_; }
  // RGBA bytes of one pixel, y counted from the bottom.
  glm::ivec4 Pixel(int x, int y) const;
  // Every pixel's RGBA bytes, rows from the bottom.
  std::vector<std::uint8_t> Pixels() const;
  // The picture as a binary PPM (the alpha left out), top row first.
  void WritePpm(const std::string& path) const;

 private:
  glm::ivec2 size_;
  std::uint32_t texture_ = 0;
  std::uint32_t framebuffer_ = 0;
};

// How many pixels of read-back RGBA bytes have the colour, each channel
// within the tolerance.
std::size_t CountColour(const std::vector<std::uint8_t>& rgba, glm::ivec3 colour, int tolerance);

// Reads one RGBA float pixel of a texture (e.g. a floating-point target).
glm::vec4 ReadTexturePixel(std::uint32_t texture, glm::ivec2 size, int x, int y);

}  // namespace vantorq::test

// Compares colours channel by channel within a tolerance.
#define EXPECT_COLOR_NEAR(actual, expected, tolerance)                                  \
  do {                                                                                  \
    const auto actualColor_ = (actual);                                                 \
    const auto expectedColor_ = (expected);                                             \
    for (int c_ = 0; c_ < 4; ++c_) {                                                    \
      EXPECT_NEAR(actualColor_[c_], expectedColor_[c_], tolerance) << "channel " << c_; \
    }                                                                                   \
  } while (false)
