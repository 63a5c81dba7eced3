#pragma once
// Tile data of Tiled maps for tests, fuzz seeds and benchmarks: global ids as
// little-endian 32-bit values, zlib-compressed and base64-encoded, as Tiled
// writes <data encoding="base64" compression="zlib">. Needs ZLIB::ZLIB.

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantorq::test {

inline std::string Base64Text(const std::string& bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  std::size_t i = 0;
  auto byte = [&](std::size_t at) { return static_cast<std::uint32_t>(std::uint8_t(bytes[at])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
    for (int shift = 18; shift >= 0; shift -= 6) text += kAlphabet[(group >> shift) & 0x3F];
  }
  const std::size_t left = bytes.size() - i;
  if (left > 0) {
    std::uint32_t group = byte(i) << 16;
    if (left == 2) group |= byte(i + 1) << 8;
    text += kAlphabet[(group >> 18) & 0x3F];
    text += kAlphabet[(group >> 12) & 0x3F];
    text += left == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
    text += '=';
  }
  return text;
}

inline std::string ZlibBytes(const std::string& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  if (compress(reinterpret_cast<Bytef*>(out.data()), &size,
               reinterpret_cast<const Bytef*>(bytes.data()),
               static_cast<uLong>(bytes.size())) != Z_OK) {
    throw std::runtime_error("zlib compress failed");
  }
  out.resize(size);
  return out;
}

inline std::string LittleEndianCells(const std::vector<std::uint32_t>& gids) {
  std::string bytes;
  bytes.reserve(gids.size() * 4);
  for (const std::uint32_t gid : gids) {
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((gid >> shift) & 0xFF);
  }
  return bytes;
}

// The text of a <data> element for these cells, top row first.
inline std::string EncodeTileData(const std::vector<std::uint32_t>& gids) {
  return Base64Text(ZlibBytes(LittleEndianCells(gids)));
}

}  // namespace vantorq::test
