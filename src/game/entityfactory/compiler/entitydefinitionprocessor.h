#pragma once
// Compiles the entity definitions into the blueprint library: reads the
// interface file, loads the entity file and, depth first, every file it pulls
// in with '#require "path"' lines, parses and builds each one, keeps binary
// caches beside the sources when caching is on, and validates the whole set.
// All of it happens in the constructor.

#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "game/entityfactory/compiler/componentinterface.h"
#include "game/entityfactory/compiler/entityblueprint.h"
#include "game/entityfactory/compiler/entitydefinitionparser.h"
#include "game/entityfactory/compiler/typevalidator.h"

namespace vantorq {

// The files named by '#require "..."' lines, in text order. Lines inside
// block comments and behind "//" do not count.
std::vector<std::string> ExtractRequires(std::string_view text);

class EntityDefinitionProcessor {
 public:
  // Caching follows the "enable-pcb-generation" switch.
  EntityDefinitionProcessor(const std::filesystem::path& entityFile,
                            const std::filesystem::path& interfaceFile);
  EntityDefinitionProcessor(const std::filesystem::path& entityFile,
                            const std::filesystem::path& interfaceFile, bool caching);

  std::vector<ComponentInterfaceDefinition> componentInterfaceDefinitions;
  BlueprintMap blueprints;
  // Entity files that could not be loaded (read, parse or build errors).
  std::vector<std::filesystem::path> failedFiles;

 private:
  void Compile(const std::filesystem::path& entityFile, const std::filesystem::path& interfaceFile);
  void LoadInterfaces(const std::filesystem::path& interfaceFile,
                      const std::filesystem::path& baseDirectory);
  void LoadDefinitionsAndBuildBlueprintsRecursive(const std::string& file, int depth,
                                                  bool& allCached);
  void ValidateEntityUniqueness();
  void ValidateEntityInheritance();
  void ValidateComponentPropertyTypes();
  void GatherInheritance(const std::vector<EntityDefinition>& fileDefinitions,
                         const EntityDefinition& definition, std::vector<std::string>& list);
  void DeleteWrittenCaches();

  bool caching_;
  std::unordered_map<std::string, PropertyTypeCheck> typeValidators;
  std::unordered_set<std::string> processedFiles;
  std::deque<std::filesystem::path> directoryStack;
  DefinitionStore definitionsByFile;
  // Its game-object check looks names up in definitionsByFile.
  TypeValidator typeValidator_{definitionsByFile};
  std::unordered_set<std::string> writtenCacheFiles;
  // The checked bytes of the definition caches read, by resolved path: they
  // join definitionsByFile when the set is validated.
  std::unordered_map<std::string, std::string> encodedDefinitions_;
  // The interfaces were compiled in this run: no entity cache was built
  // against them, wherever it lies and whatever its source is called.
  bool interfacesCompiled_ = false;
};

// Deletes the ".pcb" and ".pce" files under the folder (and its subfolders)
// that sit beside their own ".vscm" source; any other file is left alone. A
// deletion that fails throws the file system's error.
void DeleteDefinitionCaches(const std::filesystem::path& folder);

}  // namespace vantorq
