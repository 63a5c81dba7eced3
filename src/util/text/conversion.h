#pragma once
// Locale-independent text forms of numbers. Configuration files are shared
// between machines, so neither reading nor writing may follow the user's
// locale (a German locale would otherwise turn 0.5 into "0,5").

#include <cstdint>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

namespace vantorq {

template <class T>
std::string ToString(T value);

// "true" or "false".
template <>
std::string ToString<bool>(bool value);
// 6 significant digits: fixed notation for exponents -4..5, else scientific;
// trailing zeros dropped (0.5, 1280, 1e-05, 1.23457e+06).
template <>
std::string ToString<double>(double value);
template <>
std::string ToString<std::int64_t>(std::int64_t value);

namespace util {

// A forward reader over a text. Each Read skips leading white space, reads
// the longest number it can and leaves the position after it; trailing text
// is not an error. On failure the target is left untouched.
class NumberReader {
 public:
  explicit NumberReader(std::string_view text) : text_(text) {}

  bool Read(int& value);
  bool Read(unsigned short& value);
  bool Read(float& value);
  // An integer that is exactly 0 or 1, else the lower-case word true or false.
  bool Read(bool& value);
  // Skips white space; true when nothing else is left.
  bool AtEnd();

 private:
  void SkipSpace();
  template <class I>
  bool ReadInteger(I& value);

  std::string_view text_;
  std::size_t pos_ = 0;
};

// True when every component was read; components read before a failure keep
// their new values.
template <class T>
bool TryConvert(std::string_view text, T& value);
template <>
bool TryConvert<float>(std::string_view text, float& value);
template <>
bool TryConvert<glm::vec3>(std::string_view text, glm::vec3& value);

}  // namespace util
}  // namespace vantorq
