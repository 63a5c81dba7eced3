#include "util/image/imageiofunctions.h"

#include <stb_image.h>

#include <cstring>
#include <memory>

#include "common/platform/runtimeerror.h"

namespace vantorq {

GenericImage<unsigned char> LoadImage(const std::filesystem::path& path) {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load(path.string().c_str(), &width, &height, &channels, 4), stbi_image_free);
  if (!pixels) {
    const char* reason = stbi_failure_reason();
    VANTORQ_THROW("can't load image [path: '" << path.string() << "', reason: '"
                                              << (reason ? reason : "") << "]");
  }
  GenericImage<unsigned char> image;
  image.width = width;
  image.height = height;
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
    for (int c = 0; c < 3; ++c) p[c] = static_cast<unsigned char>(p[c] * alpha / 255u);
  }
}

}  // namespace vantorq
