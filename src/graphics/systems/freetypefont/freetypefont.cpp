/*
 * Loads one font file through FreeType, turns code points into RGBA glyph records and measures
 * text with them. The rasterizer renders a glyph on first use and keeps the record, which
 * CacheGlyphs then hands to the atlas, where it is known by its address. One FT_Face serves all of
 * this, and its size and glyph slot are shared state: the size has to be set before a glyph or
 * kerning pair is read, and the slot copied out before the next load replaces it.
 */
#include "graphics/systems/freetypefont/freetypefont.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include "common/filesystem/file.h"
#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "graphics/systems/freetypefont/glyphtexture.h"

namespace vantorq::rendering {
namespace {

struct ErrorText {
  int code;
  const char* message;
};

// FreeType's own table of error codes and texts.
#undef FTERRORS_H_
// The error header is a list of macro calls, which these definitions turn into table rows.
// Undefining its include guard lets it expand here even if another FreeType header has already
// pulled it in.
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST \
  { -1, nullptr }         \
  }                       \
  ;
const ErrorText kErrorTexts[] =
#include FT_ERRORS_H

    constexpr int kDpi = 96;

struct ModeFlags {
  FT_Int32 load;
  FT_Render_Mode render;
};

// Hinting at load time has to suit the way the outline is rasterised, so both flags are picked
// together.
ModeFlags FlagsOf(FreetypeRenderMode mode) {
  switch (mode) {
    case FreetypeRenderMode::Mono:
      return {FT_LOAD_TARGET_MONO, FT_RENDER_MODE_MONO};
    case FreetypeRenderMode::Lcd:
      return {FT_LOAD_TARGET_LCD | FT_LOAD_FORCE_AUTOHINT, FT_RENDER_MODE_LCD};
    case FreetypeRenderMode::Normal:
      break;
  }
  return {FT_LOAD_DEFAULT, FT_RENDER_MODE_NORMAL};
}

// Red goes into the low byte of each pixel. An unsupported pixel mode, a zero size or a missing
// buffer gives an image without data, which RenderGlyph tests for before blending.
RgbaImage ConvertBitmap(const FT_Bitmap& bitmap) {
  RgbaImage image;
  const auto rows = static_cast<std::int32_t>(bitmap.rows);
  const auto row = [&](std::int32_t r) -> const unsigned char* {
    const int pitch = bitmap.pitch;
    // A negative pitch is read as rows stored bottom first: with 3 rows and a pitch of -4, row 0
    // starts at byte 8.
    return pitch >= 0 ? bitmap.buffer + static_cast<std::ptrdiff_t>(r) * pitch
                      : bitmap.buffer + static_cast<std::ptrdiff_t>(rows - 1 - r) * -pitch;
  };
  std::int32_t width = 0;
  switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO:
    case FT_PIXEL_MODE_GRAY:
      width = static_cast<std::int32_t>(bitmap.width);
      break;
    case FT_PIXEL_MODE_LCD:
      width = static_cast<std::int32_t>(bitmap.width / 3);
      break;
    default:
      return image;
  }
  if (width <= 0 || rows <= 0 || bitmap.buffer == nullptr) return image;
  image.width = width;
  image.height = rows;
  image.data.resize(static_cast<std::size_t>(width) * rows);
  for (std::int32_t r = 0; r < rows; ++r) {
    const unsigned char* src = row(r);
    std::uint32_t* dst = image.data.data() + static_cast<std::size_t>(r) * width;
    for (std::int32_t c = 0; c < width; ++c) {
      switch (bitmap.pixel_mode) {
        case FT_PIXEL_MODE_MONO:
          // Eight pixels share a byte, the leftmost in the top bit: pixel 10 is in byte 1 under
          // mask 0x20.
          dst[c] = (src[c / 8] & (0x80u >> (c % 8))) ? 0xFFFFFFFFu : 0u;
          break;
        case FT_PIXEL_MODE_GRAY: {
          const std::uint32_t g = src[c];
          // Coverage fills colour and alpha alike, giving premultiplied white: 0x80 becomes
          // 0x80808080.
          dst[c] = g | (g << 8) | (g << 16) | (g << 24);
          break;
        }
        default: {  // LCD
          const unsigned char* p = src + 3 * c;
          dst[c] = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
                   0xFF000000u;
          break;
        }
      }
    }
  }
  return image;
}

}  // namespace

std::string GetFreetypeErrorText(int error) {
  for (const ErrorText& e : kErrorTexts) {
    if (e.message && e.code == error) return e.message;
  }
  return "(Unknown error)";
}

FontLoader::FontLoader(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) {
    VANTORQ_THROW("[freetype] unable to load font [path: '" << path.string() << "']");
  }
  // Checked here rather than by FreeType: only a regular file is read, and a
  // named pipe in its place cannot make the game wait. FreeType reads the
  // very file checked, through the open descriptor.
  int descriptor = -1;
  try {
    descriptor = file::OpenRegularFile(path);
  } catch (const RuntimeError&) {
    VANTORQ_THROW_NESTED("[freetype] unable to load font [path: '" << path.string() << "']");
  }
  const std::string checked = "/proc/self/fd/" + std::to_string(descriptor);
  // The descriptor must stay open until FT_New_Face has opened the /proc path; this guard closes
  // it on every way out, a throw included. FreeType reads on through a stream of its own.
  struct CloseAtEnd {
    int fd;
    ~CloseAtEnd() { ::close(fd); }
  } closeAtEnd{descriptor};
  if (const FT_Error error = FT_Init_FreeType(&library_)) {
    VANTORQ_LOG_ERROR("[freetype] unable to initialize freetype [error: "
                      << GetFreetypeErrorText(error) << "(" << error << ")]");
    library_ = nullptr;
    // A font without a library cannot be used.
    VANTORQ_THROW("[freetype] unable to initialize freetype [error: "
                  << GetFreetypeErrorText(error) << "(" << error << "), path: '" << path.string()
                  << "']");
  }
  if (const FT_Error error = FT_New_Face(library_, checked.c_str(), 0, &face_)) {
    VANTORQ_LOG_ERROR("[freetype] unable to load font [error: "
                      << GetFreetypeErrorText(error) << "(" << error << "), path: " << path.string()
                      << "]");
    face_ = nullptr;
    // The destructor does not run for a constructor that throws, so the library has to be released
    // here.
    FT_Done_FreeType(library_);
    library_ = nullptr;
    // A face FreeType could not open is not usable: refuse the font.
    VANTORQ_THROW("[freetype] unable to load font [error: " << GetFreetypeErrorText(error) << "("
                                                            << error << "), path: '"
                                                            << path.string() << "']");
  }
  // Unicode is tried first, Apple Roman only if that fails. A font with neither is kept; without a
  // charmap FreeType maps characters to index 0, the missing glyph.
  bool selected = false;
  for (const auto& [encoding, name] :
       {std::pair{FT_ENCODING_UNICODE, "FT_ENCODING_UNICODE"},
        std::pair{FT_ENCODING_APPLE_ROMAN, "FT_ENCODING_APPLE_ROMAN"}}) {
    const FT_Error error = FT_Select_Charmap(face_, encoding);
    if (!error) {
      selected = true;
      break;
    }
    VANTORQ_LOG_DEBUG("[freetype] invalid charmap " << name << " for font '" << path.string()
                                                    << "', error: " << GetFreetypeErrorText(error));
  }
  if (!selected) VANTORQ_LOG_WARN("[freetype] no charmap found");
}

FontLoader::~FontLoader() {
  if (face_) FT_Done_Face(face_);
  if (library_) FT_Done_FreeType(library_);
}

// FreeType takes the size in 1/64 points, so at 96 dpi a size of 12 is passed as 768 and gives 12
// * 96 / 72 = 16 pixels per em. A failure stores -1, which no 16-bit size equals, so the next call
// tries again.
int FontLoader::SetSize(std::uint16_t size) {
  if (currentSize_ == size) return 0;
  const FT_Error error = FT_Set_Char_Size(face_, size * 64, size * 64, kDpi, kDpi);
  currentSize_ = error ? -1 : size;
  return error;
}

// Fields are hashed one by one from fixed-width locals, so padding bytes in GlyphId never reach
// the key. The lengths given to combine must match those locals, and the order of the calls
// affects the result.
std::uint64_t FontRasterizer::MakeGlyphKey(const GlyphId& id) {
  std::uint64_t seed = 0;
  const auto combine = [&seed](const void* bytes, std::size_t length) {
    std::uint64_t h = 14695981039346656037ull;
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < length; ++i) {
      h ^= p[i];
      h *= 1099511628211ull;
    }
    seed ^= h + 0x9e3779b9ull + (seed << 6) + (seed >> 2);
  };
  const std::uint32_t codePoint = id.codePoint;
  const std::uint16_t size = id.size;
  const auto renderMode = static_cast<std::int32_t>(id.renderMode);
  const auto outlineMode = static_cast<std::int32_t>(id.outlineMode);
  combine(&codePoint, 4);
  combine(&size, 2);
  combine(&renderMode, 4);
  combine(&outlineMode, 4);
  return seed;
}

const FontGlyph& FontRasterizer::GetGlyph(std::uint32_t codePoint, std::uint16_t size,
                                          FreetypeRenderMode renderMode,
                                          FreetypeOutlineMode outlineMode) {
  const GlyphId id{codePoint, size, renderMode, outlineMode};
  const std::uint64_t key = MakeGlyphKey(id);
  const auto it = glyphs_.find(key);
  // A record is kept even if FreeType failed to load or render the glyph, so the warnings appear
  // once per key and the glyph is not tried again.
  if (it != glyphs_.end()) return it->second;
  return glyphs_.emplace(key, RenderGlyph(id)).first->second;
}

// Loads the glyph into the face's slot, strokes a copy of its outline if asked, then renders the
// slot and copies the result out. The stroke has to come first, because FT_Render_Glyph replaces
// the slot's outline by a bitmap.
FontGlyph FontRasterizer::RenderGlyph(const GlyphId& id) {
  FT_Face face = loader_.GetFace();
  FT_UInt index = FT_Get_Char_Index(face, id.codePoint);
  if (index == 0) {
    VANTORQ_LOG_WARN("[freetype] undefined character code [codePoint: " << std::hex << id.codePoint
                                                                        << "]");
  }
  if (const int error = loader_.SetSize(id.size)) {
    VANTORQ_LOG_WARN("[freetype] error setting face size [error: "
                     << error << ", size: " << id.size * 64 << ", dpi: " << kDpi << "]");
  }
  const ModeFlags flags = FlagsOf(id.renderMode);
  if (const FT_Error error = FT_Load_Glyph(face, index, flags.load)) {
    VANTORQ_LOG_WARN("[freetype] can't load glyph [error: " << error << ", cp: " << id.codePoint
                                                            << ", flags: " << flags.load << "]");
  }

  RgbaImage outline;
  std::int32_t outlineLeft = 0, outlineTop = 0;
  if (id.outlineMode == FreetypeOutlineMode::Outline) {
    if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
      FT_Stroker stroker = nullptr;
      FT_Glyph glyph = nullptr;
      if (!FT_Stroker_New(face->glyph->library, &stroker)) {
        // The radius is in 1/64 pixels, so 128 makes the border 2 pixels wide.
        FT_Stroker_Set(stroker, 128, FT_STROKER_LINECAP_SQUARE, FT_STROKER_LINEJOIN_MITER_FIXED, 0);
        // FT_Get_Glyph makes a copy, so the slot stays ready for the normal render below. The next
        // two calls replace glyph and free what it held, so one FT_Done_Glyph releases whichever
        // stage was reached.
        if (!FT_Get_Glyph(face->glyph, &glyph) && !FT_Glyph_StrokeBorder(&glyph, stroker, 0, 1) &&
            !FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_MONO, nullptr, 1)) {
          const auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
          outlineLeft = bitmapGlyph->left;
          outlineTop = bitmapGlyph->top;
          outline = ConvertBitmap(bitmapGlyph->bitmap);
        }
        if (glyph) FT_Done_Glyph(glyph);
        FT_Stroker_Done(stroker);
      }
    } else {
      VANTORQ_LOG_WARN("no outline for bitmal glpyh possible");
    }
  }

  if (const FT_Error error = FT_Render_Glyph(face->glyph, flags.render)) {
    VANTORQ_LOG_WARN("[freetype] unable to select rendermode [error: " << error << "]");
  }
  const FT_GlyphSlot slot = face->glyph;
  FontGlyph result;
  result.image = ConvertBitmap(slot->bitmap);
  result.codePoint = id.codePoint;
  result.width = slot->bitmap.pixel_mode == FT_PIXEL_MODE_LCD
                     ? static_cast<std::int32_t>(slot->bitmap.width / 3)
                     : static_cast<std::int32_t>(slot->bitmap.width);
  result.height = static_cast<std::int32_t>(slot->bitmap.rows);
  result.left = slot->bitmap_left;
  result.top = slot->bitmap_top;
  // These metrics are in 1/64 pixels and are cut toward zero: 650 becomes 10.
  result.advanceX = static_cast<std::int32_t>(slot->advance.x / 64);
  result.advanceY = static_cast<std::int32_t>(slot->advance.y / 64);
  result.lineHeight = face->size ? static_cast<std::int32_t>(face->size->metrics.height / 64) : 0;

  if (!outline.data.empty()) {
    // A black outline with its own alpha, the glyph on top where the stroke placed it.
    for (std::uint32_t& pixel : outline.data) pixel &= 0xFF000000u;
    // Tops count upward but rows run downward, so the vertical difference is taken the other way
    // round. A glyph at left 1, top 10 in an outline at left -1, top 12 lands at (2, 2).
    const std::int32_t dx = result.left - outlineLeft;
    const std::int32_t dy = outlineTop - result.top;
    if (!result.image.data.empty()) {
      BlendImageRect(result.image, {0, 0, result.image.width, result.image.height}, outline, dx,
                     dy);
    }
    // The record takes the outline's size and offsets but keeps the glyph's own advance, so the
    // border does not widen the spacing.
    result.image = std::move(outline);
    result.width = result.image.width;
    result.height = result.image.height;
    result.left = outlineLeft;
    result.top = outlineTop;
  }
  return result;
}

FreetypeFont::FreetypeFont(const std::filesystem::path& path)
    : FreetypeFont(path, std::make_unique<GlGlyphTexture>()) {}

// The loader is built first because the rasterizer keeps a reference to it. Destruction runs
// backwards, so the atlas goes before the glyph records it points to.
FreetypeFont::FreetypeFont(const std::filesystem::path& path,
                           std::unique_ptr<GlyphTextureTarget> target)
    : loader_(path), rasterizer_(loader_), atlas_(std::move(target)) {}

// MeasureString cuts the size to 16 bits in the same way, so both calls find the same cached
// records.
void FreetypeFont::CacheGlyphs(const RenderText& text) {
  const auto size = static_cast<std::uint16_t>(text.size);
  ForEachLineCodePoint(text.text, [&](std::uint32_t codePoint, std::size_t, bool) {
    atlas_.UploadGlyph(rasterizer_.GetGlyph(codePoint, size, text.renderMode, text.outlineMode));
  });
}

// The lookup goes by address, so a copy of a FontGlyph is not found; pass the reference that
// GetGlyph returned.
GenericRect<float> FreetypeFont::GetGlyphUVRect(const FontGlyph& glyph) const {
  GenericRect<float> rect;
  if (!atlas_.GetRect(&glyph, rect)) {
    VANTORQ_LOG_WARN("[freetype] glyph not uploaded to atlas [cp: " << glyph.codePoint << "]");
    return {};
  }
  return rect;
}

std::int32_t FreetypeFont::GetKerning(std::uint32_t previous, std::uint32_t next,
                                      std::uint16_t size) {
  FT_Face face = loader_.GetFace();
  // Kerning is scaled to the face's current size, which an earlier call may have left at another
  // value.
  loader_.SetSize(size);
  FT_Vector kerning{0, 0};
  if (FT_Get_Kerning(face, FT_Get_Char_Index(face, previous), FT_Get_Char_Index(face, next),
                     FT_KERNING_DEFAULT, &kerning)) {
    return 0;
  }
  return static_cast<std::int32_t>(kerning.x / 64);
}

// Walks a pen along each line, with y upward and the first baseline at 0. Take two glyphs without
// kerning: the first has left 1, top 10, height 12 and advance 9, the last left 1, top 10, height
// 10 and width 7. The pen goes -1, 8, 16, lowest is -2, highest 10 and firstDescent 2, so the
// result is {0, 0, 16, 12}.
GenericRect<std::int32_t> FreetypeFont::MeasureString(const RenderText& text) {
  // An empty text (or one of line breaks only) has no glyph to measure.
  if (text.text.empty()) return {};
  CacheGlyphs(text);
  const auto size = static_cast<std::uint16_t>(text.size);
  std::int32_t pen = 0, lowest = 0, highest = 0, widest = 0, firstDescent = 0;
  std::int32_t baseline = 0, lineHeight = 0;
  std::size_t currentLine = 0;
  bool firstOfText = true, firstOfLine = true;
  std::uint32_t previous = 0;
  const bool wellFormed = ForEachLineCodePoint(text.text, [&](std::uint32_t codePoint,
                                                              std::size_t line, bool lastOfLine) {
    if (line != currentLine) {
      // Each further line lies one line height below the one before.
      baseline -= lineHeight;
      lineHeight = 0;
      currentLine = line;
      firstOfLine = true;
    }
    const FontGlyph& g = rasterizer_.GetGlyph(codePoint, size, text.renderMode, text.outlineMode);
    if (firstOfLine) {
      if (firstOfText) firstDescent = g.height - g.top;
      // Starting at -left puts the left edge of the line's first glyph at x 0.
      pen = -g.left;
    }
    lowest = std::min(lowest, baseline + g.top - g.height);
    highest = std::max(highest, baseline + g.top);
    lineHeight = std::max(lineHeight, g.lineHeight);
    if (!firstOfLine) pen += GetKerning(previous, codePoint, size);
    // The last glyph counts only to its right edge, so the gap its advance leaves for a next glyph
    // is not measured.
    pen += lastOfLine ? g.left + g.width : g.advanceX;
    widest = std::max(widest, pen);
    previous = codePoint;
    firstOfText = false;
    firstOfLine = false;
  });
  if (!wellFormed) VANTORQ_LOG_WARN("[freetype] malformed utf-8 string");
  return {0, firstDescent + lowest, widest, std::abs(lowest - highest)};
}

}  // namespace vantorq::rendering
