#pragma once
// A validating UTF-8 decoder: a nine-state automaton that accepts exactly the
// well-formed UTF-8 of RFC 3629 (no overlong forms, no surrogates, nothing
// above U+10FFFF). Once a byte is rejected it stays rejected.

#include <cstdint>
#include <string_view>

namespace vantorq::rendering {

class Utf8Decoder {
 public:
  // True when the byte completed a code point (then CodePoint() holds it).
  bool Feed(std::uint8_t byte);
  bool Accepting() const { return state_ == kAccept; }
  bool Rejected() const { return state_ == kReject; }
  std::uint32_t CodePoint() const { return codePoint_; }

 private:
  enum State : std::uint8_t { kAccept, kReject, kOne, kTwo, kThree, kE0, kED, kF0, kF4 };
  State state_ = kAccept;
  std::uint32_t codePoint_ = 0;
};

// The number of complete code points before the first malformed byte.
std::size_t CountCodePoints(std::string_view text);
// Whether the text up to its first zero byte is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

}  // namespace vantorq::rendering
