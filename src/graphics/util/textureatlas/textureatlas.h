#pragma once
// Texture atlases: a JSON document names the frames of one packed image and
// the image file; each frame becomes ready-made texture coordinates.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <rapidjson/fwd.h>
#include <glm/vec2.hpp>

#include "graphics/util/texturelookup.h"

namespace vantorq::rendering {

// Corner order of every quad: lower left, upper left, upper right, lower right.
struct TextureAtlasFrame {
  glm::ivec2 size{0, 0};  // as the file gives "w" and "h", also for rotated frames
  glm::vec2 uvs[4]{};     // half a texel inside the frame
  glm::ivec2 paddedSize{0, 0};
  glm::vec2 paddedUvs[4]{};     // half a texel outside the frame
  glm::vec2 pivot{0.0f, 0.0f};  // the file's pivot with y turned upward
};

struct TextureAtlasPage {
  std::map<std::string, TextureAtlasFrame> frames;
  const glow::Texture* texture = nullptr;  // owned by the texture list
};

class TextureAtlas {
 public:
  // Reads the document, then fetches the image's texture under the atlas
  // folder joined with "meta"."image". Throws RuntimeError naming the file for
  // an unreadable or malformed document, and the lookup's error for a missing
  // texture.
  TextureAtlas(const TextureLookup& textures, const std::filesystem::path& path);
  // The same from a document already in memory; `path` names the file.
  TextureAtlas(const TextureLookup& textures, const std::filesystem::path& path,
               const std::string& document);

  TextureAtlas(const TextureAtlas&) = delete;
  TextureAtlas& operator=(const TextureAtlas&) = delete;
  TextureAtlas(TextureAtlas&&) = default;
  TextureAtlas& operator=(TextureAtlas&&) = default;

  static TextureAtlasPage ReadFrames(const rapidjson::Value& frames, glm::ivec2 imageSize,
                                     const TextureLookup& textures, const std::string& imageId);
  // A copy of the frame, or the all-zero record for an unknown name.
  static TextureAtlasFrame GetFrame(const TextureAtlasPage& page, const std::string& name);

  std::vector<TextureAtlasPage> pages;
  std::map<std::string, TextureAtlasPage*> frameIndex;  // into pages

 private:
  void Build_(const TextureLookup& textures, const std::filesystem::path& path,
              const std::string& document);
};

// The checking part of the reader, without a texture list: the frames of a
// document and its image id. Throws RuntimeError naming `source`.
struct TextureAtlasDocument {
  std::string imageId;
  glm::ivec2 size{0, 0};
  TextureAtlasPage page;  // without its texture
};
TextureAtlasDocument ReadTextureAtlasDocument(const std::string& document,
                                              const std::filesystem::path& source,
                                              rapidjson::Document& json);

}  // namespace vantorq::rendering
