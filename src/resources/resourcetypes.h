#pragma once
// The seven kinds of resources the resource lists hold. The loaders do the
// part of the work that can run away from the main thread: reading and
// checking the files. What needs the OpenGL context happens on first use.

#include <cstdint>
#include <string>
#include <vector>

#include "resources/pathlist.h"
#include "util/image/imageiofunctions.h"

namespace vantorq {

// The bytes of a file, unread by the engine.
struct BinaryData {
  std::vector<char> bytes;
};

// A texture file waiting to be uploaded.
struct TextureFileData {
  std::vector<char> fileBytes;
};

struct SpineAnimationLoadData {
  std::vector<char> skeletonBytes;
};

struct MagicParticlesStore {
  std::vector<char> fileBytes;
};

// A TrueType or OpenType font file.
struct FreetypeFont {
  std::vector<char> fontBytes;
};

// A texture atlas: pages (images) with named regions, in the text format of
// the atlas packer ("page.png", page settings, then each region's name with
// indented "xy" and "size" lines).
struct TextureAtlas {
  struct Region {
    std::string name;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
  };
  struct Page {
    std::string image;
    std::vector<Region> regions;
  };
  std::vector<Page> pages;

  const Region* FindRegion(const std::string& name) const;
};

// Loading of one resource from its path list, on a loader thread. Throws
// RuntimeError naming the file (and the line for text formats) on failure.
template <typename T>
struct ResourceTraits;

#define VANTORQ_RESOURCE_TRAITS(Type, threadName)    \
  template <>                                        \
  struct ResourceTraits<Type> {                      \
    static constexpr const char* kName = threadName; \
    static Type Load(const PathList& paths);         \
  }

VANTORQ_RESOURCE_TRAITS(GenericImage<unsigned char>, "GenericImage");
VANTORQ_RESOURCE_TRAITS(TextureFileData, "GLObjectContain");
VANTORQ_RESOURCE_TRAITS(SpineAnimationLoadData, "SpineAnimation");
VANTORQ_RESOURCE_TRAITS(BinaryData, "BinaryData");
VANTORQ_RESOURCE_TRAITS(FreetypeFont, "FreetypeFont");
VANTORQ_RESOURCE_TRAITS(TextureAtlas, "TextureAtlas");
VANTORQ_RESOURCE_TRAITS(MagicParticlesStore, "MagicParticles");

#undef VANTORQ_RESOURCE_TRAITS

// Parses atlas text; `source` names the file in error messages.
TextureAtlas ParseTextureAtlas(const std::string& text, const std::string& source);

}  // namespace vantorq
