#pragma once
// Copies a rectangle of one pixel buffer into another (4 bytes a pixel).

#include <cstddef>
#include <cstdint>

namespace vantorq {

struct BufferRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t w = 0;
  std::int32_t h = 0;
  bool operator==(const BufferRect&) const = default;
};

struct BufferView {
  void* pixels = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t bytesPerPixel = 4;
  std::int32_t bytesPerRow = 0;
  std::size_t pixelCount = 0;
  std::size_t byteCount = 0;

  // Rows of width * 4 bytes unless the row length is given.
  static BufferView Of(void* pixels, std::int32_t width, std::int32_t height,
                       std::int32_t bytesPerRow = 0);
};

// Checks both rectangles against their buffers and against each other; the
// first failed check is logged as an assertion and nothing is copied.
void BlitBuffer(const BufferView& src, const BufferRect& srcRect, const BufferView& dst,
                const BufferRect& dstRect);

}  // namespace vantorq
