#pragma once
// One configuration value. It is kept as text only; each reader chooses the
// type with as<T>(). A text that does not parse never throws: the reader gets
// the type's zero value (or the components read so far) and one warning.
//
//   int monitor = config::GetValue("window.monitor").as<int>();
//   config::GetValue("window.mode") = DataValue().FromValue(WindowMode::Windowed);

#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "common/enums/cursorid.h"
#include "common/enums/drawlayer.h"
#include "common/enums/keys.h"
#include "common/enums/windowmode.h"

namespace vantorq {

class DataValue {
 public:
  DataValue() = default;
  DataValue(std::string text) : text_(std::move(text)) {}  // NOLINT: texts convert freely
  DataValue(const char* text) : text_(text) {}             // NOLINT
  explicit DataValue(bool value);
  explicit DataValue(int value);
  explicit DataValue(float value);
  explicit DataValue(double value);
  explicit DataValue(glm::ivec2 value);
  explicit DataValue(glm::vec3 value);
  explicit DataValue(Key value);

  // bool, int, unsigned short, float, glm::vec2, glm::ivec2, glm::vec3,
  // std::vector<glm::vec2>, WindowMode, WindowState, rendering::DrawLayer, CursorID.
  template <class T>
  T as() const;

  // Sets the text to the value's name: WindowMode, WindowState,
  // rendering::DrawLayer, Key. A value without a name gives the empty text.
  template <class E>
  DataValue& FromValue(const E& value);

  const std::string& GetText() const { return text_; }

  friend bool operator==(const DataValue& a, const DataValue& b) { return a.text_ == b.text_; }

 private:
  std::string text_;
};

template <>
bool DataValue::as<bool>() const;
template <>
int DataValue::as<int>() const;
template <>
unsigned short DataValue::as<unsigned short>() const;
template <>
float DataValue::as<float>() const;
template <>
glm::vec2 DataValue::as<glm::vec2>() const;
template <>
glm::ivec2 DataValue::as<glm::ivec2>() const;
template <>
glm::vec3 DataValue::as<glm::vec3>() const;
template <>
std::vector<glm::vec2> DataValue::as<std::vector<glm::vec2>>() const;
template <>
WindowMode DataValue::as<WindowMode>() const;
template <>
WindowState DataValue::as<WindowState>() const;
template <>
rendering::DrawLayer DataValue::as<rendering::DrawLayer>() const;
template <>
CursorID DataValue::as<CursorID>() const;

template <>
DataValue& DataValue::FromValue<WindowMode>(const WindowMode&);
template <>
DataValue& DataValue::FromValue<WindowState>(const WindowState&);
template <>
DataValue& DataValue::FromValue<rendering::DrawLayer>(const rendering::DrawLayer&);
template <>
DataValue& DataValue::FromValue<Key>(const Key&);

}  // namespace vantorq
