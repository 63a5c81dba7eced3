/*
 * Converts between bytes and Base64 text by regrouping 8-bit bytes into 6-bit indexes. The encoder
 * has no length argument and reads 32 bytes, so the caller must own that many; the decoder takes
 * text of any length.
 */
#include "util/base64/base64.h"

namespace vantorq {

namespace {
const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int AlphabetIndex(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

std::string Base64Encode(const std::uint8_t* bytes) {
  constexpr int kInputSize = 32;
  std::string text;
  text.reserve(44);
  int i = 0;
  // Ten rounds turn bytes 0 to 29 into 40 characters and leave i at 30. The bytes of "Man",
  // 0x4D616E, split into 19, 22, 5, 46: "TWFu".
  for (; i + 3 <= kInputSize; i += 3) {
    std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) |
                          std::uint32_t{bytes[i + 2]};
    for (int shift = 18; shift >= 0; shift -= 6) text += kAlphabet[(group >> shift) & 0x3F];
  }
  // Two bytes are left; the missing third is taken as zero.
  std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
  for (int shift = 18; shift >= 6; shift -= 6) text += kAlphabet[(group >> shift) & 0x3F];
  text += '=';
  return text;
}

std::vector<std::uint8_t> Base64Decode(const std::string& text) {
  std::vector<std::uint8_t> result;
  result.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t group = 0;
  int collected = 0;
  for (char c : text) {
    int index = AlphabetIndex(c);
    if (index < 0) break;  // "=" or a foreign character ends the text
    group = (group << 6) | static_cast<std::uint32_t>(index);
    if (++collected == 4) {
      result.push_back(static_cast<std::uint8_t>(group >> 16));
      result.push_back(static_cast<std::uint8_t>(group >> 8));
      result.push_back(static_cast<std::uint8_t>(group));
      group = 0;
      collected = 0;
    }
  }
  // Two leftover characters carry 12 bits, the low 4 being fill: "TQ" is 19 and 16, together 1232,
  // and shifting by 4 gives 77, "M". Three carry 18 bits with 2 of fill. A single one is too short
  // for a byte and is dropped.
  if (collected == 2) {
    result.push_back(static_cast<std::uint8_t>(group >> 4));
  } else if (collected == 3) {
    result.push_back(static_cast<std::uint8_t>(group >> 10));
    result.push_back(static_cast<std::uint8_t>(group >> 2));
  }
  return result;
}

}  // namespace vantorq
