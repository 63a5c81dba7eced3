#pragma once
// Entity definition files: "[Name : Parent, ...] (tag, ...)" headers, each
// followed by component lines ("@Component" defines one, "!Component" changes
// properties of an inherited one) and their "property = value" lines. Values
// are raw text up to the end of the line; "#", "//" and "/* */" are comments.

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vantorq {

struct EntityHeader {
  std::string name;
  std::vector<std::string> parents;
  std::unordered_set<std::string> tags;

  bool operator==(const EntityHeader&) const = default;
};

struct ComponentDefinition {
  // The marker ("@" or "!") followed by the component name.
  std::string name;
  // Of a property given twice, the first value stays.
  std::unordered_map<std::string, std::string> properties;

  bool operator==(const ComponentDefinition&) const = default;
};

struct EntityDefinition {
  EntityHeader header;
  std::vector<ComponentDefinition> components;

  bool operator==(const EntityDefinition&) const = default;
};

// Appends one record per entity of the text, in file order, and returns true.
// A syntax error throws RuntimeError with the three-line report:
//   unable to parse entity file, error at line <L> column <C>:
//   "<line text>"
//   <C tildes>^- here
bool ParseEntities(std::string::const_iterator first, std::string::const_iterator last,
                   std::vector<EntityDefinition>& definitions);

}  // namespace vantorq
