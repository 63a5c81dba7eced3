#pragma once
// The seven kinds of resources and what their lists do with an item's files:
// the load step runs on the kind's loader thread (files, decoding; no GL, no
// other list), the build step on the main thread (GL uploads, lookups in
// other lists) and makes the resource the list stores.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "graphics/opengl/glow.h"
#include "graphics/systems/freetypefont/freetypefont.h"
#include "graphics/systems/particle/magicparticlesstore.h"
#include "graphics/systems/spine/spineanimation.h"
#include "graphics/util/textureatlas/textureatlas.h"
#include "resources/core/loaditem.h"
#include "util/image/imageiofunctions.h"

namespace vantorq {

using FreetypeFont = rendering::FreetypeFont;
using TextureAtlas = rendering::TextureAtlas;
using MagicParticlesStore = rendering::MagicParticlesStore;
using SpineAnimationLoadData = rendering::SpineAnimationLoadData;

// The raw bytes of a file.
struct BinaryData {
  std::vector<std::uint8_t> data;
  std::string path;  // the item's first path
};

// Image load step: decodes the first path to RGBA, then turns it into what the
// texture upload wants (FlipAndPremultiply). Throws the decoder's error.
GenericImage<unsigned char> LoadFlippedImage(const std::filesystem::path& path);
// Bottom row first (an odd height keeps its middle row) and every colour
// channel times alpha / 255.0 in double precision, truncated toward zero.
void FlipAndPremultiply(GenericImage<unsigned char>& image);

// Reads the first path whole; "unable to open file for reading '<path>'" or
// "failed reading from '<path>'".
BinaryData ReadBinaryData(const PathList& paths);

template <typename T>
struct Builder;

// A GL texture from the image stored under the item's id. Throws "cant create
// texture, missing image [imageId: '<id>', textureId: '<id>']" without one.
template <>
struct Builder<glow::Texture> {
  static void build(std::unique_ptr<glow::Texture>& holder, ResourceLists& lists,
                    LoadItem<glow::Texture> item);
};

// Atlas from path [1] (page textures from the texture list), skeleton from
// path [0], then the mixes. A skeleton the reader refuses throws "error
// parsing spine data: " + the reader's error.
void BuildSpineAnimationLoadData(std::unique_ptr<SpineAnimationLoadData>& holder,
                                 ResourceLists& lists,
                                 const LoadItem<SpineAnimationLoadData>& item);

// Per kind: the loader thread's name, the data its load step hands to the
// build step, and the two steps.
template <typename T>
struct ResourceKind;

#define VANTORQ_RESOURCE_KIND(Type, LoadedType, threadName)                 \
  template <>                                                               \
  struct ResourceKind<Type> {                                               \
    static constexpr const char* kThreadName = threadName;                  \
    using Loaded = LoadedType;                                              \
    static Loaded Load(const LoadItem<Type>& item);                         \
    static std::unique_ptr<Type> Build(Loaded loaded, ResourceLists& lists, \
                                       const LoadItem<Type>& item);         \
  }

VANTORQ_RESOURCE_KIND(GenericImage<unsigned char>, std::unique_ptr<GenericImage<unsigned char>>,
                      "L2<GenericImage<unsigned char>>");
// The general rule (text after the last colon of the full type name) gives the
// texture's name its second closing bracket.
VANTORQ_RESOURCE_KIND(glow::Texture, std::monostate, "L2<AdditionalTextureData>>");
VANTORQ_RESOURCE_KIND(SpineAnimationLoadData, std::monostate, "L2<SpineAnimationLoadData>");
VANTORQ_RESOURCE_KIND(BinaryData, std::unique_ptr<BinaryData>, "L2<BinaryData>");
VANTORQ_RESOURCE_KIND(FreetypeFont, std::monostate, "L2<FreetypeFont>");
VANTORQ_RESOURCE_KIND(TextureAtlas, std::monostate, "L2<TextureAtlas>");
VANTORQ_RESOURCE_KIND(MagicParticlesStore, std::unique_ptr<MagicParticlesStore>,
                      "L2<MagicParticlesStore>");

#undef VANTORQ_RESOURCE_KIND

}  // namespace vantorq
