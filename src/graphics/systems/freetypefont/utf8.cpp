/*
 * Decodes UTF-8 byte by byte, and counts and validates text with the same automaton. A lead byte
 * leaves its payload bits in codePoint_ and picks the state that decides which continuation bytes
 * may follow; the last one leads back to kAccept and makes Feed return true.
 */
#include "graphics/systems/freetypefont/utf8.h"

namespace vantorq::rendering {

bool Utf8Decoder::Feed(std::uint8_t b) {
  const auto continuation = [&](std::uint8_t low, std::uint8_t high, State next) {
    if (b < low || b > high) {
      state_ = kReject;
      return false;
    }
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    codePoint_ = (codePoint_ << 6) | (b & 0x3Fu);
    state_ = next;
    return next == kAccept;
  };
  switch (state_) {
    case kReject:
      return false;
    case kAccept:
      if (b < 0x80) {
        codePoint_ = b;
        return true;
      }
      // C0 and C1 could only start overlong forms of ASCII, so two-byte leads begin at C2.
      if (b >= 0xC2 && b <= 0xDF) {
        codePoint_ = b & 0x1Fu;
        state_ = kOne;
      } else if (b >= 0xE0 && b <= 0xEF) {
        codePoint_ = b & 0x0Fu;
        state_ = b == 0xE0 ? kE0 : (b == 0xED ? kED : kTwo);
      } else if (b >= 0xF0 && b <= 0xF4) {
        codePoint_ = b & 0x07u;
        state_ = b == 0xF0 ? kF0 : (b == 0xF4 ? kF4 : kThree);
      } else {
        state_ = kReject;
      }
      return false;
    case kOne:
      return continuation(0x80, 0xBF, kAccept);
    case kTwo:
      return continuation(0x80, 0xBF, kOne);
    case kThree:
      return continuation(0x80, 0xBF, kTwo);
    case kE0:  // no overlong three-byte forms
      return continuation(0xA0, 0xBF, kOne);
    case kED:  // no surrogates
      return continuation(0x80, 0x9F, kOne);
    case kF0:  // no overlong four-byte forms
      return continuation(0x90, 0xBF, kTwo);
    case kF4:  // nothing above U+10FFFF
      return continuation(0x80, 0x8F, kTwo);
  }
  return false;
}

std::size_t CountCodePoints(std::string_view text) {
  Utf8Decoder decoder;
  std::size_t count = 0;
  for (const char c : text) {
    if (decoder.Feed(static_cast<std::uint8_t>(c))) ++count;
    if (decoder.Rejected()) break;
  }
  return count;
}

bool IsValidUtf8(std::string_view text) {
  Utf8Decoder decoder;
  for (const char c : text) {
    if (c == '\0') break;
    decoder.Feed(static_cast<std::uint8_t>(c));
    if (decoder.Rejected()) return false;
  }
  // A text that ends inside a sequence is in another state here and fails.
  return decoder.Accepting();
}

}  // namespace vantorq::rendering
