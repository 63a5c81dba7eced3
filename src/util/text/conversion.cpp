/*
 * Turns numbers into text and back with std::to_chars and std::from_chars, which ignore the
 * locale. A NumberReader keeps a view of the text and a position; each Read continues where the
 * last one stopped, so successive calls walk through a list such as "1 2 3". The viewed text must
 * outlive the reader.
 */
#include "util/text/conversion.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace vantorq {

template <>
std::string ToString<bool>(bool value) {
  return value ? "true" : "false";
}

template <>
std::string ToString<double>(double value) {
  // Ample for six significant digits with sign and exponent, so the error code is not consulted.
  char buffer[64];
  auto result =
      std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
  return std::string(buffer, result.ptr);
}

template <>
std::string ToString<std::int64_t>(std::int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters.
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, result.ptr);
}

namespace util {

namespace {
// A fixed set, because std::isspace would consult the C locale.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}  // namespace

void NumberReader::SkipSpace() {
  while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
}

bool NumberReader::AtEnd() {
  SkipSpace();
  return pos_ >= text_.size();
}

template <class I>
bool NumberReader::ReadInteger(I& value) {
  SkipSpace();
  const char* first = text_.data() + pos_;
  const char* last = text_.data() + text_.size();
  bool negative = false;
  if (first != last && (*first == '+' || *first == '-')) {
    negative = *first == '-';
    ++first;
  }
  // Read the magnitude wide, then check the range with the sign applied.
  unsigned long long magnitude = 0;
  auto [ptr, ec] = std::from_chars(first, last, magnitude);
  // Without digits the position stays in front of the sign, which remains unread.
  if (ptr == first) return false;
  // Moved before the range checks: "70000" read as unsigned short fails, yet the next Read starts
  // after its digits.
  pos_ = static_cast<std::size_t>(ptr - text_.data());
  if (ec == std::errc::result_out_of_range) return false;
  constexpr auto maxValue = static_cast<unsigned long long>(std::numeric_limits<I>::max());
  if (negative) {
    if constexpr (std::numeric_limits<I>::is_signed) {
      // The negative side reaches one further: for a 32-bit int, -2147483648 passes and
      // -2147483649 is refused.
      if (magnitude > maxValue + 1) return false;
      value = static_cast<I>(-static_cast<long long>(magnitude));
    } else {
      // An unsigned target accepts "-0" but no other negative number, which would otherwise wrap
      // around.
      if (magnitude != 0) return false;
      value = 0;
    }
  } else {
    if (magnitude > maxValue) return false;
    value = static_cast<I>(magnitude);
  }
  return true;
}

bool NumberReader::Read(int& value) { return ReadInteger(value); }
bool NumberReader::Read(unsigned short& value) { return ReadInteger(value); }

bool NumberReader::Read(float& value) {
  SkipSpace();
  const char* first = text_.data() + pos_;
  const char* last = text_.data() + text_.size();
  const char* start = first;
  bool negative = false;
  if (first != last && (*first == '+' || *first == '-')) {
    negative = *first == '-';
    ++first;
  }
  // from_chars takes no sign of its own; a second sign is no number.
  if (first != last && (*first == '+' || *first == '-')) return false;
  float parsed = 0.0f;
  auto [ptr, ec] = std::from_chars(first, last, parsed, std::chars_format::general);
  if (ptr == first) return false;
  // Counted from start, not first, so that the sign is included.
  pos_ += static_cast<std::size_t>(ptr - start);
  if (ec == std::errc::result_out_of_range) return false;
  // "nan", "inf" and "infinity" are texts, not numbers: nothing non-finite
  // reaches gravity, volumes or colours from a file.
  if (!std::isfinite(parsed)) return false;
  value = negative ? -parsed : parsed;
  return true;
}

bool NumberReader::Read(bool& value) {
  int number = 0;
  if (ReadInteger(number) && (number == 0 || number == 1)) {
    value = number == 1;
    return true;
  }
  // Go on from where the integer attempt stopped (after the digits of "2").
  std::string_view rest = text_.substr(pos_);
  // Only the prefix is compared: "trueish" reads as true and leaves "ish".
  if (rest.starts_with("true")) {
    pos_ += 4;
    value = true;
    return true;
  }
  if (rest.starts_with("false")) {
    pos_ += 5;
    value = false;
    return true;
  }
  return false;
}

template <>
bool TryConvert<float>(std::string_view text, float& value) {
  NumberReader reader(text);
  return reader.Read(value);
}

template <>
bool TryConvert<glm::vec3>(std::string_view text, glm::vec3& value) {
  NumberReader reader(text);
  // Stops at the first failure: "1,2,3" sets x to 1, then meets the comma and returns false.
  return reader.Read(value.x) && reader.Read(value.y) && reader.Read(value.z);
}

}  // namespace util
}  // namespace vantorq
