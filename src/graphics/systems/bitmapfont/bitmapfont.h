#pragma once
// Bitmap fonts in the binary BMFont format, version 3: glyph rectangles in one
// page image, kerning pairs, and the line breaking that text layout uses.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "graphics/opengl/glow.h"
#include "util/image/imageiofunctions.h"

namespace vantorq::rendering {

// The bytes of a file; once a read meets the end the reader counts as closed
// and every later read yields nothing.
class BinaryFileReader {
 public:
  explicit BinaryFileReader(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
  // Reads the whole file; a file that cannot be read gives a closed reader.
  static BinaryFileReader Open(const std::filesystem::path& path);

  std::optional<std::uint8_t> ReadByte();
  // The bytes up to the next zero byte, which is consumed.
  std::string ReadString();
  std::uint16_t ReadU16();
  std::uint32_t ReadU32();
  bool IsOpen() const { return open_; }
  std::size_t Position() const { return position_; }
  std::size_t Remaining() const { return bytes_.size() - position_; }

 private:
  std::vector<unsigned char> bytes_;
  std::size_t position_ = 0;
  bool open_ = true;
};

struct BitmapFontChar {
  std::uint32_t id = 0;
  std::int16_t x = 0, y = 0, width = 0, height = 0;
  std::int16_t xOffset = 0, yOffset = 0, xAdvance = 0;
  std::uint8_t page = 0;
  std::uint8_t channel = 0;
};

struct BitmapFontPage {
  std::int32_t id = 0;
  std::string file;
  std::unique_ptr<glow::Texture> texture;  // made by LoadPageTextures
};

class BitmapFont {
 public:
  // ReadFontDescription, then LoadPageTextures.
  void ReadFontFile(const std::filesystem::path& path);
  // The file's blocks without the page images. Throws RuntimeError naming the
  // file for anything but a well-formed version 3 file.
  void ReadFontDescription(const std::filesystem::path& path);
  void ReadFontDescription(BinaryFileReader& reader, const std::filesystem::path& path);
  // Loads every page image from the common asset folder's fonts/bitmap/ (GL).
  void LoadPageTextures();
  // A page image as it is uploaded: premultiplied and flipped so that its
  // first row is the bottom one.
  static GenericImage<unsigned char> LoadPageImage(const std::string& file);

  // One line of at most maxWidth from start: the line's width and the number of
  // bytes it consumes. True when the line runs to the end of the text.
  bool GetNextLine(const std::string& text, int maxWidth, int start, int& width, int& count) const;
  // (width, height) of the text laid out in a box maxWidth wide.
  glm::vec2 MeasureText(const std::string& text, int maxWidth, int alignment) const;

  const BitmapFontChar* FindChar(std::uint8_t byte) const;
  // 0 when the pair has no kerning.
  std::int16_t GetKerning(std::int32_t first, std::int32_t second) const;

  std::map<std::int32_t, BitmapFontChar> chars;
  std::map<std::int32_t, std::map<std::int32_t, std::int16_t>> kerning;
  std::vector<BitmapFontPage> pages;
  std::int16_t lineHeight = 0, base = 0, scaleW = 0, scaleH = 0, pageCount = 0;
  std::uint8_t commonFlags = 0, alphaChannel = 0, redChannel = 0, greenChannel = 0, blueChannel = 0;
  std::string fontName;
  std::int16_t fontSize = 0;
  std::uint8_t outline = 0;
};

// Fonts by the wide path the caller passes, each read once and kept until exit.
// Their page textures are released with the context's resources (the fonts
// are read again on their next use).
class BitmapFontCache {
 public:
  static BitmapFontCache& Instance();
  // Reads the font on first use; a failed read throws and stores nothing.
  BitmapFont& Get(const std::wstring& path);

 private:
  std::map<std::wstring, std::unique_ptr<BitmapFont>> fonts_;
};

}  // namespace vantorq::rendering
