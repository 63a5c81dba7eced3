/*
 * Copies or blends a rectangle of pixels from one 32-bit RGBA image into another. Both public
 * functions hand a row function to ForEachRow, which runs CheckRect first and only then walks the
 * rows, so a refused call leaves the destination as it was. The row functions test no bounds
 * themselves and depend on that order.
 */
#include "util/image/imagemanipfunctions.h"

#include <algorithm>
#include <cstring>

#include "common/platform/assert.h"

namespace vantorq {
namespace {

bool CheckRect(const RgbaImage& source, const GenericRect<std::int32_t>& rect,
               const RgbaImage& destination, std::int32_t dstX, std::int32_t dstY) {
  // Each condition is asserted and then tested again, so the call is refused even when the
  // assertion lets execution go on.
  const bool validSize = rect.w > 0 && rect.h > 0;
  VANTORQ_ASSERT(validSize, "rect has invalid size");
  if (!validSize) return false;
  const bool validPosition = dstX >= 0 && dstY >= 0;
  VANTORQ_ASSERT(validPosition, "dst position can't be negative");
  if (!validPosition) return false;
  // 64-bit sums so that no rectangle near the integer limits wraps around.
  const std::int64_t right = std::int64_t{rect.x} + rect.w;
  const std::int64_t bottom = std::int64_t{rect.y} + rect.h;
  const bool insideSource =
      rect.x >= 0 && rect.y >= 0 && right <= source.width && bottom <= source.height;
  VANTORQ_ASSERT(insideSource, "img copy outside src range");
  if (!insideSource) return false;
  // The area must end strictly inside the destination: one short of its edge.
  const bool insideDestination = std::int64_t{dstX} + rect.w < destination.width &&
                                 std::int64_t{dstY} + rect.h < destination.height;
  // With a destination 10 wide and a rectangle 4 wide, dstX 5 passes (9 < 10) and dstX 6 is
  // refused (10 < 10).
  VANTORQ_ASSERT(insideDestination, "img copy outside dst range");
  if (!insideDestination) return false;
  // Images whose buffers do not match their size are refused as well.
  const bool buffersHold =
      source.data.size() >= static_cast<std::size_t>(source.width) * source.height &&
      destination.data.size() >= static_cast<std::size_t>(destination.width) * destination.height;
  VANTORQ_ASSERT(buffersHold, "image buffer smaller than its size");
  return buffersHold;
}

// The source colour already contains its alpha, so only the destination is scaled by 1 - a. Red
// 128 with alpha 128 over opaque white gives red 255, as 0.498 + 0.502 is 1.
std::uint32_t Over(std::uint32_t dst, std::uint32_t src) {
  constexpr float kInv255 = 0.003921569f;
  const float a = static_cast<float>(src >> 24) * kInv255;
  std::uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    const float d = static_cast<float>((dst >> (8 * c)) & 0xFFu) * kInv255;
    const float s = static_cast<float>((src >> (8 * c)) & 0xFFu) * kInv255;
    // A source colour larger than its alpha can push the sum past 1; without the clamp the value
    // would spill into the next channel's bits. The cast below truncates.
    const float v = std::clamp((d * (1.0f - a) + s) * 255.0f, 0.0f, 255.0f);
    out |= static_cast<std::uint32_t>(v) << (8 * c);
  }
  const float da = static_cast<float>(dst >> 24) * kInv255;
  const float alpha = std::clamp((da * (1.0f - a) + a) * 255.0f, 0.0f, 255.0f);
  out |= static_cast<std::uint32_t>(alpha) << 24;
  return out;
}

// Checks the areas, then hands each row of the source area and the matching
// row of the destination, rect.w pixels each, to the row function.
template <class Row>
bool ForEachRow(const RgbaImage& source, const GenericRect<std::int32_t>& rect,
                RgbaImage& destination, std::int32_t dstX, std::int32_t dstY, Row row) {
  if (!CheckRect(source, rect, destination, dstX, dstY)) return false;
  for (std::int32_t i = 0; i < rect.h; ++i) {
    // The row offset is multiplied as std::size_t, since width times height may exceed 32 bits.
    const std::uint32_t* from =
        source.data.data() + static_cast<std::size_t>(rect.y + i) * source.width + rect.x;
    std::uint32_t* to =
        destination.data.data() + static_cast<std::size_t>(dstY + i) * destination.width + dstX;
    row(from, to);
  }
  return true;
}

}  // namespace

bool CopyImageRect(const RgbaImage& source, const GenericRect<std::int32_t>& rect,
                   RgbaImage& destination, std::int32_t dstX, std::int32_t dstY) {
  return ForEachRow(source, rect, destination, dstX, dstY,
                    [&rect](const std::uint32_t* from, std::uint32_t* to) {
                      // memcpy needs ranges that do not overlap, so a copy within one image must
                      // keep the two areas apart.
                      std::memcpy(to, from, static_cast<std::size_t>(rect.w) * sizeof(*to));
                    });
}

bool BlendImageRect(const RgbaImage& source, const GenericRect<std::int32_t>& rect,
                    RgbaImage& destination, std::int32_t dstX, std::int32_t dstY) {
  return ForEachRow(source, rect, destination, dstX, dstY,
                    [&rect](const std::uint32_t* from, std::uint32_t* to) {
                      for (std::int32_t j = 0; j < rect.w; ++j) to[j] = Over(to[j], from[j]);
                    });
}

}  // namespace vantorq
