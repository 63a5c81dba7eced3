/*
 * Turns arbitrary bytes into text for a single log line. EscapeOutsideText walks the input once:
 * DecodeUtf8 judges the bytes at the current position, and the piece is copied or replaced by an
 * escape. OutsideText compares the input bytes taken with the whole size to decide on the size
 * note. Backslashes are copied as they are, so the result is for reading, not for decoding back.
 */
#include "common/log/outsidetext.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vantorq::logging {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// The length of the well-formed UTF-8 sequence at `at` and its code point;
// 0 when the bytes there are no UTF-8.
std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t& codePoint) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  // C0 and C1 could only start overlong forms, 80 to BF are continuation bytes, and F5 upward lies
  // beyond Unicode; all of them end in 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
    minimum = 0x10000;
  } else {
    return 0;
  }
  // Checked before the continuation bytes are read, so a sequence cut off at the end counts as
  // invalid.
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    // Each byte adds six bits: E2 80 A8 goes 0x2, 0x80, 0x2028, which is then escaped as a line
    // separator.
    codePoint = (codePoint << 6) | (byte(i) & 0x3F);
  }
  // The minimum rejects overlong forms: E0 80 8A would otherwise decode to 0x0A, a newline spelled
  // in three bytes.
  if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
    return 0;
  return length;
}

// Characters that end or break a line, or turn the direction of what follows,
// in some viewer.
bool NeedsUnicodeEscape(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

std::string ByteEscape(unsigned char byte) {
  switch (byte) {
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:
      return {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
  }
}

std::string UnicodeEscape(char32_t c) {
  // Four digits are enough, as the highest character escaped this way is 0xFEFF.
  return {'\\',         'u', kHex[(c >> 12) & 0xF], kHex[(c >> 8) & 0xF], kHex[(c >> 4) & 0xF],
          kHex[c & 0xF]};
}

}  // namespace

std::string EscapeOutsideText(std::string_view text, std::size_t maxBytes, std::size_t& used) {
  std::string out;
  out.reserve(std::min(text.size(), maxBytes));
  std::size_t at = 0;
  while (at < text.size()) {
    char32_t codePoint = 0;
    const std::size_t length = DecodeUtf8(text, at, codePoint);
    std::string piece;
    std::size_t taken = length;
    if (length == 0) {
      piece = ByteEscape(static_cast<unsigned char>(text[at]));
      // Only one byte is consumed, so a valid character right after a broken one is still
      // recognised and the loop moves on.
      taken = 1;
    } else if (codePoint < 0x20 || codePoint == 0x7F) {
      piece = ByteEscape(static_cast<unsigned char>(codePoint));
    } else if (NeedsUnicodeEscape(codePoint)) {
      piece = UnicodeEscape(codePoint);
    } else {
      piece.assign(text.substr(at, length));
    }
    // The limit counts output bytes, and a piece is never split: with a limit of 5, "abc" and an
    // ESC byte stop at "abc", since "\x1b" would make 7.
    if (out.size() + piece.size() > maxBytes) break;
    out += piece;
    at += taken;
  }
  used = at;
  return out;
}

std::string EscapeOutsideText(std::string_view text) {
  std::size_t used = 0;
  return EscapeOutsideText(text, std::numeric_limits<std::size_t>::max(), used);
}

std::string OutsideText(std::string_view text, std::size_t maxBytes) {
  return OutsideText(text, maxBytes, text.size());
}

std::string OutsideText(std::string_view head, std::size_t maxBytes, std::size_t wholeBytes) {
  std::size_t used = 0;
  std::string out = EscapeOutsideText(head, maxBytes, used);
  const std::size_t whole = std::max(wholeBytes, head.size());
  // The note comes on top of maxBytes: 500 plain letters with a limit of 200 give 200 letters and
  // "... (500 bytes)".
  if (used < whole) out += "... (" + std::to_string(whole) + " bytes)";
  return out;
}

}  // namespace vantorq::logging
