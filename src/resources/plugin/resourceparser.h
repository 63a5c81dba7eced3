#pragma once
// The parse steps: the items a resource depends on, added to its request
// when the request is built (under the lists' mutex, main thread).

#include <filesystem>
#include <string>
#include <vector>

#include "resources/core/loaditem.h"
#include "resources/core/resourcekinds.h"

namespace vantorq {

class LoadRequest;

struct ResourceParser {
  // Only texture atlases (their sheet) and skeletal animations (one texture
  // per atlas page) have dependencies; file errors pass out.
  template <typename T>
  static void Parse(LoadItem<T> item, LoadRequest& request);
};

template <>
void ResourceParser::Parse<TextureAtlas>(LoadItem<TextureAtlas> item, LoadRequest& request);
template <>
void ResourceParser::Parse<SpineAnimationLoadData>(LoadItem<SpineAnimationLoadData> item,
                                                   LoadRequest& request);

// The sheet's texture id of an atlas JSON document: the atlas folder joined
// with "meta"."image". Throws RuntimeError naming `atlasPath` for text that
// is not JSON or lacks that string.
std::string ParseTextureAtlasSheet(const std::string& document,
                                   const std::filesystem::path& atlasPath);

// The page image names of a skeleton atlas text, in file order, each once: a
// line (split at CR and LF) that does not start with white space and ends
// in ".png", ".jpg" or ".jpeg"; for our runtime's "page <file> <width>
// <height>" lines the file word is tested.
std::vector<std::string> ParseSpineAtlasPages(const std::string& text);

}  // namespace vantorq
