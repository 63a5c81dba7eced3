#pragma once
// Decoding image files into RGBA pixels.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace vantorq {

// Rows from the top of the picture down, each left to right.
template <class T>
struct GenericImage {
  std::vector<T> data;  // width * height * 4 channels
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Always four channels. Throws RuntimeError
// "can't load image [path: '<path>', reason: '<decoder's reason>]".
GenericImage<unsigned char> LoadImage(const std::filesystem::path& path);

}  // namespace vantorq
