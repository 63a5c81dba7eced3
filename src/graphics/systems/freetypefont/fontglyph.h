#pragma once
// One rasterised glyph of a FreeType font at one size and mode.

#include <cstdint>

#include "util/image/imagemanipfunctions.h"

namespace vantorq::rendering {

struct FontGlyph {
  RgbaImage image;  // the glyph's pixels, top row first
  std::uint32_t codePoint = 0;
  std::int32_t width = 0;   // bitmap width (a third of it in Lcd mode)
  std::int32_t height = 0;  // bitmap rows
  std::int32_t left = 0;
  std::int32_t top = 0;  // upward from the baseline
  std::int32_t advanceX = 0;
  std::int32_t advanceY = 0;
  std::int32_t lineHeight = 0;
};

}  // namespace vantorq::rendering
