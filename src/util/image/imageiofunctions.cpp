/*
 * Decodes an image file into four-byte RGBA pixels and can multiply the colours by alpha.
 * LoadImage() leaves alpha unmultiplied; PremultiplyAlpha() is a separate step for the caller.
 */
#include "util/image/imageiofunctions.h"

#include <stb_image.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "common/filesystem/file.h"
#include "common/platform/runtimeerror.h"

namespace vantorq {

GenericImage<unsigned char> LoadImage(const std::filesystem::path& path, std::uint32_t maxSide) {
  auto fail = [&path](const std::string& reason) {
    VANTORQ_THROW("can't load image [path: '" << path.string() << "', reason: '" << reason << "]");
  };
  // Through the file reader: only a regular file is read, and a named pipe in
  // its place cannot make the decoder wait.
  std::string bytes;
  try {
    bytes = file::ReadString(path);
  } catch (const RuntimeError& error) {
    // Wraps the reader's message so that it names the image path like the other failures here.
    fail(error.GetMessage());
  }
  // The decoder takes the length as an int, so a larger size would not survive the cast below.
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    fail("the file is larger than 2 GiB");
  }
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int width = 0;
  int height = 0;
  int channels = 0;
  // The header first: a picture no texture can hold is refused before its
  // pixels take gigabytes.
  if (stbi_info_from_memory(data, length, &width, &height, &channels) != 0 &&
      (static_cast<std::uint32_t>(width) > maxSide ||
       static_cast<std::uint32_t>(height) > maxSide)) {
    fail(std::to_string(width) + " x " + std::to_string(height) +
         " pixels is larger than the largest texture side " + std::to_string(maxSide));
  }
  // The 4 asks for RGBA whatever the file holds; channels still reports the file's own count. The
  // unique_ptr frees the pixels even if the resize below throws.
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(data, length, &width, &height, &channels, 4), stbi_image_free);
  if (!pixels) {
    const char* reason = stbi_failure_reason();
    fail(reason ? reason : "unknown");
  }
  GenericImage<unsigned char> image;
  image.width = width;
  image.height = height;
  // Widened before multiplying: 30000 x 30000 x 4 is 3.6 billion, too much for an int.
  image.data.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  std::memcpy(image.data.data(), pixels.get(), image.data.size());
  return image;
}

template <>
void GenericImage<unsigned char>::PremultiplyAlpha() {
  const std::size_t pixels = data.size() / 4;
  for (std::size_t i = 0; i < pixels; ++i) {
    unsigned char* p = &data[i * 4];
    const unsigned alpha = p[3];
    // Division rounds down: 200 at alpha 128 becomes 100. A second call would darken it again, to
    // 50.
    for (int c = 0; c < 3; ++c) p[c] = static_cast<unsigned char>(p[c] * alpha / 255u);
  }
}

}  // namespace vantorq
