/*
 * Turns an item's files into the resource its list stores, through a load and a build step per
 * kind. Images, binary data and particle stores do their file work in the load step and hand the
 * result on. Skeletal animations and atlases only check there that their files can be read, while
 * textures and fonts leave everything to the build step. Textures, atlases and skeletal animations
 * draw on other lists, so what they need must be stored before their build runs.
 */
#include "resources/core/resourcekinds.h"

#include <glad/gl.h>

#include <cstring>

#include "common/filesystem/file.h"
#include "common/platform/runtimeerror.h"
#include "graphics/opengl/sgl.h"
#include "resources/core/resourcelist.h"

namespace vantorq {

void FlipAndPremultiply(GenericImage<unsigned char>& image) {
  const std::size_t row = static_cast<std::size_t>(image.width) * 4;
  const std::int32_t height = image.height;
  // With fewer bytes than the dimensions ask for, the flip is skipped, as it would reach past the
  // data; the colours are still scaled below.
  if (row != 0 && image.data.size() >= row * static_cast<std::size_t>(height)) {
    std::vector<unsigned char> temporary(row);
    // Height 5 swaps rows 0 and 4, then 1 and 3, and stops at k = 2. The two rows are always
    // different, so the copies never overlap.
    for (std::int32_t k = 0; k < height - 1 - k; ++k) {
      unsigned char* upper = image.data.data() + row * static_cast<std::size_t>(k);
      unsigned char* lower = image.data.data() + row * static_cast<std::size_t>(height - 1 - k);
      std::memcpy(temporary.data(), upper, row);
      std::memcpy(upper, lower, row);
      std::memcpy(lower, temporary.data(), row);
    }
  }
  // Written as i + 3 < size so that empty data does not underflow and a tail of fewer than four
  // bytes is left alone.
  for (std::size_t i = 0; i + 3 < image.data.size(); i += 4) {
    // Alpha 128 gives about 0.502, so a channel of 200 becomes 100; alpha 255 gives exactly 1 and
    // changes nothing. A second call on the same image would scale the colours again.
    const double factor = image.data[i + 3] / 255.0;
    for (std::size_t c = 0; c < 3; ++c) {
      image.data[i + c] = static_cast<unsigned char>(image.data[i + c] * factor);
    }
  }
}

GenericImage<unsigned char> LoadFlippedImage(const std::filesystem::path& path) {
  GenericImage<unsigned char> image = LoadImage(path, sgl::GetMaxTextureSize());
  FlipAndPremultiply(image);
  return image;
}

BinaryData ReadBinaryData(const PathList& paths) {
  BinaryData binary;
  file::detail::Read(paths.Get(0), std::ios::in | std::ios::binary, binary.data);
  binary.path = paths.Get(0).string();
  return binary;
}

void Builder<glow::Texture>::build(std::unique_ptr<glow::Texture>& holder, ResourceLists& lists,
                                   LoadItem<glow::Texture> item) {
  // Tested first so that the error names the texture too, instead of the list's general invalid id
  // error. It happens when the image failed to load, since the texture is queued even then.
  if (!lists.images.Contains(item.id)) {
    VANTORQ_THROW("cant create texture, missing image [imageId: '" << item.id << "', textureId: '"
                                                                   << item.id << "']");
  }
  // Refers to the pixels in the image list without copying them; the image stays stored there
  // after the upload.
  const GenericImage<unsigned char>& image = lists.images.GetId(item.id);
  auto texture = std::make_unique<glow::Texture>();
  sgl::SetTextureImage(*texture, {image.width, image.height}, image.data.data(), GL_RGBA8);
  // Set last, so a throw leaves the holder as it was.
  holder = std::move(texture);
}

void BuildSpineAnimationLoadData(std::unique_ptr<SpineAnimationLoadData>& holder,
                                 ResourceLists& lists,
                                 const LoadItem<SpineAnimationLoadData>& item) {
  const std::string skeletonPath = item.paths.Get(0).string();
  const std::string atlasPath = item.paths.Get(1).string();
  const spine::AtlasHooks hooks = rendering::MakeSpineAtlasHooks();
  auto data = std::make_unique<SpineAnimationLoadData>();
  // The page hook finds the texture list behind the renderer object.
  const rendering::TextureLookup* textures = &lists.textures;
  // The order is fixed: the skeleton is read against the atlas, and the mixes are made from the
  // skeleton data. An atlas error passes out as it is, while a skeleton error gets the prefix
  // below.
  data->atlas = spine::Atlas::Load(atlasPath, hooks, textures);
  try {
    data->skeletonData = spine::SkeletonData::Load(skeletonPath, *data->atlas, hooks.readFile);
  } catch (const std::exception& e) {
    VANTORQ_THROW("error parsing spine data: " << e.what());
  }
  data->stateData = std::make_unique<spine::AnimationStateData>(*data->skeletonData);
  holder = std::move(data);
}

// ---------------------------------------------------------------- image

auto ResourceKind<GenericImage<unsigned char>>::Load(
    const LoadItem<GenericImage<unsigned char>>& item) -> Loaded {
  return std::make_unique<GenericImage<unsigned char>>(LoadFlippedImage(item.paths.Get(0)));
}

std::unique_ptr<GenericImage<unsigned char>> ResourceKind<GenericImage<unsigned char>>::Build(
    Loaded loaded, ResourceLists&, const LoadItem<GenericImage<unsigned char>>&) {
  // The decoded image is itself the stored resource, so only ownership passes on.
  return loaded;
}

// ---------------------------------------------------------------- texture

auto ResourceKind<glow::Texture>::Load(const LoadItem<glow::Texture>&) -> Loaded { return {}; }

std::unique_ptr<glow::Texture> ResourceKind<glow::Texture>::Build(
    Loaded, ResourceLists& lists, const LoadItem<glow::Texture>& item) {
  std::unique_ptr<glow::Texture> texture;
  // The load step had nothing to do: the pixels come from the image list, which is looked up on
  // the main thread.
  Builder<glow::Texture>::build(texture, lists, item);
  return texture;
}

// ---------------------------------------------------------------- skeletal animation

auto ResourceKind<SpineAnimationLoadData>::Load(const LoadItem<SpineAnimationLoadData>& item)
    -> Loaded {
  // Only an early check that both files can be read; the build reads them again.
  std::string text;
  file::detail::Read(item.paths.Get(0), std::ios::in | std::ios::binary, text);
  // An item with a single path fails here, as Get(1) throws out of range, and the loader thread
  // reports it as a load failure.
  file::detail::Read(item.paths.Get(1), std::ios::in | std::ios::binary, text);
  return {};
}

std::unique_ptr<SpineAnimationLoadData> ResourceKind<SpineAnimationLoadData>::Build(
    Loaded, ResourceLists& lists, const LoadItem<SpineAnimationLoadData>& item) {
  std::unique_ptr<SpineAnimationLoadData> data;
  BuildSpineAnimationLoadData(data, lists, item);
  return data;
}

// ---------------------------------------------------------------- binary data

auto ResourceKind<BinaryData>::Load(const LoadItem<BinaryData>& item) -> Loaded {
  return std::make_unique<BinaryData>(ReadBinaryData(item.paths));
}

std::unique_ptr<BinaryData> ResourceKind<BinaryData>::Build(Loaded loaded, ResourceLists&,
                                                            const LoadItem<BinaryData>&) {
  return loaded;
}

// ---------------------------------------------------------------- font

auto ResourceKind<FreetypeFont>::Load(const LoadItem<FreetypeFont>&) -> Loaded { return {}; }

std::unique_ptr<FreetypeFont> ResourceKind<FreetypeFont>::Build(
    Loaded, ResourceLists&, const LoadItem<FreetypeFont>& item) {
  // The font is made from its file here on the main thread; an exception from its constructor
  // becomes a build failure.
  return std::make_unique<FreetypeFont>(item.paths.Get(0));
}

// ---------------------------------------------------------------- texture atlas

auto ResourceKind<TextureAtlas>::Load(const LoadItem<TextureAtlas>& item) -> Loaded {
  std::string text;
  // The text is dropped; reading it only makes an unreadable file fail before the build, which
  // gets the path again.
  file::detail::Read(item.paths.Get(0), std::ios::in | std::ios::binary, text);
  return {};
}

std::unique_ptr<TextureAtlas> ResourceKind<TextureAtlas>::Build(
    Loaded, ResourceLists& lists, const LoadItem<TextureAtlas>& item) {
  // The atlas takes its textures from the texture list. That list is declared before the atlas
  // list and so outlives it.
  return std::make_unique<TextureAtlas>(lists.textures, item.paths.Get(0));
}

// ---------------------------------------------------------------- particle store

auto ResourceKind<MagicParticlesStore>::Load(const LoadItem<MagicParticlesStore>& item) -> Loaded {
  return std::make_unique<MagicParticlesStore>(item.paths.Get(0));
}

std::unique_ptr<MagicParticlesStore> ResourceKind<MagicParticlesStore>::Build(
    Loaded loaded, ResourceLists&, const LoadItem<MagicParticlesStore>&) {
  // Never null here: the load step either made the store or threw, and an item whose load threw is
  // not built. The atlas is rebuilt before the store can be found in the list.
  loaded->RebuildAtlas(false);
  return loaded;
}

}  // namespace vantorq
