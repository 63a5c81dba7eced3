/*
 * Turns a BmFontSpec into the bytes of a font file, in memory or on disk. EncodeBmFont builds the
 * data of a block as a string first, because the type byte and the size must come before it. The
 * defaults describe a small font with one page and no characters, so a test sets only the fields
 * it is about.
 */
#pragma once
// Writes binary BMFont (version 3) files for tests: info, common, pages,
// chars and kerning blocks from a small table.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace vantorq::test {

struct BmChar {
  std::uint32_t id;
  std::int16_t x, y, width, height, xOffset, yOffset, xAdvance;
  std::uint8_t page = 0;
};

struct BmKerning {
  std::uint32_t first, second;
  std::int16_t amount;
};

struct BmFontSpec {
  std::uint8_t version = 3;
  std::int16_t fontSize = 16;
  std::uint8_t outline = 0;
  std::string name = "Test";
  std::int16_t lineHeight = 10, base = 8, scaleW = 16, scaleH = 16;
  std::uint8_t flags = 0;
  std::vector<std::string> pages = {"test.png"};
  std::vector<BmChar> chars;
  std::vector<BmKerning> kerning;
  // Sizes written in place of the true ones (corrupt files).
  std::optional<std::int32_t> charsBlockSize;
  std::optional<std::int32_t> kerningBlockSize;
};

inline std::string EncodeBmFont(const BmFontSpec& spec) {
  std::string out = {'B', 'M', 'F', static_cast<char>(spec.version)};
  const auto put = [](std::string& s, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      // Lowest byte first, so 10 in two bytes is 0A 00. Past the eighth byte zeros are written,
      // because shifting a 64-bit value by 64 or more is undefined; the run of eleven zeros in the
      // info block needs this.
      s.push_back(i < 8 ? static_cast<char>((value >> (8 * i)) & 0xFF) : '\0');
    }
  };
  const auto block = [&](std::uint8_t type, const std::string& data,
                         std::optional<std::int32_t> size = std::nullopt) {
    out.push_back(static_cast<char>(type));
    put(out, static_cast<std::uint32_t>(size.value_or(static_cast<std::int32_t>(data.size()))), 4);
    out += data;
  };
  std::string info;
  put(info, static_cast<std::uint16_t>(spec.fontSize), 2);
  put(info, 0, 1 + 1 + 2 + 7);
  put(info, spec.outline, 1);
  info += spec.name;
  info.push_back('\0');
  block(1, info);
  std::string common;
  for (std::int16_t v : {spec.lineHeight, spec.base, spec.scaleW, spec.scaleH,
                         static_cast<std::int16_t>(spec.pages.size())}) {
    put(common, static_cast<std::uint16_t>(v), 2);
  }
  put(common, spec.flags, 1);
  put(common, 0, 4);
  block(2, common);
  std::string pages;
  // Names are written at their own length plus a zero byte, without padding: "test.png" takes 9
  // bytes.
  for (const std::string& page : spec.pages) {
    pages += page;
    pages.push_back('\0');
  }
  block(3, pages);
  std::string chars;
  // A character takes 20 bytes: 4 for the id, 14 for the seven measures, and one each for the last
  // two.
  for (const BmChar& c : spec.chars) {
    put(chars, c.id, 4);
    for (std::int16_t v : {c.x, c.y, c.width, c.height, c.xOffset, c.yOffset, c.xAdvance}) {
      put(chars, static_cast<std::uint16_t>(v), 2);
    }
    put(chars, c.page, 1);
    put(chars, 15, 1);
  }
  block(4, chars, spec.charsBlockSize);
  // Without pairs the block is left out, unless a size is forced: then a header with that size is
  // written and no data follows.
  if (!spec.kerning.empty() || spec.kerningBlockSize) {
    std::string kerning;
    for (const BmKerning& k : spec.kerning) {
      put(kerning, k.first, 4);
      put(kerning, k.second, 4);
      put(kerning, static_cast<std::uint16_t>(k.amount), 2);
    }
    block(5, kerning, spec.kerningBlockSize);
  }
  return out;
}

inline void WriteBmFont(const std::filesystem::path& path, const BmFontSpec& spec) {
  // A bare file name has an empty parent path, which must not reach create_directories.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << EncodeBmFont(spec);
}

}  // namespace vantorq::test
