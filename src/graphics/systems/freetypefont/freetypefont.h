#pragma once
// Vector fonts through FreeType: glyphs are rasterised on demand at any pixel
// size in one of three render modes, cached for the font's lifetime and packed
// into the font's glyph atlas.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "graphics/systems/freetypefont/fontatlas.h"
#include "graphics/systems/freetypefont/fontglyph.h"
#include "graphics/systems/freetypefont/rendertext.h"
#include "util/image/imagemanipfunctions.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace vantorq::rendering {

std::string GetFreetypeErrorText(int error);

// The FreeType library instance and the face of one font file.
class FontLoader {
 public:
  // Throws RuntimeError "[freetype] unable to load font [path: '<path>']" for a
  // missing file, the same with the reader's error nested for anything but a
  // readable regular file, and one naming the file and FreeType's reason when
  // the library or the face cannot be set up.
  explicit FontLoader(const std::filesystem::path& path);
  ~FontLoader();
  FontLoader(const FontLoader&) = delete;
  FontLoader& operator=(const FontLoader&) = delete;

  FT_FaceRec_* GetFace() const { return face_; }
  // Sets the face's pixel size (96 dpi) unless it is set already.
  int SetSize(std::uint16_t size);

 private:
  FT_LibraryRec_* library_ = nullptr;
  FT_FaceRec_* face_ = nullptr;
  std::int32_t currentSize_ = -1;
};

struct GlyphId {
  std::uint32_t codePoint = 0;
  std::uint16_t size = 0;
  FreetypeRenderMode renderMode = FreetypeRenderMode::Normal;
  FreetypeOutlineMode outlineMode = FreetypeOutlineMode::None;
  bool operator==(const GlyphId&) const = default;
};

// The glyph cache. Records never move (node-based map).
class FontRasterizer {
 public:
  explicit FontRasterizer(FontLoader& loader) : loader_(loader) {}

  const FontGlyph& GetGlyph(std::uint32_t codePoint, std::uint16_t size,
                            FreetypeRenderMode renderMode, FreetypeOutlineMode outlineMode);
  // FNV-1a 64 of each value's bytes, combined boost-style.
  static std::uint64_t MakeGlyphKey(const GlyphId& id);
  std::size_t CachedGlyphs() const { return glyphs_.size(); }

 private:
  FontGlyph RenderGlyph(const GlyphId& id);

  FontLoader& loader_;
  // By the glyph key alone.
  std::unordered_map<std::uint64_t, FontGlyph> glyphs_;
};

class FreetypeFont {
 public:
  // The atlas in a GL texture; needs a current context.
  explicit FreetypeFont(const std::filesystem::path& path);
  // Without a texture target the atlas lives in memory only.
  FreetypeFont(const std::filesystem::path& path, std::unique_ptr<GlyphTextureTarget> target);
  FreetypeFont(const FreetypeFont&) = delete;
  FreetypeFont& operator=(const FreetypeFont&) = delete;

  // Rasterises and uploads every glyph of the text.
  void CacheGlyphs(const RenderText& text);
  // (left, top, right, bottom) in x, y, w, h; all zero, with a warning, for a
  // glyph the atlas lacks.
  GenericRect<float> GetGlyphUVRect(const FontGlyph& glyph) const;
  // x 0, y the lowest point below the first glyph's bottom, w the widest line,
  // h the height of all lines (each line a line height below the one before).
  GenericRect<std::int32_t> MeasureString(const RenderText& text);
  // Whole pixels, toward zero.
  std::int32_t GetKerning(std::uint32_t previous, std::uint32_t next, std::uint16_t size);

  FontRasterizer& GetRasterizer() { return rasterizer_; }
  FontAtlas& GetAtlas() { return atlas_; }
  const FontAtlas& GetAtlas() const { return atlas_; }

 private:
  FontLoader loader_;
  FontRasterizer rasterizer_;
  FontAtlas atlas_;
};

// Calls fn(codePoint, lineIndex, isLastOfLine) for every code point of the text,
// walking it in lines: runs of CR and LF separate lines and yield nothing. The
// decoder's state carries from line to line. Returns false when the text held
// malformed or truncated UTF-8 (decoding stopped at the first bad byte).
template <typename Fn>
bool ForEachLineCodePoint(const std::string& text, Fn&& fn);

}  // namespace vantorq::rendering

#include "graphics/systems/freetypefont/utf8.h"

namespace vantorq::rendering {

template <typename Fn>
bool ForEachLineCodePoint(const std::string& text, Fn&& fn) {
  Utf8Decoder decoder;
  std::size_t i = 0;
  std::size_t line = 0;
  const std::size_t n = text.size();
  while (i < n) {
    while (i < n && (text[i] == '\r' || text[i] == '\n')) ++i;
    if (i >= n) break;
    std::size_t end = i;
    while (end < n && text[end] != '\r' && text[end] != '\n') ++end;
    for (std::size_t j = i; j < end && !decoder.Rejected(); ++j) {
      if (decoder.Feed(static_cast<std::uint8_t>(text[j]))) {
        fn(decoder.CodePoint(), line, j + 1 == end);
      }
    }
    ++line;
    i = end;
  }
  return decoder.Accepting();
}

}  // namespace vantorq::rendering
