/*
 * Turns resource files into the in-memory types that the loader threads store. Each ResourceTraits
 * Load uses only the first path of its list. Most keep the raw bytes from ReadBytes; fonts are
 * also checked by their leading tag, images go to LoadImage, and atlases pass through
 * ParseTextureAtlas, which works line by line. Failures found here are thrown, and the loader
 * thread turns them into an unsuccessful event. No state is shared between calls, so several lists
 * can load at once.
 */
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/platform/runtimeerror.h"
#include "resources/resourcetypes.h"

namespace vantorq {

namespace {

std::vector<char> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) VANTORQ_THROW("unable to open resource file [path: '" << path.string() << "']");
  // The extra parentheses keep this from being read as a function declaration.
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) VANTORQ_THROW("unable to read resource file [path: '" << path.string() << "']");
  return bytes;
}

bool IsFontFile(const std::vector<char>& bytes) {
  // Also keeps the four-byte comparison below inside the buffer.
  if (bytes.size() < 12) return false;
  static const char* const kTags[] = {"\x00\x01\x00\x00", "true", "OTTO", "ttcf"};
  for (const char* tag : kTags) {
    // memcmp rather than a string comparison, because the first tag contains zero bytes.
    if (std::memcmp(bytes.data(), tag, 4) == 0) return true;
  }
  return false;
}

// "12, 34" into two integers.
bool ReadPair(const std::string& value, std::int32_t& a, std::int32_t& b) {
  std::istringstream in(value);
  // A global locale that groups digits with commas could swallow the comma as part of the first
  // number.
  in.imbue(std::locale::classic());
  char comma = 0;
  // For "12, 34" this reads 12, the comma and 34, skipping the blank; "12; 34" reads too but fails
  // the comma test. Text after the second number is ignored.
  return static_cast<bool>(in >> a >> comma >> b) && comma == ',';
}

std::string TrimText(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  const auto end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

}  // namespace

// With duplicate names the first one in page order wins. The pointer refers into this atlas and
// lasts only while its vectors stay unchanged.
const TextureAtlas::Region* TextureAtlas::FindRegion(const std::string& name) const {
  for (const auto& page : pages) {
    for (const auto& region : page.regions) {
      if (region.name == name) return &region;
    }
  }
  return nullptr;
}

// Two variables carry the state between lines: newPage and region. The lines "a.png", "filter:
// Linear", "hero", "  xy: 12, 34" open a page, are skipped as a page setting, add a region and set
// its x to 12 and y to 34. After a blank line the next bare name opens another page.
TextureAtlas ParseTextureAtlas(const std::string& text, const std::string& source) {
  TextureAtlas atlas;
  std::istringstream in(text);
  std::string raw;
  int lineNumber = 0;
  bool newPage = true;  // the next unindented line names a page
  TextureAtlas::Region* region = nullptr;
  // Always throws, so the checks below need no return; lineNumber is captured by reference and
  // gives the line being parsed.
  auto fail = [&](const std::string& reason) {
    VANTORQ_THROW("invalid texture atlas [file: '" << source << "', line: " << lineNumber
                                                   << ", reason: '" << reason << "']");
  };
  while (std::getline(in, raw)) {
    ++lineNumber;
    const std::string line = TrimText(raw);
    if (line.empty()) {
      newPage = true;
      region = nullptr;
      continue;
    }
    // Looks at the raw line, since trimming has removed the indentation; raw cannot be empty here.
    const bool indented = raw[0] == ' ' || raw[0] == '\t';
    const auto colon = line.find(':');
    if (!indented && colon == std::string::npos) {
      if (newPage) {
        atlas.pages.push_back({line, {}});
        newPage = false;
        region = nullptr;
      } else {
        atlas.pages.back().regions.push_back({line});
        // Taken again after every push_back, which may move the regions and invalidate the former
        // pointer.
        region = &atlas.pages.back().regions.back();
      }
      continue;
    }
    if (atlas.pages.empty()) fail("settings before the first page");
    // Only indented lines get here without a colon; unindented ones were taken as names above.
    if (colon == std::string::npos) fail("expected 'key: value'");
    if (!indented) continue;  // page settings: format, filter, repeat
    // Happens for an indented line right after a page name or a blank line.
    if (region == nullptr) fail("region setting outside a region");
    const std::string key = TrimText(line.substr(0, colon));
    const std::string value = TrimText(line.substr(colon + 1));
    // Other keys are ignored, a repeated key overwrites the earlier value, and a region without
    // "xy" or "size" keeps its zeros.
    if (key == "xy" && !ReadPair(value, region->x, region->y)) fail("bad 'xy' value");
    if (key == "size" && !ReadPair(value, region->width, region->height)) fail("bad 'size' value");
  }
  // Catches empty or blank text, which never enters the checks inside the loop.
  if (atlas.pages.empty()) fail("no page");
  return atlas;
}

GenericImage<unsigned char> ResourceTraits<GenericImage<unsigned char>>::Load(
    const PathList& paths) {
  return LoadImage(paths.Get(0));
}

TextureFileData ResourceTraits<TextureFileData>::Load(const PathList& paths) {
  return {ReadBytes(paths.Get(0))};
}

SpineAnimationLoadData ResourceTraits<SpineAnimationLoadData>::Load(const PathList& paths) {
  return {ReadBytes(paths.Get(0))};
}

BinaryData ResourceTraits<BinaryData>::Load(const PathList& paths) {
  return {ReadBytes(paths.Get(0))};
}

MagicParticlesStore ResourceTraits<MagicParticlesStore>::Load(const PathList& paths) {
  return {ReadBytes(paths.Get(0))};
}

FreetypeFont ResourceTraits<FreetypeFont>::Load(const PathList& paths) {
  FreetypeFont font{ReadBytes(paths.Get(0))};
  // Rejects a wrong file while its path is still known for the message.
  if (!IsFontFile(font.fontBytes)) {
    VANTORQ_THROW("not a TrueType or OpenType font [path: '" << paths.Get(0).string() << "']");
  }
  return font;
}

TextureAtlas ResourceTraits<TextureAtlas>::Load(const PathList& paths) {
  const std::vector<char> bytes = ReadBytes(paths.Get(0));
  // The bytes were read in binary mode, so CR characters may remain; TrimText strips them from
  // each line.
  return ParseTextureAtlas(std::string(bytes.begin(), bytes.end()), paths.Get(0).string());
}

}  // namespace vantorq
