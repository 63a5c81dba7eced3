#include "game/entityfactory/compiler/definitioncache.h"

#include <sys/stat.h>
#include <cereal/archives/binary.hpp>
#include <cereal/types/optional.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/unordered_map.hpp>
#include <cereal/types/unordered_set.hpp>
#include <cereal/types/vector.hpp>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>
#include <string_view>
#include <type_traits>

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

namespace definitioncache {

template <class Archive>
void serialize(Archive& archive, SourceRecord& record, std::uint32_t) {
  archive(record.path, record.size, record.modified);
}

template <class Archive>
void serialize(Archive& archive, CacheStamp& stamp, std::uint32_t) {
  archive(stamp.source, stamp.interfaces, stamp.requiredFiles, stamp.definitionCacheSize);
}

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
    if (size > Remaining()) throw CacheError("malformed cache payload: it ends early");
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
CEREAL_CLASS_VERSION(vantorq::definitioncache::SourceRecord, 0)
CEREAL_CLASS_VERSION(vantorq::definitioncache::CacheStamp, 0)

namespace vantorq::definitioncache {

namespace {

constexpr char kMagic[4] = {'V', 'Q', 'D', 'C'};
constexpr std::size_t kHeaderSize = 4 + 4 + 1 + 8 + 8;

// FNV-1a taken over little-endian 8-byte words, then the bytes of the tail:
// a whole cache is checked at the speed of reading it.
std::uint64_t Fnv1a(std::string_view data) {
  std::uint64_t hash = 14695981039346656037ull;
  std::size_t i = 0;
  for (; i + 8 <= data.size(); i += 8) {
    std::uint64_t word = 0;
    for (int b = 0; b < 8; ++b) {
      word |= static_cast<std::uint64_t>(static_cast<unsigned char>(data[i + b])) << (8 * b);
    }
    hash ^= word;
    hash *= 1099511628211ull;
  }
  for (; i < data.size(); ++i) {
    hash ^= static_cast<unsigned char>(data[i]);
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

// Reads one value from the front of the bytes and returns the number of
// bytes it took. Anything going wrong on the way, a foreign type or an
// allocation failure included, is a CacheError: a cache that cannot be read
// is rebuilt.
template <class T>
std::size_t DeserializeFront(std::string_view bytes, T& value) {
  try {
    BoundedInputArchive archive(bytes);
    archive(value);
    return archive.Position();
  } catch (const CacheError&) {
    throw;
  } catch (const std::exception& error) {
    throw CacheError(std::string("malformed cache payload: ") + error.what());
  }
}

// The payload must be read whole: a reader that stops early or runs short
// was given something else.
template <class T>
T Deserialize(std::string_view payload) {
  T value;
  if (DeserializeFront(payload, value) != payload.size()) {
    throw CacheError("malformed cache payload: bytes left over");
  }
  return value;
}

std::uint64_t WriteCache(const std::filesystem::path& path, Kind kind, const CacheStamp& stamp,
                         const std::string& payload) {
  const std::string body = Serialize(stamp) + payload;
  std::string file(kMagic, sizeof kMagic);
  PutLittleEndian(file, kFormatVersion, 4);
  PutLittleEndian(file, static_cast<std::uint8_t>(kind), 1);
  PutLittleEndian(file, body.size(), 8);
  PutLittleEndian(file, Fnv1a(body), 8);
  file += body;
  file::WriteReplacing(path, file);
  return file.size();
}

// The body of a whole cache file of the kind; the kind read from the header
// when none is asked for.
std::string_view CheckHeader(std::string_view file, std::optional<Kind>& kind) {
  if (file.size() < kHeaderSize || std::memcmp(file.data(), kMagic, sizeof kMagic) != 0) {
    throw CacheError("not a definition cache");
  }
  if (GetLittleEndian(file, 4, 4) != kFormatVersion) {
    throw CacheError("cache of another format version");
  }
  const auto stored = static_cast<std::uint8_t>(GetLittleEndian(file, 8, 1));
  if (kind ? stored != static_cast<std::uint8_t>(*kind)
           : (stored < static_cast<std::uint8_t>(Kind::Interfaces) ||
              stored > static_cast<std::uint8_t>(Kind::Definitions))) {
    throw CacheError("cache of another kind");
  }
  kind = static_cast<Kind>(stored);
  if (GetLittleEndian(file, 9, 8) != file.size() - kHeaderSize) throw CacheError("truncated cache");
  const std::string_view body = file.substr(kHeaderSize);
  if (GetLittleEndian(file, 17, 8) != Fnv1a(body)) throw CacheError("corrupted cache");
  return body;
}

template <class T>
T ParseCache(std::string_view file, Kind kind, CacheStamp* stamp) {
  std::optional<Kind> expected = kind;
  const std::string_view body = CheckHeader(file, expected);
  CacheStamp read;
  const std::size_t used = DeserializeFront(body, read);
  T value = Deserialize<T>(body.substr(used));
  if (stamp != nullptr) *stamp = std::move(read);
  return value;
}

template <class T>
T ReadCache(const std::filesystem::path& path, Kind kind, CacheStamp* stamp,
            std::int64_t* modified) {
  std::string file;
  try {
    std::int64_t time = 0;
    file = file::ReadString(path, time);
    if (modified != nullptr) *modified = time;
    return ParseCache<T>(file, kind, stamp);
  } catch (const std::exception& error) {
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

SourceRecord DescribeSource(const std::filesystem::path& path) {
  struct stat info {};
  std::error_code error;
  // Absolute paths come normal from the processor already.
  const std::filesystem::path absolute =
      path.is_absolute() ? path : std::filesystem::absolute(path, error).lexically_normal();
  if (error || ::stat(path.c_str(), &info) != 0) {
    throw CacheError("unable to look at '" + path.string() + "' [reason: '" +
                     (error ? error.message() : std::string(std::strerror(errno))) + "']");
  }
  return {absolute.string(), static_cast<std::uint64_t>(info.st_size),
          static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

std::uint64_t WriteInterfaceCache(const std::filesystem::path& path,
                                  const std::vector<ComponentInterfaceDefinition>& definitions,
                                  const CacheStamp& stamp) {
  return WriteCache(path, Kind::Interfaces, stamp, SerializeInterfaces(definitions));
}

std::vector<ComponentInterfaceDefinition> ReadInterfaceCache(const std::filesystem::path& path,
                                                             CacheStamp* stamp,
                                                             std::int64_t* modified) {
  return ReadCache<std::vector<ComponentInterfaceDefinition>>(path, Kind::Interfaces, stamp,
                                                              modified);
}

std::uint64_t WriteBlueprintCache(const std::filesystem::path& path, const BlueprintMap& blueprints,
                                  const CacheStamp& stamp) {
  return WriteCache(path, Kind::Blueprints, stamp, SerializeBlueprints(blueprints));
}

BlueprintMap ReadBlueprintCache(const std::filesystem::path& path, CacheStamp* stamp,
                                std::int64_t* modified) {
  return ReadCache<BlueprintMap>(path, Kind::Blueprints, stamp, modified);
}

std::uint64_t WriteDefinitionCache(const std::filesystem::path& path,
                                   const std::vector<EntityDefinition>& definitions,
                                   const CacheStamp& stamp) {
  return WriteCache(path, Kind::Definitions, stamp, SerializeDefinitions(definitions));
}

std::vector<EntityDefinition> ReadDefinitionCache(const std::filesystem::path& path,
                                                  CacheStamp* stamp, std::int64_t* modified) {
  return ReadCache<std::vector<EntityDefinition>>(path, Kind::Definitions, stamp, modified);
}

void CheckCacheBytes(const std::string& bytes) {
  std::optional<Kind> kind;
  CheckHeader(bytes, kind);
  switch (*kind) {
    case Kind::Interfaces:
      ParseCache<std::vector<ComponentInterfaceDefinition>>(bytes, *kind, nullptr);
      break;
    case Kind::Blueprints:
      ParseCache<BlueprintMap>(bytes, *kind, nullptr);
      break;
    case Kind::Definitions:
      ParseCache<std::vector<EntityDefinition>>(bytes, *kind, nullptr);
      break;
  }
}

}  // namespace vantorq::definitioncache
