/*
 * Describes pixel images of four bytes per pixel and copies a rectangle from one to another
 * without scaling. A view only points at memory owned by the caller, which must outlive it. Each
 * blit first checks both rectangles against their views and copies nothing if a check fails.
 */
#include "gui/cefgui/buffercopy.h"

#include <cstring>
#include <sstream>

#include "common/platform/assert.h"

namespace vantorq {

// A bytesPerRow of zero or less means tightly packed rows. Negative sizes are kept in the fields
// but count as zero in the totals.
BufferView BufferView::Of(void* pixels, std::int32_t width, std::int32_t height,
                          std::int32_t bytesPerRow) {
  BufferView view;
  view.pixels = pixels;
  view.width = width;
  view.height = height;
  view.bytesPerRow = bytesPerRow > 0 ? bytesPerRow : width * 4;
  view.pixelCount = static_cast<std::size_t>(width > 0 ? width : 0) *
                    static_cast<std::size_t>(height > 0 ? height : 0);
  // Includes row padding: 100 x 50 pixels with 416 bytes per row make 5000 pixels but 20800 bytes.
  view.byteCount = static_cast<std::size_t>(view.bytesPerRow > 0 ? view.bytesPerRow : 0) *
                   static_cast<std::size_t>(height > 0 ? height : 0);
  return view;
}

void BlitBuffer(const BufferView& src, const BufferRect& srcRect, const BufferView& dst,
                const BufferRect& dstRect) {
  // Sums in 64 bits: a rectangle near the limits must not wrap into range.
  using W = std::int64_t;
  struct Check {
    bool ok;
    const char* expression;
    int line;
    const char* text;
  };
  // Together these keep both rectangles non-empty and inside their images. The expression text is
  // written out by hand, so it has to change along with its condition.
  const Check checks[] = {
      {W{srcRect.x} + srcRect.w <= src.width, "srcRect.x + srcRect.w <= src.width", 38,
       "src rect out of bounds"},
      {W{srcRect.y} + srcRect.h <= src.height, "srcRect.y + srcRect.h <= src.height", 39,
       "src rect out of bounds"},
      {W{dstRect.x} + dstRect.w <= dst.width, "dstRect.x + dstRect.w <= dst.width", 40,
       "dst rect out of bounds"},
      {W{dstRect.y} + dstRect.h <= dst.height, "dstRect.y + dstRect.h <= dst.height", 41,
       "dst rect out of bounds"},
      {srcRect.x >= 0 && srcRect.w > 0, "srcRect.x >= 0 && srcRect.w > 0", 42,
       "src rect must be in range"},
      {srcRect.y >= 0 && srcRect.h > 0, "srcRect.y >= 0 && srcRect.h > 0", 43,
       "src rect must be in range"},
      {dstRect.x >= 0 && dstRect.w > 0, "dstRect.x >= 0 && dstRect.w > 0", 44,
       "dst rect must be in range"},
      {dstRect.y >= 0 && dstRect.h > 0, "dstRect.y >= 0 && dstRect.h > 0", 45,
       "dst rect must be in range"},
      {srcRect.w == dstRect.w, "srcRect.w == dstRect.w", 46, "blit does not support resizing"},
      {srcRect.h == dstRect.h, "srcRect.h == dstRect.h", 47, "blit does not support resizing"},
  };
  // Only the first failed check is reported.
  for (const Check& check : checks) {
    if (check.ok) continue;
    std::stringstream text;
    text << "Assertion '" << check.expression << "' failed in gui/buffercopy line " << check.line
         << ": " << check.text;
    platform::detail::internal_assert(text);
    // Keeps the copy from running should internal_assert return.
    return;
  }
  constexpr std::size_t kPixel = 4;
  const auto* from = static_cast<const std::uint8_t*>(src.pixels);
  auto* to = static_cast<std::uint8_t*>(dst.pixels);
  // The checks above force a rectangle as large as its image to start at 0,0. With equal row
  // lengths the whole block, padding included, goes in one copy.
  if (srcRect.w == src.width && srcRect.h == src.height && src.width == dst.width &&
      src.height == dst.height && src.bytesPerRow == dst.bytesPerRow) {
    std::memcpy(to, from, src.byteCount);
    return;
  }
  const std::size_t rowBytes = static_cast<std::size_t>(srcRect.w) * kPixel;
  for (std::int32_t r = 0; r < srcRect.h; ++r) {
    // Widened before multiplying, so large images do not overflow 32 bits. With x = 2, y = 1 and
    // 40 bytes per row, the first row starts at byte 1 * 40 + 2 * 4 = 48.
    const std::uint8_t* source = from + static_cast<std::size_t>(srcRect.y + r) * src.bytesPerRow +
                                 static_cast<std::size_t>(srcRect.x) * kPixel;
    std::uint8_t* target = to + static_cast<std::size_t>(dstRect.y + r) * dst.bytesPerRow +
                           static_cast<std::size_t>(dstRect.x) * kPixel;
    std::memcpy(target, source, rowBytes);
  }
}

}  // namespace vantorq
