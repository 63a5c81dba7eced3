#pragma once
// Component interface definitions: for every component an entity definition
// may name, the properties it accepts with their type, allowed values and
// default. Read from the interface file ("[@Name -> @Linked]" headers followed
// by "property = type (allowed, values), default" lines).

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantorq {

struct ComponentInterfaceAccess {
  // "float", "bool", "string", "enum", "vec2", "vec3", "vec4", "list", "map",
  // "gameObject" or "int".
  std::string type;
  // Empty: any value is allowed.
  std::vector<std::string> validValues;
  // Absent: every non-intermediate entity using the component must set it.
  std::optional<std::string> defaultValue;

  bool operator==(const ComponentInterfaceAccess&) const = default;
};

struct ComponentInterfaceHeader {
  std::string name;
  std::vector<std::string> linkedComponents;
};

struct ComponentInterfaceDefinition {
  // "@" + component name, the registry key.
  std::string name;
  std::vector<std::string> linkedComponents;
  std::unordered_map<std::string, ComponentInterfaceAccess> properties;

  bool operator==(const ComponentInterfaceDefinition&) const = default;
};

// Appends the definitions of the text in file order. True when the whole text
// was read; false when it does not begin with a definition (the rest is then
// logged as unparsed unless the text is empty). A syntax error after the first
// "[" throws valueparsing::ExpectationFailure.
bool ParseComponentInterfaces(std::string::const_iterator first, std::string::const_iterator last,
                              std::vector<ComponentInterfaceDefinition>& definitions);

struct ComponentDefinitionValidator {
  // Throws RuntimeError at the first default that is not among its property's
  // allowed values.
  static void Validate(std::vector<ComponentInterfaceDefinition> definitions);
};

// "[a,b]" for ("a", "b"), "," and "[]"; the bracket text alone when empty.
template <class Sequence>
std::string ListToString(const Sequence& strings, std::string_view separator,
                         std::string_view brackets) {
  if (strings.empty()) return std::string(brackets);
  std::string text(1, brackets[0]);
  bool first = true;
  for (const auto& s : strings) {
    if (!first) text += separator;
    text += s;
    first = false;
  }
  text += brackets[1];
  return text;
}

}  // namespace vantorq
