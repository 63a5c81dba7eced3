#pragma once
// Component constructors read their settings with PropertyGet::as<T>: the
// property's text from the creation record, converted to T. A missing or
// unreadable property is reported with the object, component and property.

#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "common/platform/runtimeerror.h"
#include "game/gameobject/componentcreationdata.h"
#include "game/valueparsing/enumtables.h"
#include "game/valueparsing/grammars.h"
#include "game/valueparsing/valueconverter.h"
#include "physics/collisionlayers.h"
#include "util/datastore/enumtables.h"

namespace vantorq {

// How a property text becomes a T: its value converter, unless one of the
// specialisations below says otherwise.
template <class T>
struct PropertyReader {
  static T Read(const std::string& text) { return ValueConverter<T>::Convert(text); }
};

template <class T>
struct NumberPropertyReader {
  static T Read(const std::string& text) { return stdNumericConversionWrapper<T>(text); }
};
template <>
struct PropertyReader<int> : NumberPropertyReader<int> {};
template <>
struct PropertyReader<unsigned int> : NumberPropertyReader<unsigned int> {};
template <>
struct PropertyReader<float> : NumberPropertyReader<float> {};

// A value grammar run over the whole text; left-over text only warns.
template <class T, class Grammar, class Skip = valueparsing::BlankAndCommentSkipper>
struct GrammarPropertyReader {
  static T Read(const std::string& text) {
    T value{};
    tryparse::Parse(text, Grammar{}, Skip{}, value);
    return value;
  }
};
// Only blanks around the word: a comment after it is left-over text.
template <>
struct PropertyReader<bool>
    : GrammarPropertyReader<bool, valueparsing::BoolParser, valueparsing::BlankSkipper> {};
template <>
struct PropertyReader<glm::vec3> : GrammarPropertyReader<glm::vec3, valueparsing::Vec3Parser> {};
template <>
struct PropertyReader<glm::vec4> : GrammarPropertyReader<glm::vec4, valueparsing::Vec4Parser> {};
template <>
struct PropertyReader<std::vector<glm::vec2>>
    : GrammarPropertyReader<std::vector<glm::vec2>, valueparsing::Vec2ListParser> {};

// A lookup in a name table; a name the table lacks gives 0 without an error.
template <class T, const std::map<std::string, T>& (*Names)()>
struct NamePropertyReader {
  static T Read(const std::string& text) { return LookupName(Names(), text); }
};
// A name the table lacks gives WALL (0), without a message.
template <>
struct PropertyReader<FixtureID> {
  static FixtureID Read(const std::string& text) { return FixtureIDFromText(text); }
};
template <>
struct PropertyReader<CollisionLayers>
    : NamePropertyReader<CollisionLayers, CollisionLayersNameMap> {};
template <>
struct PropertyReader<TriggerScope> : NamePropertyReader<TriggerScope, TriggerScopeNameMap> {};
template <>
struct PropertyReader<TweenEquation> : NamePropertyReader<TweenEquation, TweenEquationNameMap> {};
template <>
struct PropertyReader<physics::PhysicsBodyCreatorType>
    : NamePropertyReader<physics::PhysicsBodyCreatorType, PhysicsBodyCreatorTypeNameMap> {};
template <>
struct PropertyReader<TMXObjectShapeType>
    : NamePropertyReader<TMXObjectShapeType, TMXObjectShapeTypeNameMap> {};
template <>
struct PropertyReader<rendering::DrawLayer>
    : NamePropertyReader<rendering::DrawLayer, rendering::StringToDrawLayerMap> {};

// A map from texts to values read as T: a value that does not read fails the
// whole property, with the property's name.
template <class T>
struct MapPropertyReader {
  static std::map<std::string, T> Read(const std::string& text) {
    std::map<std::string, T> result;
    for (const auto& [key, value] :
         ValueConverter<std::map<std::string, std::string>>::Convert(text)) {
      result[key] = PropertyReader<T>::Read(value);
    }
    return result;
  }
};
template <>
struct PropertyReader<std::map<std::string, bool>> : MapPropertyReader<bool> {};
template <>
struct PropertyReader<std::map<std::string, int>> : MapPropertyReader<int> {};
template <>
struct PropertyReader<std::map<std::string, FixtureID>> : MapPropertyReader<FixtureID> {};
template <>
struct PropertyReader<std::map<std::string, CollisionLayers>> : MapPropertyReader<CollisionLayers> {
};

namespace detail {
[[noreturn]] void ThrowMissingProperty(const ComponentCreationData& cd, const std::string& name);
// Warns with the full context and the cause, then throws a short error.
[[noreturn]] void ThrowInvalidProperty(const ComponentCreationData& cd, const std::string& name,
                                       const std::string& value, const std::type_info& type,
                                       const RuntimeError& cause);
}  // namespace detail

class PropertyGet {
 public:
  template <class T>
  static T as(const ComponentCreationData& cd, const std::string& name) {
    if (cd.properties == nullptr) detail::ThrowMissingProperty(cd, name);
    const auto it = cd.properties->find(name);
    if (it == cd.properties->end()) detail::ThrowMissingProperty(cd, name);
    try {
      return PropertyReader<T>::Read(it->second);
    } catch (const RuntimeError& error) {
      detail::ThrowInvalidProperty(cd, name, it->second, typeid(T), error);
    }
  }
};

}  // namespace vantorq
