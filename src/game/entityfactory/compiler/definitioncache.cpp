#include "game/entityfactory/compiler/definitioncache.h"

#include <cereal/archives/binary.hpp>
#include <cereal/types/optional.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/unordered_map.hpp>
#include <cereal/types/unordered_set.hpp>
#include <cereal/types/vector.hpp>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <type_traits>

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

namespace definitioncache {

// Reads cereal's binary layout from bytes in memory. Every element of every
// record takes at least one byte, so a count larger than the bytes left is
// refused before a container is sized by it: a crafted length cannot make
// the reader allocate more than the file could hold.
class BoundedInputArchive
    : public cereal::InputArchive<BoundedInputArchive, cereal::AllowEmptyClassElision> {
 public:
  explicit BoundedInputArchive(std::string_view bytes)
      : cereal::InputArchive<BoundedInputArchive, cereal::AllowEmptyClassElision>(this),
        bytes_(bytes) {}

  void LoadBytes(void* data, std::size_t size) {
    if (size > Remaining()) {
      throw CacheError("Failed to read " + std::to_string(size) +
                       " bytes from input stream! Read " + std::to_string(Remaining()));
    }
    if (size > 0) std::memcpy(data, bytes_.data() + position_, size);
    position_ += size;
  }
  std::size_t Remaining() const { return bytes_.size() - position_; }
  std::size_t Position() const { return position_; }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
};

template <class T>
std::enable_if_t<std::is_arithmetic_v<T>> CEREAL_LOAD_FUNCTION_NAME(BoundedInputArchive& archive,
                                                                    T& value) {
  archive.LoadBytes(std::addressof(value), sizeof value);
}

// A bool is one byte, 0 or 1; any other value would be a bool the compiler
// assumes cannot exist.
inline void CEREAL_LOAD_FUNCTION_NAME(BoundedInputArchive& archive, bool& value) {
  std::uint8_t byte = 0;
  archive.LoadBytes(&byte, sizeof byte);
  if (byte > 1) {
    throw CacheError("malformed cache payload: a flag of " + std::to_string(byte) + " at byte " +
                     std::to_string(archive.Position() - 1));
  }
  value = byte == 1;
}

template <class T>
void CEREAL_SERIALIZE_FUNCTION_NAME(BoundedInputArchive& archive, cereal::NameValuePair<T>& pair) {
  archive(pair.value);
}

template <class T>
void CEREAL_SERIALIZE_FUNCTION_NAME(BoundedInputArchive& archive, cereal::SizeTag<T>& tag) {
  archive(tag.size);
  if (static_cast<std::uint64_t>(tag.size) > archive.Remaining()) {
    throw CacheError("malformed cache payload: a count of " + std::to_string(tag.size) + " with " +
                     std::to_string(archive.Remaining()) + " bytes left");
  }
}

template <class T>
void CEREAL_LOAD_FUNCTION_NAME(BoundedInputArchive& archive, cereal::BinaryData<T>& data) {
  archive.LoadBytes(data.data, static_cast<std::size_t>(data.size));
}

}  // namespace definitioncache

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

template <class T>
std::string Serialize(const T& value) {
  std::ostringstream stream(std::ios::binary);
  {
    cereal::BinaryOutputArchive archive(stream);
    archive(value);
  }
  return std::move(stream).str();
}

// Reads one value from the bytes. Anything going wrong on the way, an
// allocation failure included, is a CacheError.
template <class T>
T Deserialize(std::string_view bytes) {
  T value;
  try {
    BoundedInputArchive archive(bytes);
    archive(value);
  } catch (const CacheError&) {
    throw;
  } catch (const std::exception& error) {
    throw CacheError(error.what());
  }
  return value;
}

// The file truncated and written whole; a file that cannot be written
// raises the archive's error like a failed write of the archive would.
void WriteCache(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  stream.flush();
  if (!stream) {
    throw CacheError("Failed to write " + std::to_string(bytes.size()) +
                     " bytes to output stream! Wrote 0");
  }
}

// A file that cannot be opened reads as empty and fails on its first count.
template <class T>
T ReadCache(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  std::string bytes;
  if (stream)
    bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  return Deserialize<T>(bytes);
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
  WriteCache(path, SerializeInterfaces(definitions));
}

std::vector<ComponentInterfaceDefinition> ReadInterfaceCache(const std::filesystem::path& path) {
  return ReadCache<std::vector<ComponentInterfaceDefinition>>(path);
}

void WriteBlueprintCache(const std::filesystem::path& path, const BlueprintMap& blueprints) {
  WriteCache(path, SerializeBlueprints(blueprints));
}

BlueprintMap ReadBlueprintCache(const std::filesystem::path& path) {
  return ReadCache<BlueprintMap>(path);
}

void WriteDefinitionCache(const std::filesystem::path& path,
                          const std::vector<EntityDefinition>& definitions) {
  WriteCache(path, SerializeDefinitions(definitions));
}

std::vector<EntityDefinition> ReadDefinitionCache(const std::filesystem::path& path) {
  return ReadCache<std::vector<EntityDefinition>>(path);
}

}  // namespace vantorq::definitioncache
