#pragma once
// Binary caches of compiled definitions, written beside their sources: the
// interface cache, and per entity file its blueprints (".pcb") and its parsed
// definitions (".pce"). A file is the record layout in cereal's binary
// archive and nothing else: no header, no check of where it came from.
//
// The reader takes the bytes from memory and checks every count against the
// bytes left before anything is sized by it, so that a crafted length cannot
// make it allocate more than the file could hold.

#include <cereal/details/helpers.hpp>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "game/entityfactory/compiler/componentinterface.h"
#include "game/entityfactory/compiler/entityblueprint.h"
#include "game/entityfactory/compiler/entitydefinitionparser.h"

namespace vantorq::definitioncache {

// The archive's error: a read that runs short, a malformed count or flag, a
// failed write. It is not a RuntimeError.
class CacheError : public cereal::Exception {
 public:
  using cereal::Exception::Exception;
};

// The layouts alone, in memory.
std::string SerializeInterfaces(const std::vector<ComponentInterfaceDefinition>& definitions);
std::string SerializeBlueprints(const BlueprintMap& blueprints);
std::string SerializeDefinitions(const std::vector<EntityDefinition>& definitions);
std::vector<ComponentInterfaceDefinition> DeserializeInterfaces(const std::string& payload);
BlueprintMap DeserializeBlueprints(const std::string& payload);
std::vector<EntityDefinition> DeserializeDefinitions(const std::string& payload);
// Walks the definition layout of the payload as DeserializeDefinitions reads
// it, failing with the same error at the same byte, but builds no record.
void CheckDefinitions(std::string_view payload);

// Whole files. Writers replace the file whole (file::WriteReplacing), so a
// kill on the way leaves the old file or none; readers read a missing file
// as empty. Both throw CacheError.
void WriteInterfaceCache(const std::filesystem::path& path,
                         const std::vector<ComponentInterfaceDefinition>& definitions);
std::vector<ComponentInterfaceDefinition> ReadInterfaceCache(const std::filesystem::path& path);
void WriteBlueprintCache(const std::filesystem::path& path, const BlueprintMap& blueprints);
BlueprintMap ReadBlueprintCache(const std::filesystem::path& path);
void WriteDefinitionCache(const std::filesystem::path& path,
                          const std::vector<EntityDefinition>& definitions);
std::vector<EntityDefinition> ReadDefinitionCache(const std::filesystem::path& path);
// Reads a definition cache and checks it with CheckDefinitions: it fails
// where ReadDefinitionCache fails, with the same error, but builds no
// records; it returns the file's bytes for DeserializeDefinitions, for when
// the records are wanted.
std::string CheckDefinitionCache(const std::filesystem::path& path);

}  // namespace vantorq::definitioncache
