/*
 * Parses binary font files into glyph, kerning and page tables, loads the page images as textures,
 * and breaks and measures text with the glyph advances. Reading goes through BinaryFileReader,
 * which yields zeros past the end instead of failing, so the parser checks block sizes before it
 * trusts them. Descriptions have to be read before textures, since the page names come from the
 * file. The cache ties both steps together and hands out shared fonts by path.
 */
#include "graphics/systems/bitmapfont/bitmapfont.h"

#include <algorithm>
#include <cstring>

#include <glad/gl.h>

#include "common/filesystem/file.h"
#include "common/log/log.h"
#include "common/platform/paths.h"
#include "common/platform/runtimeerror.h"
#include "graphics/opengl/contextresources.h"
#include "graphics/opengl/sgl.h"

namespace vantorq::rendering {

BinaryFileReader BinaryFileReader::Open(const std::filesystem::path& path) {
  std::vector<unsigned char> bytes;
  try {
    // Only a regular file: a named pipe in its place would wait for ever. A
    // file that cannot be read reads as nothing and fails the header check.
    file::detail::Read(path, std::ios::in | std::ios::binary, bytes);
  } catch (const RuntimeError&) {
    // Closed by hand, because a reader over no bytes would otherwise count as open until its first
    // read.
    BinaryFileReader closed({});
    closed.open_ = false;
    return closed;
  }
  return BinaryFileReader(std::move(bytes));
}

std::optional<std::uint8_t> BinaryFileReader::ReadByte() {
  // Taking the last byte leaves the reader open; only the read after it closes it.
  if (!open_ || position_ >= bytes_.size()) {
    open_ = false;
    return std::nullopt;
  }
  return bytes_[position_++];
}

std::string BinaryFileReader::ReadString() {
  std::string text;
  // The end of the data also ends the string, so a missing zero byte gives the text read so far.
  while (const auto byte = ReadByte()) {
    if (*byte == 0) break;
    text.push_back(static_cast<char>(*byte));
  }
  return text;
}

// Low byte first: the bytes 0x34 0x12 give 0x1234. Bytes past the end count as 0, so a caller that
// must tell a real 0 from a short file has to check IsOpen afterwards.
std::uint16_t BinaryFileReader::ReadU16() {
  std::uint16_t value = 0;
  for (int i = 0; i < 2; ++i)
    value |= static_cast<std::uint16_t>(ReadByte().value_or(0) << (8 * i));
  return value;
}

std::uint32_t BinaryFileReader::ReadU32() {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= std::uint32_t{ReadByte().value_or(0)} << (8 * i);
  return value;
}

void BitmapFont::ReadFontFile(const std::filesystem::path& path) {
  ReadFontDescription(path);
  LoadPageTextures();
}

void BitmapFont::ReadFontDescription(const std::filesystem::path& path) {
  BinaryFileReader reader = BinaryFileReader::Open(path);
  ReadFontDescription(reader, path);
}

// Fills the tables block by block. Pages are appended, not replaced, so reading a second
// description into the same font adds to the first one's pages, while glyphs and kerning pairs
// with the same key are overwritten.
void BitmapFont::ReadFontDescription(BinaryFileReader& reader, const std::filesystem::path& path) {
  std::uint8_t header[4] = {0, 0, 0, 0};
  // Missing bytes become 0, so an empty or unreadable file is refused by the check below and
  // reported as version 0.
  for (std::uint8_t& byte : header) byte = reader.ReadByte().value_or(0);
  if (header[0] != 'B' || header[1] != 'M' || header[2] != 'F' || header[3] != 3) {
    VANTORQ_THROW("Unknown font file format. Version:" << static_cast<int>(header[3])
                                                       << ". Only BMF3 files can be read.");
  }
  while (reader.IsOpen()) {
    const auto type = reader.ReadByte();
    if (!type) break;
    // Position of the type byte just read, kept for the error message.
    const std::size_t blockStart = reader.Position() - 1;
    // Counts only the bytes after the type and size fields. A value of 2^31 or more turns negative
    // here and is refused below.
    const auto size = static_cast<std::int32_t>(reader.ReadU32());
    // An unknown type ends the reading without an error, before its size is looked at; what was
    // read so far is kept.
    if (*type < 1 || *type > 5) break;
    // A size beyond the file would make the record loops below run for up to
    // 2^31 bytes of nothing.
    if (!reader.IsOpen() || size < 0 || static_cast<std::size_t>(size) > reader.Remaining()) {
      VANTORQ_THROW("corrupt bitmap font, block " << static_cast<int>(*type) << " of " << size
                                                  << " bytes runs past the end of the file [path: '"
                                                  << path.string() << "', offset: " << blockStart
                                                  << "]");
    }
    // Each case has to consume its block itself: nothing moves the reader on to the block's end,
    // and the next round takes whatever byte follows as a type.
    switch (*type) {
      case 1: {
        fontSize = static_cast<std::int16_t>(reader.ReadU16());
        reader.ReadByte();                              // bitField
        reader.ReadByte();                              // charSet
        reader.ReadU16();                               // stretchH
        // Unused fields are still read, since that is what brings the reader to the outline byte
        // and the name behind it.
        for (int i = 0; i < 7; ++i) reader.ReadByte();  // aa, padding, spacing
        outline = reader.ReadByte().value_or(0);
        fontName = reader.ReadString();
        break;
      }
      case 2: {
        lineHeight = static_cast<std::int16_t>(reader.ReadU16());
        base = static_cast<std::int16_t>(reader.ReadU16());
        scaleW = static_cast<std::int16_t>(reader.ReadU16());
        scaleH = static_cast<std::int16_t>(reader.ReadU16());
        pageCount = static_cast<std::int16_t>(reader.ReadU16());
        commonFlags = reader.ReadByte().value_or(0);
        alphaChannel = reader.ReadByte().value_or(0);
        redChannel = reader.ReadByte().value_or(0);
        greenChannel = reader.ReadByte().value_or(0);
        blueChannel = reader.ReadByte().value_or(0);
        if (pageCount > 1) VANTORQ_LOG_WARN("font contains more than one page");
        if (commonFlags & 1) {
          VANTORQ_THROW("compressed fonts not supported");
        }
        break;
      }
      case 3: {
        // The count comes from block 2, so that block has to come first; with pageCount still 0 no
        // name would be read.
        for (std::int32_t i = 0; i < pageCount; ++i) {
          BitmapFontPage page;
          page.id = i;
          page.file = reader.ReadString();
          pages.push_back(std::move(page));
        }
        break;
      }
      case 4: {
        // One record is 20 bytes: a 4-byte id, seven 2-byte values and two single bytes. A block
        // of 60 bytes thus holds 3 glyphs.
        for (std::int32_t i = 0; i < size / 20; ++i) {
          BitmapFontChar c;
          c.id = reader.ReadU32();
          c.x = static_cast<std::int16_t>(reader.ReadU16());
          c.y = static_cast<std::int16_t>(reader.ReadU16());
          c.width = static_cast<std::int16_t>(reader.ReadU16());
          c.height = static_cast<std::int16_t>(reader.ReadU16());
          c.xOffset = static_cast<std::int16_t>(reader.ReadU16());
          c.yOffset = static_cast<std::int16_t>(reader.ReadU16());
          c.xAdvance = static_cast<std::int16_t>(reader.ReadU16());
          c.page = reader.ReadByte().value_or(0);
          c.channel = reader.ReadByte().value_or(0);
          // A repeated id replaces the earlier glyph.
          chars[static_cast<std::int32_t>(c.id)] = c;
        }
        break;
      }
      case 5: {
        // One record is 10 bytes: two 4-byte ids and a signed 2-byte amount, which is negative
        // when the pair moves closer together.
        for (std::int32_t i = 0; i < size / 10; ++i) {
          const auto first = static_cast<std::int32_t>(reader.ReadU32());
          const auto second = static_cast<std::int32_t>(reader.ReadU32());
          kerning[first][second] = static_cast<std::int16_t>(reader.ReadU16());
        }
        // Kerning ends the reading, so any block behind it is ignored.
        return;
      }
      default:
        return;
    }
  }
}

GenericImage<unsigned char> BitmapFont::LoadPageImage(const std::string& file) {
  GenericImage<unsigned char> image = LoadImage(
      config::GetCommonAssetPath() / "fonts" / ("bitmap/" + file), sgl::GetMaxTextureSize());
  image.PremultiplyAlpha();
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
  std::vector<unsigned char> scratch(rowBytes);
  // Swaps rows from the outside in. With 5 rows, 0 and 4 then 1 and 3 change places and row 2
  // stays; an image of one row or none is left alone.
  for (std::int32_t top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom) {
    unsigned char* a = image.data.data() + top * rowBytes;
    unsigned char* b = image.data.data() + bottom * rowBytes;
    std::memcpy(scratch.data(), a, rowBytes);
    std::memcpy(a, b, rowBytes);
    std::memcpy(b, scratch.data(), rowBytes);
  }
  return image;
}

void BitmapFont::LoadPageTextures() {
  for (BitmapFontPage& page : pages) {
    const GenericImage<unsigned char> image = LoadPageImage(page.file);
    // Calling this again gives every page a new texture and frees the one it had.
    page.texture = std::make_unique<glow::Texture>();
    sgl::SetTextureImage(*page.texture, {image.width, image.height}, image.data.data(), GL_RGBA);
  }
}

// Looks up a single byte, so only ids 0 to 255 can be found, and a multi-byte UTF-8 character is
// looked up as several glyphs. The pointer refers into chars and dies with its entry.
const BitmapFontChar* BitmapFont::FindChar(std::uint8_t byte) const {
  const auto it = chars.find(byte);
  return it == chars.end() ? nullptr : &it->second;
}

std::int16_t BitmapFont::GetKerning(std::int32_t first, std::int32_t second) const {
  // Uses find, as operator[] would add an empty entry for each pair asked about.
  const auto outer = kerning.find(first);
  if (outer == kerning.end()) return 0;
  const auto inner = outer->second.find(second);
  return inner == outer->second.end() ? 0 : inner->second;
}

// Adds up advances, without kerning, until the width passes maxWidth, then goes back to the last
// space or tab. With every advance 10 and maxWidth 45, "ab cd" reaches 50 at the d, so the line is
// "ab" with width 20 and count 3, the space included. The next call, from start 3, gives "cd" with
// width 20 and count 2 and returns true.
bool BitmapFont::GetNextLine(const std::string& text, int maxWidth, int start, int& width,
                             int& count) const {
  width = 0;
  count = 0;
  int lastBreakCount = -1;
  int lastBreakWidth = -1;
  // A start at the end is an empty last line. That is how "a\n" comes to measure two lines: the
  // newline returns false, and the next call lands here.
  if (start < 0 || static_cast<std::size_t>(start) >= text.size()) return true;
  for (std::size_t i = static_cast<std::size_t>(start); i < text.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte == '\n') {
      // The newline is consumed but adds no width.
      ++count;
      return false;
    }
    const BitmapFontChar* glyph = FindChar(byte);
    if (!glyph) {
      VANTORQ_LOG_WARN("unknown codepoint '" << text[i] << "'");
      // A byte without a glyph is consumed at no width, so callers still move past it.
      ++count;
      continue;
    }
    if (byte == ' ' || byte == '\t') {
      ++count;
      // Remembers the count with the blank and the width without it, so a wrapped line swallows
      // the blank but is not measured with it. Blanks do not wrap by themselves, even beyond
      // maxWidth.
      lastBreakCount = count;
      lastBreakWidth = width;
      width += glyph->xAdvance;
      continue;
    }
    width += glyph->xAdvance;
    ++count;
    if (width > maxWidth) {
      if (lastBreakWidth != -1) {
        count = lastBreakCount;
        width = lastBreakWidth;
      } else if (count > 1) {
        --count;
        width -= glyph->xAdvance;
      }
      return false;
    }
  }
  return true;
}

glm::vec2 BitmapFont::MeasureText(const std::string& text, int maxWidth, int alignment) const {
  if (text.empty()) return {0.0f, 0.0f};
  // This alignment breaks before whichever glyph would overflow, paying no heed to words or
  // newlines. Bytes without a glyph are skipped.
  if (alignment == 3) {
    int lines = 1;
    int line = 0;
    int widest = 0;
    for (const char c : text) {
      const BitmapFontChar* glyph = FindChar(static_cast<std::uint8_t>(c));
      if (!glyph) continue;
      if (line + glyph->xAdvance > maxWidth) {
        widest = std::max(widest, line);
        line = 0;
        ++lines;
      }
      line += glyph->xAdvance;
    }
    widest = std::max(widest, line);
    return {static_cast<float>(widest), static_cast<float>(lineHeight * lines)};
  }
  int start = 0;
  int calls = 0;
  int widest = 0;
  while (true) {
    int width = 0;
    int count = 0;
    const bool last = GetNextLine(text, maxWidth, start, width, count);
    // Every call is one line, the last one included, so the height is lineHeight times the calls.
    ++calls;
    widest = std::max(widest, width);
    if (last) break;
    // The start must grow in every round, or the loop would not end.
    start += count == 0 ? 1 : count;
  }
  return {static_cast<float>(widest), static_cast<float>(lineHeight * calls)};
}

BitmapFontCache& BitmapFontCache::Instance() {
  // Not destroyed at static destruction (the context is gone by then): its
  // page textures are released with the context's resources instead.
  static BitmapFontCache* const cache = [] {
    auto* instance = new BitmapFontCache;
    sgl::AddContextRelease([instance] { instance->fonts_.clear(); });
    return instance;
  }();
  return *cache;
}

// The map holds pointers, so adding fonts does not move the ones handed out. A returned reference
// ends when the context's release clears the map, so it should not be kept beyond that.
BitmapFont& BitmapFontCache::Get(const std::wstring& path) {
  const auto it = fonts_.find(path);
  if (it != fonts_.end()) return *it->second;
  auto font = std::make_unique<BitmapFont>();
  font->ReadFontFile(std::filesystem::path(path));
  return *fonts_.emplace(path, std::move(font)).first->second;
}

}  // namespace vantorq::rendering
