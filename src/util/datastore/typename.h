/*
 * Maps a type to a fixed text at compile time: each TypeName specialization holds one name, and
 * TypeNameOf<T> is the short way to read it.
 */
#pragma once
// Type names for the configuration's conversion warnings, written the same
// on every compiler.

#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "common/enums/cursorid.h"
#include "common/enums/drawlayer.h"
#include "common/enums/keys.h"
#include "common/enums/windowmode.h"

namespace vantorq {

// Declared without a body, so using TypeNameOf with a type not listed below stops the build
// instead of logging a blank name.
template <class T>
struct TypeName;

// The macro splits its arguments at commas, so a type with a bare comma between its template
// arguments needs an alias first. The closing semicolon comes from the use.
#define VANTORQ_TYPE_NAME(type, text)          \
  template <>                                  \
  struct TypeName<type> {                      \
    static constexpr const char* value = text; \
  }

VANTORQ_TYPE_NAME(bool, "bool");
VANTORQ_TYPE_NAME(int, "int");
VANTORQ_TYPE_NAME(unsigned short, "unsigned short");
VANTORQ_TYPE_NAME(float, "float");
VANTORQ_TYPE_NAME(glm::vec2, "glm::vec<2,float,0>");
VANTORQ_TYPE_NAME(glm::ivec2, "glm::vec<2,int,0>");
VANTORQ_TYPE_NAME(glm::vec3, "glm::vec<3,float,0>");
VANTORQ_TYPE_NAME(std::vector<glm::vec2>, "std::vector<glm::vec<2,float,0>>");
VANTORQ_TYPE_NAME(WindowMode, "enum vantorq::WindowMode");
VANTORQ_TYPE_NAME(WindowState, "enum vantorq::WindowState");
VANTORQ_TYPE_NAME(Key, "enum vantorq::Key");
VANTORQ_TYPE_NAME(CursorID, "enum vantorq::CursorID");
VANTORQ_TYPE_NAME(rendering::DrawLayer, "enum vantorq::rendering::DrawLayer");

#undef VANTORQ_TYPE_NAME

template <class T>
inline constexpr const char* TypeNameOf = TypeName<T>::value;

}  // namespace vantorq
