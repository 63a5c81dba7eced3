/*
 * Turns property texts into typed values in one or two stages. Types with a grammar of their own
 * go through ConvertWith in one parse. Pairs or maps that hold numbers, lists or flags are first
 * read as plain strings, and each string is then converted by another Convert or by
 * stdNumericConversionWrapper. An exception from an inner text leaves the whole conversion, so a
 * caller never gets a partly filled container.
 */
#include "game/valueparsing/valueconverter.h"

#include <cerrno>
#include <climits>

#include "common/platform/runtimeerror.h"

namespace vantorq {
namespace {

using valueparsing::BlankAndCommentSkipper;

// T cannot be deduced from the arguments, so callers name it; it must be default constructible,
// since the parse fills an existing object.
template <class T, class Grammar>
T ConvertWith(const std::string& text, const Grammar& grammar) {
  // The braces value-initialise: a plain default-constructed glm::vec2 may hold unset members.
  T result{};
  // Left-over text has been reported by the parse; the value read stands.
  tryparse::Parse(text, grammar, BlankAndCommentSkipper{}, result);
  return result;
}

// Being noreturn, this and ThrowOutOfRange can end a branch without a return after them.
[[noreturn]] void ThrowInvalidNumber(const std::string& text, const char* typeName) {
  VANTORQ_THROW("unable to convert string to number [str: '" << text << "', dstType: '" << typeName
                                                             << "']");
}

[[noreturn]] void ThrowOutOfRange(const std::string& text, const char* typeName) {
  VANTORQ_THROW("out of range error for convertsion [str: '" << text << "', dstType: '" << typeName
                                                             << "']");
}

// Takes the number at the start of the text, so "7 px" gives 7. typeName serves only the error
// text, which lets the unsigned conversion share this code.
int ReadInt(const std::string& text, const char* typeName) {
  char* end = nullptr;
  // A successful conversion does not clear errno, so an ERANGE left by an earlier call would be
  // taken for this one's.
  errno = 0;
  const long value = valueparsing::StrToLongC(text.c_str(), &end);
  // With no number to read, end stays at the start; this catches the empty text and "abc", which
  // would otherwise pass as 0.
  if (end == text.c_str()) ThrowInvalidNumber(text, typeName);
  // Both tests are needed: where long has 64 bits, 3000000000 converts without ERANGE and only the
  // comparison with INT_MAX stops it; where long is as wide as int, only ERANGE tells.
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX) ThrowOutOfRange(text, typeName);
  return static_cast<int>(value);
}

}  // namespace

std::string ValueConverter<std::string>::Convert(const std::string& text) {
  // The grammar is not run on an empty text. Keys and names from the nested conversions below come
  // through here too, so empty ones stay empty.
  if (text.empty()) return {};
  return ConvertWith<std::string>(text, valueparsing::StringValueParser{});
}

GameObjectName ValueConverter<GameObjectName>::Convert(const std::string& text) {
  return GameObjectName{ConvertWith<std::string>(text, valueparsing::GameObjectParser{})};
}

std::vector<std::string> ValueConverter<std::vector<std::string>>::Convert(
    const std::string& text) {
  return ConvertWith<std::vector<std::string>>(text, valueparsing::ListParser{});
}

std::vector<GameObjectName> ValueConverter<std::vector<GameObjectName>>::Convert(
    const std::string& text) {
  return ConvertWith<std::vector<GameObjectName>>(text, valueparsing::GameObjectListParser{});
}

std::vector<float> ValueConverter<std::vector<float>>::Convert(const std::string& text) {
  return ConvertWith<std::vector<float>>(text, valueparsing::NumberListParser<float>{});
}

std::vector<int> ValueConverter<std::vector<int>>::Convert(const std::string& text) {
  return ConvertWith<std::vector<int>>(text, valueparsing::NumberListParser<int>{});
}

std::map<std::string, std::string> ValueConverter<std::map<std::string, std::string>>::Convert(
    const std::string& text) {
  using Map = std::map<std::string, std::string>;
  // The grammar takes the container as its parameter, so the ordered and the unordered map share
  // one syntax.
  return ConvertWith<Map>(text, valueparsing::MapParser<Map>{});
}

std::unordered_map<std::string, std::string>
ValueConverter<std::unordered_map<std::string, std::string>>::Convert(const std::string& text) {
  using Map = std::unordered_map<std::string, std::string>;
  return ConvertWith<Map>(text, valueparsing::MapParser<Map>{});
}

std::pair<std::string, std::string> ValueConverter<std::pair<std::string, std::string>>::Convert(
    const std::string& text) {
  return ConvertWith<std::pair<std::string, std::string>>(text, valueparsing::PairParser{});
}

std::vector<std::pair<std::string, std::string>>
ValueConverter<std::vector<std::pair<std::string, std::string>>>::Convert(const std::string& text) {
  return ConvertWith<std::vector<std::pair<std::string, std::string>>>(
      text, valueparsing::PairListParser{});
}

glm::vec2 ValueConverter<glm::vec2>::Convert(const std::string& text) {
  return ConvertWith<glm::vec2>(text, valueparsing::Vec2Parser{});
}

// "<{0.5, coin}, {0.25, gem}>" is first read as string pairs, then becomes (0.5, coin) and (0.25,
// gem). Text order and duplicates are kept.
std::vector<std::pair<float, std::string>>
ValueConverter<std::vector<std::pair<float, std::string>>>::Convert(const std::string& text) {
  std::vector<std::pair<float, std::string>> result;
  // The loop binds directly to the returned temporary and so keeps it alive to its end; the
  // references to number and name rely on that.
  for (const auto& [number, name] :
       ValueConverter<std::vector<std::pair<std::string, std::string>>>::Convert(text)) {
    const float value = stdNumericConversionWrapper<float>(number);
    result.emplace_back(value, ValueConverter<std::string>::Convert(name));
  }
  return result;
}

std::map<std::string, std::vector<std::string>>
ValueConverter<std::map<std::string, std::vector<std::string>>>::Convert(const std::string& text) {
  std::map<std::string, std::vector<std::string>> result;
  for (const auto& [key, list] :
       ValueConverter<std::map<std::string, std::string>>::Convert(text)) {
    auto values = ValueConverter<std::vector<std::string>>::Convert(list);
    // Assigning through [] lets a later key replace an earlier one that reads the same; emplace
    // would keep the first.
    result[ValueConverter<std::string>::Convert(key)] = std::move(values);
  }
  return result;
}

std::map<std::string, float> ValueConverter<std::map<std::string, float>>::Convert(
    const std::string& text) {
  std::map<std::string, float> result;
  for (const auto& [key, number] :
       ValueConverter<std::map<std::string, std::string>>::Convert(text)) {
    // The right side of an assignment is evaluated first, so a bad number throws before the key is
    // read again.
    result[ValueConverter<std::string>::Convert(key)] = stdNumericConversionWrapper<float>(number);
  }
  return result;
}

// Reads in three steps: '{{hit, "{Spark, true}"}}' gives hit with a pair text, that text gives
// Spark and true as strings, and the second string becomes the bool.
std::map<std::string, std::pair<std::string, bool>> ValueConverter<
    std::map<std::string, std::pair<std::string, bool>>>::Convert(const std::string& text) {
  std::map<std::string, std::pair<std::string, bool>> result;
  for (const auto& [key, pairText] :
       ValueConverter<std::map<std::string, std::string>>::Convert(text)) {
    const auto [first, flag] =
        ValueConverter<std::pair<std::string, std::string>>::Convert(pairText);
    const std::string word = ValueConverter<std::string>::Convert(flag);
    // The match is exact, so "True" or "1" throws instead of counting as false.
    if (word != "true" && word != "false") {
      VANTORQ_THROW("invalid flag, want true or false [value: '" << flag << "']");
    }
    result[ValueConverter<std::string>::Convert(key)] = {
        ValueConverter<std::string>::Convert(first), word == "true"};
  }
  return result;
}

template <>
int stdNumericConversionWrapper<int>(const std::string& text) {
  return ReadInt(text, "int");
}

template <>
unsigned int stdNumericConversionWrapper<unsigned int>(const std::string& text) {
  // Read as a signed int, so -1 wraps to the largest value and anything
  // above the largest int is out of range.
  return static_cast<unsigned int>(ReadInt(text, "unsigned int"));
}

// Works as ReadInt does, but needs no comparison with limits because the text is converted
// straight to float.
template <>
float stdNumericConversionWrapper<float>(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const float value = valueparsing::StrToFloatC(text.c_str(), &end);
  if (end == text.c_str()) ThrowInvalidNumber(text, "float");
  // "1e39" lies above the largest float, about 3.4e38, and ends here; the text "inf" is no
  // overflow and passes.
  if (errno == ERANGE) ThrowOutOfRange(text, "float");
  return value;
}

}  // namespace vantorq
