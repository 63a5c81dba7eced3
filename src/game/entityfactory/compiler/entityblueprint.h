#pragma once
// Entity blueprints: an entity definition flattened with its whole
// inheritance, every component with all its property values, checked against
// the component interfaces.

#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "game/entityfactory/compiler/componentinterface.h"
#include "game/entityfactory/compiler/entitydefinitionparser.h"

namespace vantorq {

struct EntityBlueprint {
  std::string name;
  // The definition's own tags; parents' tags are not inherited.
  std::unordered_set<std::string> tags;
  // "@Component" -> property -> value text.
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> components;
  // Component keys in the order each was first added; creation order.
  std::vector<std::string> componentOrder;

  bool operator==(const EntityBlueprint&) const = default;
};

using BlueprintMap = std::unordered_map<std::string, EntityBlueprint>;
using DefinitionsByFile = std::map<std::string, std::vector<EntityDefinition>>;

// The blueprint key of a component entry: "!Name" gives "@Name".
std::string ComponentKey(const std::string& entryName);

// The tags "intermediate", "i" and "I" mark an abstract entity.
bool IsIntermediate(const std::unordered_set<std::string>& tags);

class EntityBlueprintBuilder {
 public:
  // Builds one blueprint per definition; the first error throws RuntimeError.
  EntityBlueprintBuilder(const DefinitionsByFile& definitionsByFile,
                         const std::vector<ComponentInterfaceDefinition>& interfaces);

  BlueprintMap& GetBlueprints() { return blueprints_; }

 private:
  struct CompileInfo {
    const EntityDefinition* definition;
    const std::vector<EntityDefinition>* fileDefinitions;
    std::string file;
    // Component key -> (chain text, definition name) when first added.
    std::map<std::string, std::pair<std::string, std::string>> firstSeen;
    std::deque<std::string> inheritanceChain;
    // Definitions applied so far; bounds the work of repeated diamonds.
    std::size_t steps = 0;
  };

  void CompileBlueprintRecursivly(const EntityDefinition& definition, EntityBlueprint& blueprint,
                                  int depth, CompileInfo& info);
  void ValidateComponentDefinitionAndPropertyOverwrite(const EntityDefinition& definition,
                                                       const CompileInfo& info);
  void CheckAgainstInterfaces(EntityBlueprint& blueprint, const std::string& file) const;
  const EntityDefinition* FindDefinition(const std::string& name) const;

  const DefinitionsByFile& definitionsByFile_;
  const std::vector<ComponentInterfaceDefinition>& interfaces_;
  BlueprintMap blueprints_;
};

}  // namespace vantorq
