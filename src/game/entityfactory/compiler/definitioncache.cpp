#include "game/entityfactory/compiler/definitioncache.h"

#include <cereal/archives/binary.hpp>
#include <cereal/types/optional.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/unordered_map.hpp>
#include <cereal/types/unordered_set.hpp>
#include <cereal/types/vector.hpp>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/filesystem/file.h"
#include "common/platform/runtimeerror.h"

namespace vantorq {

// The record layouts; every type writes its version record once per file.
template <class Archive>
void serialize(Archive& archive, ComponentInterfaceHeader& header, std::uint32_t) {
  archive(header.name, header.linkedComponents);
}

template <class Archive>
void serialize(Archive& archive, ComponentInterfaceAccess& access, std::uint32_t) {
  archive(access.type, access.validValues, access.defaultValue);
}

template <class Archive>
void save(Archive& archive, const ComponentInterfaceDefinition& definition, std::uint32_t) {
  const ComponentInterfaceHeader header{definition.name, definition.linkedComponents};
  archive(header, definition.properties);
}

template <class Archive>
void load(Archive& archive, ComponentInterfaceDefinition& definition, std::uint32_t) {
  ComponentInterfaceHeader header;
  archive(header, definition.properties);
  definition.name = std::move(header.name);
  definition.linkedComponents = std::move(header.linkedComponents);
}

template <class Archive>
void serialize(Archive& archive, EntityHeader& header, std::uint32_t) {
  archive(header.name, header.parents, header.tags);
}

template <class Archive>
void serialize(Archive& archive, ComponentDefinition& component, std::uint32_t) {
  archive(component.name, component.properties);
}

template <class Archive>
void serialize(Archive& archive, EntityDefinition& definition, std::uint32_t) {
  archive(definition.header, definition.components);
}

template <class Archive>
void serialize(Archive& archive, EntityBlueprint& blueprint, std::uint32_t) {
  archive(blueprint.name, blueprint.tags, blueprint.components, blueprint.componentOrder);
}

}  // namespace vantorq

CEREAL_CLASS_VERSION(vantorq::ComponentInterfaceHeader, 0)
CEREAL_CLASS_VERSION(vantorq::ComponentInterfaceAccess, 0)
CEREAL_CLASS_VERSION(vantorq::ComponentInterfaceDefinition, 0)
CEREAL_CLASS_VERSION(vantorq::EntityHeader, 0)
CEREAL_CLASS_VERSION(vantorq::ComponentDefinition, 0)
CEREAL_CLASS_VERSION(vantorq::EntityDefinition, 0)
CEREAL_CLASS_VERSION(vantorq::EntityBlueprint, 0)

namespace vantorq::definitioncache {

namespace {

constexpr char kMagic[4] = {'V', 'Q', 'D', 'C'};
constexpr std::size_t kHeaderSize = 4 + 4 + 1 + 8 + 8;

std::uint64_t Fnv1a(std::string_view data) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : data) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

void PutLittleEndian(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t GetLittleEndian(std::string_view in, std::size_t offset, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    value |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[offset + i])) << (8 * i);
  }
  return value;
}

template <class T>
std::string Serialize(const T& value) {
  std::ostringstream stream(std::ios::binary);
  {
    cereal::BinaryOutputArchive archive(stream);
    archive(value);
  }
  return std::move(stream).str();
}

// The payload must be read whole: a reader that stops early or runs short
// was given something else.
template <class T>
T Deserialize(const std::string& payload) {
  std::istringstream stream(payload, std::ios::binary);
  T value;
  try {
    cereal::BinaryInputArchive archive(stream);
    archive(value);
  } catch (const cereal::Exception& error) {
    throw CacheError(std::string("malformed cache payload: ") + error.what());
  } catch (const std::length_error& error) {
    throw CacheError(std::string("malformed cache payload: ") + error.what());
  }
  if (stream.peek() != std::char_traits<char>::eof()) {
    throw CacheError("malformed cache payload: bytes left over");
  }
  return value;
}

void WriteCache(const std::filesystem::path& path, Kind kind, const std::string& payload) {
  std::string file(kMagic, sizeof kMagic);
  PutLittleEndian(file, kFormatVersion, 4);
  PutLittleEndian(file, static_cast<std::uint8_t>(kind), 1);
  PutLittleEndian(file, payload.size(), 8);
  PutLittleEndian(file, Fnv1a(payload), 8);
  file += payload;
  file::WriteReplacing(path, file);
}

std::string ReadPayload(const std::filesystem::path& path, Kind kind) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw CacheError("unable to open cache [path: '" + path.string() + "']");
  const std::streamoff length = in.tellg();
  std::string file(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  in.seekg(0);
  if (!in.read(file.data(), static_cast<std::streamsize>(file.size()))) {
    throw CacheError("unable to read cache [path: '" + path.string() + "']");
  }
  const auto refuse = [&path](const std::string& why) {
    throw CacheError(why + " [path: '" + path.string() + "']");
  };
  if (file.size() < kHeaderSize || std::memcmp(file.data(), kMagic, sizeof kMagic) != 0) {
    refuse("not a definition cache");
  }
  if (GetLittleEndian(file, 4, 4) != kFormatVersion) refuse("cache of another format version");
  if (GetLittleEndian(file, 8, 1) != static_cast<std::uint8_t>(kind)) {
    refuse("cache of another kind");
  }
  if (GetLittleEndian(file, 9, 8) != file.size() - kHeaderSize) refuse("truncated cache");
  std::string payload = file.substr(kHeaderSize);
  if (GetLittleEndian(file, 17, 8) != Fnv1a(payload)) refuse("corrupted cache");
  return payload;
}

template <class T>
T ReadCache(const std::filesystem::path& path, Kind kind) {
  const std::string payload = ReadPayload(path, kind);
  try {
    return Deserialize<T>(payload);
  } catch (const CacheError& error) {
    throw CacheError(std::string(error.what()) + " [path: '" + path.string() + "']");
  }
}

}  // namespace

std::string SerializeInterfaces(const std::vector<ComponentInterfaceDefinition>& definitions) {
  return Serialize(definitions);
}
std::string SerializeBlueprints(const BlueprintMap& blueprints) { return Serialize(blueprints); }
std::string SerializeDefinitions(const std::vector<EntityDefinition>& definitions) {
  return Serialize(definitions);
}

std::vector<ComponentInterfaceDefinition> DeserializeInterfaces(const std::string& payload) {
  return Deserialize<std::vector<ComponentInterfaceDefinition>>(payload);
}
BlueprintMap DeserializeBlueprints(const std::string& payload) {
  return Deserialize<BlueprintMap>(payload);
}
std::vector<EntityDefinition> DeserializeDefinitions(const std::string& payload) {
  return Deserialize<std::vector<EntityDefinition>>(payload);
}

void WriteInterfaceCache(const std::filesystem::path& path,
                         const std::vector<ComponentInterfaceDefinition>& definitions) {
  WriteCache(path, Kind::Interfaces, SerializeInterfaces(definitions));
}

std::vector<ComponentInterfaceDefinition> ReadInterfaceCache(const std::filesystem::path& path) {
  return ReadCache<std::vector<ComponentInterfaceDefinition>>(path, Kind::Interfaces);
}

void WriteBlueprintCache(const std::filesystem::path& path, const BlueprintMap& blueprints) {
  WriteCache(path, Kind::Blueprints, SerializeBlueprints(blueprints));
}

BlueprintMap ReadBlueprintCache(const std::filesystem::path& path) {
  return ReadCache<BlueprintMap>(path, Kind::Blueprints);
}

void WriteDefinitionCache(const std::filesystem::path& path,
                          const std::vector<EntityDefinition>& definitions) {
  WriteCache(path, Kind::Definitions, SerializeDefinitions(definitions));
}

std::vector<EntityDefinition> ReadDefinitionCache(const std::filesystem::path& path) {
  return ReadCache<std::vector<EntityDefinition>>(path, Kind::Definitions);
}

}  // namespace vantorq::definitioncache
