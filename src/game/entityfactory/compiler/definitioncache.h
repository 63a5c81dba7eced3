#pragma once
// Binary caches of compiled definitions, written beside their sources: the
// interface cache, and per entity file its blueprints (".pcb") and its parsed
// definitions (".pce").
//
// A cache file is a header (magic "VQDC", format version, kind, body size,
// FNV-1a hash of the body over 8-byte words) followed by the body: the stamp (what the cache
// was made from) and then the payload, both in cereal's binary layout. A
// reader refuses a file whose header, size or hash does not match, or whose
// body cannot be read whole, by throwing CacheError, so that a truncated,
// foreign or stale cache is rebuilt from its source instead of being
// trusted. Counts in the body are checked against the bytes left before
// anything is sized by them.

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
inline constexpr std::uint32_t kFormatVersion = 2;

enum class Kind : std::uint8_t { Interfaces = 1, Blueprints = 2, Definitions = 3 };

class CacheError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file as the cache saw it: a cache is used only while its source still
// matches the record it was written with.
struct SourceRecord {
  std::string path;  // absolute (a relative one is made absolute and normal)
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // last-write time, nanoseconds
  bool operator==(const SourceRecord&) const = default;
};

// The record of the file as it is now; CacheError when it cannot be looked at.
SourceRecord DescribeSource(const std::filesystem::path& path);

struct CacheStamp {
  SourceRecord source;
  // Entity caches: the interface file their blueprints were built against.
  SourceRecord interfaces;
  // Entity caches: the file's '#require' names in text order, so that a
  // cached load never opens the source.
  std::vector<std::string> requiredFiles;
  // Blueprint caches: the size of the definition cache written beside, so
  // that a load needing only the blueprints can check it without reading it.
  std::uint64_t definitionCacheSize = 0;
  bool operator==(const CacheStamp&) const = default;
};

// The payloads alone: the record layouts without the file header.
std::string SerializeInterfaces(const std::vector<ComponentInterfaceDefinition>& definitions);
std::string SerializeBlueprints(const BlueprintMap& blueprints);
std::string SerializeDefinitions(const std::vector<EntityDefinition>& definitions);
std::vector<ComponentInterfaceDefinition> DeserializeInterfaces(const std::string& payload);
BlueprintMap DeserializeBlueprints(const std::string& payload);
std::vector<EntityDefinition> DeserializeDefinitions(const std::string& payload);

// Whole files. Writers replace the file as one step, return its size and
// throw RuntimeError when it cannot be written; readers throw CacheError naming the path for
// anything but a whole cache of this format and kind, and hand back its
// stamp and the cache file's last-write time (nanoseconds) when asked.
std::uint64_t WriteInterfaceCache(const std::filesystem::path& path,
                                  const std::vector<ComponentInterfaceDefinition>& definitions,
                                  const CacheStamp& stamp = {});
std::vector<ComponentInterfaceDefinition> ReadInterfaceCache(const std::filesystem::path& path,
                                                             CacheStamp* stamp = nullptr,
                                                             std::int64_t* modified = nullptr);
std::uint64_t WriteBlueprintCache(const std::filesystem::path& path, const BlueprintMap& blueprints,
                                  const CacheStamp& stamp = {});
BlueprintMap ReadBlueprintCache(const std::filesystem::path& path, CacheStamp* stamp = nullptr,
                                std::int64_t* modified = nullptr);
std::uint64_t WriteDefinitionCache(const std::filesystem::path& path,
                                   const std::vector<EntityDefinition>& definitions,
                                   const CacheStamp& stamp = {});
std::vector<EntityDefinition> ReadDefinitionCache(const std::filesystem::path& path,
                                                  CacheStamp* stamp = nullptr,
                                                  std::int64_t* modified = nullptr);

// Reads any cache file whole, whatever its kind; for tools and fuzzing.
// Throws CacheError like the readers above.
void CheckCacheBytes(const std::string& bytes);

}  // namespace vantorq::definitioncache
