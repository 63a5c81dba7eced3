/*
 * Fills sixteen bytes from a freshly seeded engine, sets the version and variant bits over them
 * and prints them as hexadecimal.
 */
#include "util/random/uuid.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>

namespace vantorq {

std::string GenerateUuid() {
  // A fresh engine per call, seeded from the OS's random source.
  std::random_device device;
  std::seed_seq seed{device(), device(), device(), device(),
                     device(), device(), device(), device()};
  std::mt19937 engine(seed);

  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t word = engine();
    for (std::size_t b = 0; b < 4; ++b) bytes[i + b] = static_cast<std::uint8_t>(word >> (8 * b));
  }
  // The top two bits become 10, the variant: 0xFF turns into 0xBF.
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);

  std::string text;
  text.reserve(36);
  // Two digits and the terminating zero.
  char hex[3];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
    text += hex;
    // Gives groups of 8, 4, 4, 4 and 12 digits.
    if (i == 3 || i == 5 || i == 7 || i == 9) text += '-';
  }
  return text;
}

}  // namespace vantorq
