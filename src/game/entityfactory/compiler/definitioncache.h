#pragma once
// Binary caches of compiled definitions, written beside their sources: the
// interface cache, and per entity file its blueprints (".pcb") and its parsed
// definitions (".pce").
//
// A cache file is a header (magic "VQDC", format version, kind, payload size,
// FNV-1a hash of the payload) followed by the payload in cereal's binary
// layout. A reader refuses a file whose header, size or hash does not match
// by throwing CacheError, so that a truncated, foreign or stale cache is
// rebuilt from its source instead of being trusted.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/entityfactory/compiler/componentinterface.h"
#include "game/entityfactory/compiler/entityblueprint.h"
#include "game/entityfactory/compiler/entitydefinitionparser.h"

namespace vantorq::definitioncache {

// Raised format versions make every older cache stale.
inline constexpr std::uint32_t kFormatVersion = 1;

enum class Kind : std::uint8_t { Interfaces = 1, Blueprints = 2, Definitions = 3 };

class CacheError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The payloads alone: the record layouts without the file header.
std::string SerializeInterfaces(const std::vector<ComponentInterfaceDefinition>& definitions);
std::string SerializeBlueprints(const BlueprintMap& blueprints);
std::string SerializeDefinitions(const std::vector<EntityDefinition>& definitions);
std::vector<ComponentInterfaceDefinition> DeserializeInterfaces(const std::string& payload);
BlueprintMap DeserializeBlueprints(const std::string& payload);
std::vector<EntityDefinition> DeserializeDefinitions(const std::string& payload);

// Whole files. Writers replace the file as one step; readers throw CacheError
// naming the path for anything but a whole cache of this format and kind.
void WriteInterfaceCache(const std::filesystem::path& path,
                         const std::vector<ComponentInterfaceDefinition>& definitions);
std::vector<ComponentInterfaceDefinition> ReadInterfaceCache(const std::filesystem::path& path);
void WriteBlueprintCache(const std::filesystem::path& path, const BlueprintMap& blueprints);
BlueprintMap ReadBlueprintCache(const std::filesystem::path& path);
void WriteDefinitionCache(const std::filesystem::path& path,
                          const std::vector<EntityDefinition>& definitions);
std::vector<EntityDefinition> ReadDefinitionCache(const std::filesystem::path& path);

}  // namespace vantorq::definitioncache
