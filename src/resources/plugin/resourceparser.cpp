/*
 * Finds the image files that a texture atlas or a skeletal animation depends on and adds them as
 * texture items to the request being built. Each Parse specialisation reads its atlas file and
 * hands the text to a parser. The JSON parser returns an id already joined with the atlas folder,
 * while the page parser returns bare names that its caller joins. Neither parser opens files or
 * keeps state, and errors pass through to whoever builds the request.
 */
#include "resources/plugin/resourceparser.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "common/filesystem/file.h"
#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "graphics/util/texturelookup.h"
#include "resources/core/loadrequest.h"
#include "util/json/json.h"

namespace vantorq {

namespace {

bool EndsWith(const std::string& text, const char* suffix) {
  // The size test must come first: with a text shorter than the suffix the unsigned subtraction
  // would wrap around.
  const std::size_t length = std::char_traits<char>::length(suffix);
  return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

// The id doubles as the only path of the texture, so it must already include the folder.
void AddSheetTexture(LoadRequest& request, const std::string& id) {
  request.AddTextureItem(LoadItem<glow::Texture>(id, PathList(std::filesystem::path(id))));
}

}  // namespace

std::string ParseTextureAtlasSheet(const std::string& document,
                                   const std::filesystem::path& atlasPath) {
  rapidjson::Document json;
  try {
    // The local document hides the namespace of the same name, but a name before :: is looked up
    // only among namespaces and types, so this still reaches json::Parse.
    json::Parse(document.data(), document.size(), json);
  } catch (const RuntimeError& e) {
    // Thrown anew to add the atlas file to the parser's reason.
    VANTORQ_THROW("invalid texture atlas [file: '" << atlasPath.string() << "', reason: '"
                                                   << e.GetMessage() << "']");
  }
  // Stays null when the root or "meta" is not an object or "image" is missing, so one test below
  // covers every malformed shape.
  const rapidjson::Value* image = nullptr;
  const rapidjson::Value& root = json;
  if (root.IsObject()) {
    const auto meta = root.FindMember("meta");
    if (meta != root.MemberEnd() && meta->value.IsObject()) {
      const auto member = meta->value.FindMember("image");
      if (member != meta->value.MemberEnd()) image = &member->value;
    }
  }
  if (!image || !image->IsString() || image->GetStringLength() == 0) {
    VANTORQ_THROW("invalid texture atlas, 'meta.image' must name the atlas image [file: '"
                  << atlasPath.string() << "']");
  }
  // Copies the name out before the document that owns it is destroyed.
  return rendering::JoinResourcePath(atlasPath.parent_path(),
                                     std::string(image->GetString(), image->GetStringLength()));
}

std::vector<std::string> ParseSpineAtlasPages(const std::string& text) {
  std::vector<std::string> pages;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", begin);
    // The last line may lack a line break; begin then becomes size + 1 and ends the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(begin, end - begin);
    // Steps over one character only, so CR LF yields an extra empty line, which the length test
    // below drops.
    begin = end + 1;
    // Our skeleton runtime's atlas names a page as "page <file> <width> <height>".
    if (line.size() > 5 && line.compare(0, 4, "page") == 0 && (line[4] == ' ' || line[4] == '\t')) {
      std::istringstream words(line);
      std::string keyword;
      // "page hero.png 512 256" leaves "hero.png" in line; the stream holds its own copy of the
      // text, so overwriting line is fine.
      words >> keyword >> line;
    }
    // The length test also guards front() against an empty line; the cast is needed because
    // std::isspace is undefined for negative char values.
    if (line.size() < 4 || std::isspace(static_cast<unsigned char>(line.front()))) continue;
    if (!EndsWith(line, ".png") && !EndsWith(line, ".jpg") && !EndsWith(line, ".jpeg")) continue;
    if (std::find(pages.begin(), pages.end(), line) == pages.end()) pages.push_back(line);
  }
  return pages;
}

template <>
void ResourceParser::Parse<TextureAtlas>(LoadItem<TextureAtlas> item, LoadRequest& request) {
  const std::filesystem::path& path = item.paths.Get(0);
  AddSheetTexture(request, ParseTextureAtlasSheet(file::ReadString(path), path));
}

template <>
void ResourceParser::Parse<SpineAnimationLoadData>(LoadItem<SpineAnimationLoadData> item,
                                                   LoadRequest& request) {
  // The second path is the atlas text; the first path is not read here.
  const std::filesystem::path& atlasPath = item.paths.Get(1);
  const std::filesystem::path folder = atlasPath.parent_path();
  const std::vector<std::string> pages = ParseSpineAtlasPages(file::ReadString(atlasPath));
  // Not an error: the loop below then adds nothing and the item goes on without textures.
  if (pages.empty()) {
    VANTORQ_LOG_WARN(
        "parsing spine atlas returned zero image matches, no images will be loaded [path: '"
        << folder.string() << "']");
  }
  for (const auto& page : pages)
    AddSheetTexture(request, rendering::JoinResourcePath(folder, page));
}

}  // namespace vantorq
