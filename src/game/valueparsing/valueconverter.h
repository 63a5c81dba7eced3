#pragma once
// Typed values from property value texts. ValueConverter<T>::Convert reads a
// text with the value grammar of T; stdNumericConversionWrapper<T> reads a
// number as the standard library does (leading white space skipped, the
// longest number at the start taken, the rest ignored).
//
// A syntax error throws RuntimeError with the three-line report; text left
// over after a complete value costs a warning and the value read is returned.

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "game/valueparsing/grammars.h"

namespace vantorq {

template <class T>
struct ValueConverter;

#define VANTORQ_DECLARE_VALUE_CONVERTER(...)             \
  template <>                                            \
  struct ValueConverter<__VA_ARGS__> {                   \
    static __VA_ARGS__ Convert(const std::string& text); \
  }

VANTORQ_DECLARE_VALUE_CONVERTER(std::string);
VANTORQ_DECLARE_VALUE_CONVERTER(GameObjectName);
VANTORQ_DECLARE_VALUE_CONVERTER(std::vector<std::string>);
VANTORQ_DECLARE_VALUE_CONVERTER(std::vector<GameObjectName>);
VANTORQ_DECLARE_VALUE_CONVERTER(std::vector<float>);
VANTORQ_DECLARE_VALUE_CONVERTER(std::vector<int>);
VANTORQ_DECLARE_VALUE_CONVERTER(std::map<std::string, std::string>);
VANTORQ_DECLARE_VALUE_CONVERTER(std::unordered_map<std::string, std::string>);
VANTORQ_DECLARE_VALUE_CONVERTER(std::pair<std::string, std::string>);
VANTORQ_DECLARE_VALUE_CONVERTER(std::vector<std::pair<std::string, std::string>>);
VANTORQ_DECLARE_VALUE_CONVERTER(glm::vec2);
// (number, text) items written as pairs: "<{0.5, coin}, {0.25, gem}>".
VANTORQ_DECLARE_VALUE_CONVERTER(std::vector<std::pair<float, std::string>>);
// Keys to lists, each list quoted: '{{a, "<x, y>"}}'. Keys are read as
// strings again; of two keys that read the same, the later in key order wins.
VANTORQ_DECLARE_VALUE_CONVERTER(std::map<std::string, std::vector<std::string>>);
// Keys to numbers: "{{volume, 0.5}, {pitch, 2}}". Keys are read as strings
// again; of two keys that read the same, the later in key order wins. A value
// that is no number throws as stdNumericConversionWrapper<float> does.
VANTORQ_DECLARE_VALUE_CONVERTER(std::map<std::string, float>);
// Keys to (text, flag) pairs, each pair quoted: '{{hit, "{Spark, true}"}}'.
// The flag reads "true" or "false"; anything else throws as a bad value.
VANTORQ_DECLARE_VALUE_CONVERTER(std::map<std::string, std::pair<std::string, bool>>);

// int, unsigned int (read as int and taken as unsigned) and float. Throws
// "unable to convert string to number [...]" when the text starts with no
// number, "out of range error for convertsion [...]" when it does not fit.
// As the standard conversion does, "nan" and "inf" read as floats.
template <class T>
T stdNumericConversionWrapper(const std::string& text);

template <>
int stdNumericConversionWrapper<int>(const std::string& text);
template <>
unsigned int stdNumericConversionWrapper<unsigned int>(const std::string& text);
template <>
float stdNumericConversionWrapper<float>(const std::string& text);

#undef VANTORQ_DECLARE_VALUE_CONVERTER

}  // namespace vantorq
