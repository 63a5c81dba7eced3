/*
 * Turns a JSON atlas document into texture coordinates for its frames and ties them to the image's
 * texture. The constructors go through Build_, which has ReadTextureAtlasDocument check the whole
 * document without a texture, then looks the texture up and indexes the frames by name. ReadFrames
 * serves a frames object that is already parsed; both paths share ReadFramesChecked, so the
 * coordinates come out alike. A missing number reads as 0, while a value of the wrong type in a
 * number's place throws, naming the file and the spot in it.
 */
#include "graphics/util/textureatlas/textureatlas.h"

#include <cmath>
#include <limits>

#include <rapidjson/document.h>

#include "common/filesystem/file.h"
#include "common/platform/runtimeerror.h"
#include "util/json/json.h"

namespace vantorq::rendering {
namespace {

// Integer members may also be written as reals with no fraction ("x": 10.0).
std::int32_t ReadInt(const rapidjson::Value& object, const char* key,
                     const std::filesystem::path& source, const std::string& where) {
  const auto member = object.FindMember(key);
  if (member == object.MemberEnd()) return 0;
  const rapidjson::Value& value = member->value;
  if (value.IsInt()) return value.GetInt();
  if (value.IsNumber()) {
    const double d = value.GetDouble();
    // The range is tested before the cast, because converting a double outside it is undefined.
    // 10.0 gives 10, while 10.5 and 3000000000 reach the throw.
    if (std::trunc(d) == d && d >= std::numeric_limits<std::int32_t>::min() &&
        d <= std::numeric_limits<std::int32_t>::max()) {
      return static_cast<std::int32_t>(d);
    }
  }
  VANTORQ_THROW("invalid texture atlas, '" << key << "' must be an integer [file: '"
                                           << source.string() << "', at: '" << where << "']");
}

double ReadNumber(const rapidjson::Value& object, const char* key,
                  const std::filesystem::path& source, const std::string& where) {
  const auto member = object.FindMember(key);
  if (member == object.MemberEnd()) return 0.0;
  if (!member->value.IsNumber()) {
    VANTORQ_THROW("invalid texture atlas, '" << key << "' must be a number [file: '"
                                             << source.string() << "', at: '" << where << "']");
  }
  return member->value.GetDouble();
}

// The named member as an object, or null when it is absent.
const rapidjson::Value* ReadObject(const rapidjson::Value& object, const char* key,
                                   const std::filesystem::path& source, const std::string& where) {
  const auto member = object.FindMember(key);
  if (member == object.MemberEnd()) return nullptr;
  if (!member->value.IsObject()) {
    VANTORQ_THROW("invalid texture atlas, '" << key << "' must be an object [file: '"
                                             << source.string() << "', at: '" << where << "']");
  }
  return &member->value;
}

// A rotated frame lies in the image turned clockwise by a quarter, so each corner takes the
// coordinate of the next one: the drawn lower left reads the image's upper left, the drawn upper
// left its upper right.
void SetCorners(glm::vec2 (&corners)[4], float left, float low, float right, float high,
                bool rotated) {
  corners[0] = {left, low};
  corners[1] = {left, high};
  corners[2] = {right, high};
  corners[3] = {right, low};
  if (rotated) {
    const glm::vec2 first = corners[0];
    corners[0] = corners[1];
    corners[1] = corners[2];
    corners[2] = corners[3];
    corners[3] = first;
  }
}

TextureAtlasPage ReadFramesChecked(const rapidjson::Value& frames, glm::ivec2 imageSize,
                                   const std::filesystem::path& source) {
  TextureAtlasPage page;
  const float W = static_cast<float>(imageSize.x);
  const float H = static_cast<float>(imageSize.y);
  for (auto it = frames.MemberBegin(); it != frames.MemberEnd(); ++it) {
    const std::string name(it->name.GetString(), it->name.GetStringLength());
    const std::string where = "frames." + name;
    if (!it->value.IsObject()) {
      VANTORQ_THROW("invalid texture atlas, a frame must be an object [file: '"
                    << source.string() << "', at: '" << where << "']");
    }
    const rapidjson::Value& entry = it->value;
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    if (const rapidjson::Value* frame = ReadObject(entry, "frame", source, where)) {
      x = ReadInt(*frame, "x", source, where + ".frame");
      y = ReadInt(*frame, "y", source, where + ".frame");
      w = ReadInt(*frame, "w", source, where + ".frame");
      h = ReadInt(*frame, "h", source, where + ".frame");
    }
    // A missing or non-boolean flag counts as not rotated instead of throwing.
    const auto rotatedMember = entry.FindMember("rotated");
    const bool rotated = rotatedMember != entry.MemberEnd() && rotatedMember->value.IsBool() &&
                         rotatedMember->value.GetBool();
    double px = 0.0, py = 0.0;
    if (const rapidjson::Value* pivot = ReadObject(entry, "pivot", source, where)) {
      px = ReadNumber(*pivot, "x", source, where + ".pivot");
      py = ReadNumber(*pivot, "y", source, where + ".pivot");
    }

    // w and h describe the upright frame, so a rotated one of 10 by 20 covers 20 texels across and
    // 10 down.
    const float texW = static_cast<float>(rotated ? h : w);
    const float texH = static_cast<float>(rotated ? w : h);
    const float fx = static_cast<float>(x);
    // y counts down from the image's top, texture rows up from its bottom: H = 100, y = 10 and
    // texH = 20 put the lower edge at 70.
    const float bottom = H - texH - static_cast<float>(y);

    TextureAtlasFrame record;
    // The ends are the centres of the frame's outermost texels, so linear filtering at the edge
    // does not mix in the neighbours. W = 100, x = 10 and w = 20 give 0.105 to 0.295.
    const float left = (fx + 0.5f) / W;
    const float low = (bottom + 0.5f) / H;
    SetCorners(record.uvs, left, low, left + (texW - 1.0f) / W, low + (texH - 1.0f) / H, rotated);
    // The centres of the texels just outside the frame, 0.095 to 0.305 in the same case.
    const float outerLeft = (fx - 0.5f) / W;
    const float outerLow = (bottom - 0.5f) / H;
    SetCorners(record.paddedUvs, outerLeft, outerLow, outerLeft + (texW + 1.0f) / W,
               outerLow + (texH + 1.0f) / H, rotated);
    record.size = {w, h};
    record.paddedSize = {w + 2, h + 2};
    // A frame without a pivot gets (0, 1), its upper left corner.
    record.pivot = {static_cast<float>(px), 1.0f - static_cast<float>(py)};
    // A name that occurs twice keeps its last frame.
    page.frames[name] = record;
  }
  return page;
}

}  // namespace

// The result copies what it needs out of json and stays usable after json is gone. source is not
// opened here; it supplies the folder for the image id and the name in errors.
TextureAtlasDocument ReadTextureAtlasDocument(const std::string& document,
                                              const std::filesystem::path& source,
                                              rapidjson::Document& json) {
  json::Parse(document.data(), document.size(), json);
  if (!json.IsObject()) {
    VANTORQ_THROW("invalid texture atlas, the document must be an object [file: '"
                  << source.string() << "']");
  }
  const rapidjson::Value* meta = ReadObject(json, "meta", source, "meta");
  // Without meta the end iterator of json is a mere placeholder; the test below checks meta first
  // and so does not touch it.
  const auto image = meta ? meta->FindMember("image") : json.MemberEnd();
  if (!meta || image == meta->MemberEnd() || !image->value.IsString() ||
      image->value.GetStringLength() == 0) {
    VANTORQ_THROW("invalid texture atlas, 'meta.image' must name the atlas image [file: '"
                  << source.string() << "']");
  }
  TextureAtlasDocument result;
  result.imageId = JoinResourcePath(
      source.parent_path(), std::string(image->value.GetString(), image->value.GetStringLength()));
  // A missing size stays 0 by 0 and is refused below.
  if (const rapidjson::Value* size = ReadObject(*meta, "size", source, "meta")) {
    result.size = {ReadInt(*size, "w", source, "meta.size"),
                   ReadInt(*size, "h", source, "meta.size")};
  }
  // Every texture coordinate is divided by the size.
  if (result.size.x <= 0 || result.size.y <= 0) {
    VANTORQ_THROW(
        "invalid texture atlas, 'meta.size' must give a width and height above 0 "
        "[file: '"
        << source.string() << "']");
  }
  // A document without frames is accepted and gives an empty page.
  if (const rapidjson::Value* frames = ReadObject(json, "frames", source, "frames")) {
    result.page = ReadFramesChecked(*frames, result.size, source);
  }
  return result;
}

TextureAtlas::TextureAtlas(const TextureLookup& textures, const std::filesystem::path& path) {
  Build_(textures, path, file::ReadString(path));
}

TextureAtlas::TextureAtlas(const TextureLookup& textures, const std::filesystem::path& path,
                           const std::string& document) {
  Build_(textures, path, document);
}

void TextureAtlas::Build_(const TextureLookup& textures, const std::filesystem::path& path,
                          const std::string& document) {
  rapidjson::Document json;
  TextureAtlasDocument read = ReadTextureAtlasDocument(document, path, json);
  // The texture is fetched only after every frame was read.
  read.page.texture = textures.GetTexture(read.imageId);
  // The page must be in its final place before the index takes its address. Moving the atlas keeps
  // the vector's buffer and so these pointers, but growing pages later can leave them dangling.
  pages.push_back(std::move(read.page));
  for (const auto& [name, frame] : pages.front().frames) frameIndex[name] = &pages.front();
}

// imageId also serves as the file name in errors. imageSize must be above 0 on both axes, as the
// coordinates are divided by it.
TextureAtlasPage TextureAtlas::ReadFrames(const rapidjson::Value& frames, glm::ivec2 imageSize,
                                          const TextureLookup& textures,
                                          const std::string& imageId) {
  TextureAtlasPage page = ReadFramesChecked(frames, imageSize, imageId);
  page.texture = textures.GetTexture(imageId);
  return page;
}

TextureAtlasFrame TextureAtlas::GetFrame(const TextureAtlasPage& page, const std::string& name) {
  const auto it = page.frames.find(name);
  return it == page.frames.end() ? TextureAtlasFrame{} : it->second;
}

}  // namespace vantorq::rendering
