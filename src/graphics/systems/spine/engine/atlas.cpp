// The atlas text reader and the page texture hooks.
#include <algorithm>
#include <charconv>
#include <sstream>

#include "common/filesystem/file.h"
#include "common/platform/runtimeerror.h"
#include "graphics/systems/spine/engine/skeletal.h"

namespace vantorq::spine {

namespace {

// Runs of spaces and tabs count as one separator, so a blank line gives an empty list and a name
// can't contain a space.
std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// Whole decimal numbers only, so that "12px" or "1e9" is reported, not cut.
bool ParseInt(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Both tests are needed: "12px" parses as 12 without an error but stops at the 'p', while a
  // number too large for int is consumed whole and only sets ec. A leading '-' is accepted, so
  // callers check the sign themselves.
  return ec == std::errc() && ptr == end;
}

constexpr int kMaxPageSide = 65536;

}  // namespace

std::string ReadWholeFile(const std::string& path) {
  try {
    // Only a regular file: a named pipe in its place would wait for ever.
    return file::ReadString(path);
  } catch (const RuntimeError&) {
    // Only RuntimeError gets the path added; other exceptions pass through unchanged.
    VANTORQ_THROW_NESTED("can't read file [path: '" << path << "']");
  }
}

// Parses in one pass, where each region belongs to the latest page line above it, and calls the
// texture hook only after the whole text has been accepted.
std::unique_ptr<Atlas> Atlas::Read(const std::string& text, const std::string& sourceName,
                                   const std::string& folder, AtlasHooks hooks,
                                   const void* rendererObject) {
  std::unique_ptr<Atlas> atlas(new Atlas());
  atlas->hooks_ = std::move(hooks);
  atlas->rendererObject_ = rendererObject;

  // The checks below rely on this not returning: the code after each one uses the values as
  // already valid.
  auto fail = [&](int line, const std::string& what) {
    VANTORQ_THROW("invalid atlas: " << what << " [file: '" << sourceName << "', line: " << line
                                    << "]");
  };

  std::istringstream in(text);
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> words = SplitWords(line);
    // '#' counts only at the start of a line's first word; after an entry it would be read as
    // extra words and rejected.
    if (words.empty() || words[0][0] == '#') continue;
    if (words[0] == "page") {
      auto page = std::make_unique<AtlasPage>();
      if (words.size() != 4) fail(lineNumber, "a page needs a file name, a width and a height");
      page->atlas = atlas.get();
      page->name = words[1];
      if (!ParseInt(words[2], page->width) || !ParseInt(words[3], page->height) ||
          page->width <= 0 || page->height <= 0 || page->width > kMaxPageSide ||
          page->height > kMaxPageSide) {
        fail(lineNumber, "invalid page size");
      }
      // Regions and hooks hold plain pointers to pages, so each page is allocated on its own and
      // keeps its address when the vector grows.
      atlas->pages_.push_back(std::move(page));
    } else if (words[0] == "region") {
      if (atlas->pages_.empty()) fail(lineNumber, "a region before the first page");
      if (words.size() != 6 && words.size() != 7) {
        fail(lineNumber, "a region needs a name, x, y, width and height");
      }
      if (words.size() == 7 && words[6] != "rotated") {
        fail(lineNumber, "unknown region flag '" + words[6] + "'");
      }
      AtlasRegion region;
      region.name = words[1];
      region.page = atlas->pages_.back().get();
      region.rotate = words.size() == 7;
      if (!ParseInt(words[2], region.x) || !ParseInt(words[3], region.y) ||
          !ParseInt(words[4], region.width) || !ParseInt(words[5], region.height)) {
        fail(lineNumber, "invalid region rectangle");
      }
      const AtlasPage& page = *region.page;
      // A rotated region occupies height x width pixels of the page.
      const int w = region.rotate ? region.height : region.width;
      const int h = region.rotate ? region.width : region.height;
      // The sizes are tested before the subtractions, which therefore can't overflow, as x + w
      // could with huge input. On a page 64 wide, a region 24 wide fits at x = 40 but not at 41.
      if (region.x < 0 || region.y < 0 || region.width <= 0 || region.height <= 0 ||
          region.x > page.width - w || region.y > page.height - h) {
        fail(lineNumber, "region '" + region.name + "' lies outside its page");
      }
      // Names must be unique across all pages, since lookup is by name alone.
      if (atlas->FindRegion(region.name)) {
        fail(lineNumber, "duplicate region '" + region.name + "'");
      }
      region.u = static_cast<float>(region.x) / static_cast<float>(page.width);
      region.v = static_cast<float>(region.y) / static_cast<float>(page.height);
      // Uses the occupied size, not the region's own: a rotated 30 x 10 region at x = 16 on a page
      // 64 wide ends at u2 = 26 / 64 = 0.40625.
      region.u2 = static_cast<float>(region.x + w) / static_cast<float>(page.width);
      region.v2 = static_cast<float>(region.y + h) / static_cast<float>(page.height);
      atlas->regions_.push_back(std::move(region));
    } else {
      fail(lineNumber, "unknown entry '" + words[0] + "'");
    }
  }
  if (atlas->pages_.empty()) fail(lineNumber, "no page");

  // Textures last, so that a text error never leaves textures behind; a hook
  // that throws releases the ones already made (the destructor runs).
  if (atlas->hooks_.createTexture) {
    for (auto& page : atlas->pages_) {
      const std::string path = folder.empty() ? page->name : folder + "/" + page->name;
      atlas->hooks_.createTexture(*page, path);
      // Counted only after the hook returns: if the third page's hook throws, the count is 2 and
      // the destructor disposes of the first two pages only.
      ++atlas->texturesCreated_;
    }
  }
  return atlas;
}

std::unique_ptr<Atlas> Atlas::Load(const std::string& path, AtlasHooks hooks,
                                   const void* rendererObject) {
  // The reader must run before the hooks are moved into Read below.
  const std::string text = hooks.readFile ? hooks.readFile(path) : ReadWholeFile(path);
  const std::size_t slash = path.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
  return Read(text, path, folder, std::move(hooks), rendererObject);
}

Atlas::~Atlas() {
  // The hook must not throw, because an exception leaving a destructor ends the program. The pages
  // are still alive here, as members are destroyed after this body.
  if (!hooks_.disposeTexture) return;
  for (std::size_t i = 0; i < texturesCreated_ && i < pages_.size(); ++i) {
    hooks_.disposeTexture(*pages_[i]);
  }
}

// Linear search for an exact, case-sensitive match; null if there is none. The pointer refers into
// regions_, so it is valid only while the atlas lives.
const AtlasRegion* Atlas::FindRegion(const std::string& name) const {
  auto it = std::find_if(regions_.begin(), regions_.end(),
                         [&](const AtlasRegion& r) { return r.name == name; });
  return it == regions_.end() ? nullptr : &*it;
}

}  // namespace vantorq::spine
