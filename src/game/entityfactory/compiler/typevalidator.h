#pragma once
// Load-time checks of property value texts against the type their component
// interface declares. A check returns true when the whole text is a value of
// its type, false (after a warning) when a value is followed by left-over
// text, and throws RuntimeError with a three-line report
// ("unable to parse property, error at line L column C:") when it is not.

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/entityfactory/compiler/entitydefinitionparser.h"

namespace vantorq {

using PropertyTypeCheck = std::function<bool(const std::string&)>;
using DefinitionStore = std::unordered_map<std::string, std::vector<EntityDefinition>>;

class TypeValidator {
 public:
  explicit TypeValidator(const DefinitionStore& definitionsByFile)
      : definitionsByFile_(definitionsByFile) {}

  // "[Name]" where Name names an entity of any loaded file; throws
  // "gameObject not found [name: '<name>']" otherwise.
  bool IsGameObject(const std::string& text) const;

  static bool IsString(const std::string& text);
  static bool IsBool(const std::string& text);
  static bool IsEnum(const std::string& text);
  static bool IsFloat(const std::string& text);
  static bool IsInt(const std::string& text);
  static bool IsVec2(const std::string& text);
  static bool IsVec3(const std::string& text);
  static bool IsVec4(const std::string& text);
  static bool IsList(const std::string& text);
  static bool IsMap(const std::string& text);

  // The eleven checks by type keyword.
  std::unordered_map<std::string, PropertyTypeCheck> Checks() const;

 private:
  const DefinitionStore& definitionsByFile_;
};

}  // namespace vantorq
