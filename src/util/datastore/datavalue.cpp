/*
 * Converts configuration values between typed form and the text that DataValue stores.
 * Constructors and FromValue() write text_, through the Text overloads for numbers and through
 * NameOf() and the enum tables for names. as<T>() goes the other way: Convert() runs a
 * NumberReader through the matching Parse overload, and ConvertEnum() looks the whole text up in a
 * name table. Nothing is cached, so each as<T>() call parses again and a bad text warns again.
 */
#include "util/datastore/datavalue.h"

#include <map>

#include "common/log/log.h"
#include "util/datastore/enumtables.h"
#include "util/datastore/typename.h"
#include "util/text/conversion.h"

namespace vantorq {

namespace {

// The Text and Parse overloads must stand above Convert(). For types such as int or glm::vec2 the
// template finds only overloads declared before it.
std::string Text(bool value) { return ToString<bool>(value); }
std::string Text(int value) { return ToString<std::int64_t>(value); }
std::string Text(unsigned short value) { return ToString<std::int64_t>(value); }
std::string Text(float value) { return ToString<double>(value); }
std::string Text(const glm::vec2& v) { return Text(v.x) + " " + Text(v.y); }
std::string Text(const glm::ivec2& v) { return Text(v.x) + " " + Text(v.y); }
std::string Text(const glm::vec3& v) { return Text(v.x) + " " + Text(v.y) + " " + Text(v.z); }
// Each point ends with a space, the last one too; an empty list gives the empty text.
std::string Text(const std::vector<glm::vec2>& points) {
  std::string text;
  for (const auto& p : points) text += Text(p.x) + " " + Text(p.y) + " ";
  return text;
}

bool Parse(util::NumberReader& in, bool& v) { return in.Read(v); }
bool Parse(util::NumberReader& in, int& v) { return in.Read(v); }
bool Parse(util::NumberReader& in, unsigned short& v) { return in.Read(v); }
bool Parse(util::NumberReader& in, float& v) { return in.Read(v); }
// && reads x before y and stops at the first failure: "1280" read as an ivec2 sets x to 1280, then
// fails on y, so Convert() warns.
bool Parse(util::NumberReader& in, glm::vec2& v) { return in.Read(v.x) && in.Read(v.y); }
bool Parse(util::NumberReader& in, glm::ivec2& v) { return in.Read(v.x) && in.Read(v.y); }
bool Parse(util::NumberReader& in, glm::vec3& v) {
  return in.Read(v.x) && in.Read(v.y) && in.Read(v.z);
}
// "1 2 3" gives the single point (1, 2) and succeeds, dropping the 3; an empty text succeeds with
// no points.
bool Parse(util::NumberReader& in, std::vector<glm::vec2>& points) {
  while (true) {
    glm::vec2 point(0.0f);
    // A lone number at the very end closes the list; anything unreadable fails it.
    if (!in.Read(point.x)) return in.AtEnd();
    if (!in.Read(point.y)) return in.AtEnd();
    // Points stored before an unreadable part stay in the list, so Convert() returns them along
    // with the warning.
    points.push_back(point);
  }
}

// A number is read as far as it goes: "12abc" is 12 and "1,5" is 1, with no
// warning. Only a text where no value starts (or one out of range) warns.
template <class T>
T Convert(const std::string& text) {
  // The braces zero the value, so a failed read doesn't return indeterminate data.
  T value{};
  util::NumberReader reader(text);
  if (!Parse(reader, value)) {
    VANTORQ_LOG_WARN("unable to parse datastore value '"
                     << text << "' to type '" << TypeNameOf<T> << "' retuning default value '"
                     << Text(value) << "'");
  }
  return value;
}

template <class E>
E ConvertEnum(const std::string& text, const std::map<std::string, E>& names) {
  // The whole text must equal a name, case included; unlike numbers, "Windowed " with a trailing
  // space is not found.
  auto it = names.find(text);
  if (it != names.end()) return it->second;
  VANTORQ_LOG_WARN("unable to map enum value '"
                   << text << "' to type '"
                   << TypeNameOf<E> << "' retuning default value 'static_cast<"
                   << TypeNameOf<E> << ">(0)'");
  return static_cast<E>(0);
}

template <class E>
std::string NameOf(const E& value, const std::map<E, std::string>& names) {
  auto it = names.find(value);
  if (it != names.end()) return it->second;
  VANTORQ_LOG_WARN("invalid enum mapping. please rebuild enum mapping for enum '"
                   << TypeNameOf<E> << "'");
  // FromValue() stores this empty text over the old one, so the earlier name is lost.
  return {};
}

}  // namespace

DataValue::DataValue(bool value) : text_(Text(value)) {}
DataValue::DataValue(int value) : text_(Text(value)) {}
DataValue::DataValue(float value) : text_(ToString<double>(value)) {}
// Text(value) would be ambiguous for a double, which converts equally well to bool, int, unsigned
// short and float.
DataValue::DataValue(double value) : text_(ToString<double>(value)) {}
DataValue::DataValue(glm::ivec2 value) : text_(Text(value)) {}
DataValue::DataValue(glm::vec3 value) : text_(Text(value)) {}
// Works before the definition further down because the header declares the FromValue<Key>
// specialization.
DataValue::DataValue(Key value) { FromValue(value); }

// The general as<T>() has no body, so a type without a specialization here compiles but does not
// link.
template <>
bool DataValue::as<bool>() const {
  return Convert<bool>(text_);
}
template <>
int DataValue::as<int>() const {
  return Convert<int>(text_);
}
template <>
unsigned short DataValue::as<unsigned short>() const {
  return Convert<unsigned short>(text_);
}
template <>
float DataValue::as<float>() const {
  return Convert<float>(text_);
}
template <>
glm::vec2 DataValue::as<glm::vec2>() const {
  return Convert<glm::vec2>(text_);
}
template <>
glm::ivec2 DataValue::as<glm::ivec2>() const {
  return Convert<glm::ivec2>(text_);
}
template <>
glm::vec3 DataValue::as<glm::vec3>() const {
  return Convert<glm::vec3>(text_);
}
template <>
std::vector<glm::vec2> DataValue::as<std::vector<glm::vec2>>() const {
  return Convert<std::vector<glm::vec2>>(text_);
}
template <>
WindowMode DataValue::as<WindowMode>() const {
  return ConvertEnum(text_, StringToWindowModeMap());
}
template <>
WindowState DataValue::as<WindowState>() const {
  return ConvertEnum(text_, StringToWindowStateMap());
}
template <>
rendering::DrawLayer DataValue::as<rendering::DrawLayer>() const {
  return ConvertEnum(text_, rendering::StringToDrawLayerMap());
}
template <>
CursorID DataValue::as<CursorID>() const {
  return ConvertEnum(text_, StringToCursorIDMap());
}

// Returning *this lets a caller build and assign a value in one expression.
template <>
DataValue& DataValue::FromValue<WindowMode>(const WindowMode& value) {
  text_ = NameOf(value, WindowModeToStringMap());
  return *this;
}
template <>
DataValue& DataValue::FromValue<WindowState>(const WindowState& value) {
  text_ = NameOf(value, WindowStateToStringMap());
  return *this;
}
template <>
DataValue& DataValue::FromValue<rendering::DrawLayer>(const rendering::DrawLayer& value) {
  text_ = NameOf(value, rendering::DrawLayerToStringMap());
  return *this;
}
template <>
DataValue& DataValue::FromValue<Key>(const Key& value) {
  text_ = NameOf(value, KeyToStringMap());
  return *this;
}

}  // namespace vantorq
