#pragma once
// Base64 with the standard alphabet and "=" fill.

#include <cstdint>
#include <string>
#include <vector>

namespace vantorq {

// The 44-character text of exactly 32 bytes (a SHA-256 sized digest).
std::string Base64Encode(const std::uint8_t* bytes);

// Decodes up to the first "=" or the first character outside the alphabet;
// whatever follows is ignored.
std::vector<std::uint8_t> Base64Decode(const std::string& text);

}  // namespace vantorq
