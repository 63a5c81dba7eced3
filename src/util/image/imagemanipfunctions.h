#pragma once
// Rectangle copies between RGBA images of 32-bit pixels (red in the lowest byte).

#include <cstdint>

#include "util/image/imageiofunctions.h"

namespace vantorq {

using RgbaImage = GenericImage<std::uint32_t>;

template <class T>
struct GenericRect {
  T x = 0;
  T y = 0;
  T w = 0;
  T h = 0;
  bool operator==(const GenericRect&) const = default;
};

// Both check the rectangle before writing anything: a non-empty source
// rectangle, a destination position that is not negative, a rectangle inside
// the source image and an area that ends short of the destination's right and
// bottom edges. A failed check is reported as an internal assertion and
// nothing is written. They return whether the pixels were written.
bool CopyImageRect(const RgbaImage& source, const GenericRect<std::int32_t>& rect,
                   RgbaImage& destination, std::int32_t dstX, std::int32_t dstY);
// Premultiplied source over destination.
bool BlendImageRect(const RgbaImage& source, const GenericRect<std::int32_t>& rect,
                    RgbaImage& destination, std::int32_t dstX, std::int32_t dstY);

}  // namespace vantorq
