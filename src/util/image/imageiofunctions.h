#pragma once
// Decoding image files into RGBA pixels.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace vantorq {

// Rows from the top of the picture down, each left to right. With bytes, four
// per pixel (red, green, blue, alpha); with 32-bit words, one per pixel, red in
// the lowest byte.
template <class T>
struct GenericImage {
  std::vector<T> data;
  std::int32_t width = 0;
  std::int32_t height = 0;

  // RGBA bytes only: each colour byte times alpha / 255, truncated.
  void PremultiplyAlpha();
};

template <>
void GenericImage<unsigned char>::PremultiplyAlpha();

// The largest side common drivers offer a texture.
inline constexpr std::uint32_t kDefaultMaxImageSide = 16384;

// Always four channels. Only a regular file is read; a picture wider or
// higher than maxSide is refused from its header, before it is decoded.
// Throws RuntimeError "can't load image [path: '<path>', reason: '<reason>']"
// with the decoder's reason, the size refused, or the file reader's error.
GenericImage<unsigned char> LoadImage(const std::filesystem::path& path,
                                      std::uint32_t maxSide = kDefaultMaxImageSide);

}  // namespace vantorq
