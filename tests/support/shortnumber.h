#pragma once
// A float as short text for readable expectations: std::to_string without
// its trailing zeros ("0.5", "75", "61.132076").

#include <string>

namespace vantorq::test {

inline std::string ShortNumber(float value) {
  std::string text = std::to_string(value);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace vantorq::test
