#pragma once
// Text helpers that a signal handler may use: no allocation, no locale, no
// lock. Each appends to buffer[at..size) and returns the new end; the text is
// cut where the buffer ends (one byte stays free for a terminator).

#include <cstddef>
#include <cstdint>

namespace vantorq::signalsafe {

inline std::size_t AppendText(char* buffer, std::size_t at, std::size_t size, const char* text) {
  // An end at or past the buffer's (never wrapped round by at + 1) writes nothing.
  if (at >= size) return at;
  while (text && *text && size - at > 1) buffer[at++] = *text++;
  buffer[at] = '\0';
  return at;
}

inline std::size_t AppendHex(char* buffer, std::size_t at, std::size_t size, std::uint64_t value) {
  char digits[19] = "0x";
  int n = 0;
  char reversed[16];
  do {
    reversed[n++] = "0123456789abcdef"[value & 0xF];
    value >>= 4;
  } while (value != 0 && n < 16);
  int i = 2;
  while (n > 0) digits[i++] = reversed[--n];
  digits[i] = '\0';
  return AppendText(buffer, at, size, digits);
}

// Zero-padded to `width` digits when width > 0.
inline std::size_t AppendDecimal(char* buffer, std::size_t at, std::size_t size, long value,
                                 int width = 0) {
  char digits[24];
  int n = 0;
  unsigned long v =
      value < 0 ? static_cast<unsigned long>(-value) : static_cast<unsigned long>(value);
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0 && n < 22);
  while (n < width && n < 22) digits[n++] = '0';
  if (value < 0) at = AppendText(buffer, at, size, "-");
  char forward[24];
  int i = 0;
  while (n > 0) forward[i++] = digits[--n];
  forward[i] = '\0';
  return AppendText(buffer, at, size, forward);
}

}  // namespace vantorq::signalsafe
