#include "game/entityfactory/compiler/definitioncache.h"

#include <cereal/archives/binary.hpp>
#include <cereal/types/optional.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/unordered_map.hpp>
#include <cereal/types/unordered_set.hpp>
#include <cereal/types/vector.hpp>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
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
    if (size > Remaining()) ThrowShortRead(size);
    if (size > 0) std::memcpy(data, bytes_.data() + position_, size);
    position_ += size;
  }
  // Passes over the next `size` bytes.
  void Skip(std::size_t size) {
    if (size > Remaining()) ThrowShortRead(size);
    position_ += size;
  }
  // The next `size` bytes as the string's content, copied once.
  void LoadText(std::string& text, std::size_t size) {
    if (size > Remaining()) ThrowShortRead(size);
    text.assign(bytes_.data() + position_, size);
    position_ += size;
  }
  std::size_t Remaining() const { return bytes_.size() - position_; }
  std::size_t Position() const { return position_; }

 private:
  // Apart from the read itself, which runs for every field.
  [[noreturn]] __attribute__((noinline)) void ThrowShortRead(std::size_t size) const {
    throw CacheError("Failed to read " + std::to_string(size) + " bytes from input stream! Read " +
                     std::to_string(Remaining()));
  }

  std::string_view bytes_;
  std::size_t position_ = 0;
};

[[noreturn]] __attribute__((noinline)) inline void ThrowLongCount(std::uint64_t count,
                                                                  std::size_t remaining) {
  throw CacheError("malformed cache payload: a count of " + std::to_string(count) + " with " +
                   std::to_string(remaining) + " bytes left");
}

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

// Counts are read straight from the bytes: they come before every string and
// container, and the archive's general machinery costs more than the read.
template <class T>
void CEREAL_SERIALIZE_FUNCTION_NAME(BoundedInputArchive& archive, cereal::SizeTag<T>& tag) {
  static_assert(sizeof(tag.size) == sizeof(std::uint64_t));
  std::uint64_t count = 0;
  archive.LoadBytes(&count, sizeof count);
  if (count > archive.Remaining()) ThrowLongCount(count, archive.Remaining());
  tag.size = count;
}

template <class T>
void CEREAL_LOAD_FUNCTION_NAME(BoundedInputArchive& archive, cereal::BinaryData<T>& data) {
  archive.LoadBytes(data.data, static_cast<std::size_t>(data.size));
}

// cereal's layout of a string (its length, then its bytes), read without
// first filling the string with zeros.
inline void CEREAL_LOAD_FUNCTION_NAME(BoundedInputArchive& archive, std::string& text) {
  cereal::size_type size = 0;
  archive(cereal::make_size_tag(size));
  archive.LoadText(text, static_cast<std::size_t>(size));
}

// cereal's own reading of a map, with the table sized once for the entries
// the file announces (each takes at least 16 bytes: a key and a value count)
// instead of growing it entry by entry. The first entry of a key stays.
template <class K, class V, class H, class E, class A>
void CEREAL_LOAD_FUNCTION_NAME(BoundedInputArchive& archive,
                               std::unordered_map<K, V, H, E, A>& map) {
  cereal::size_type size = 0;
  archive(cereal::make_size_tag(size));
  map.clear();
  map.reserve(
      static_cast<std::size_t>(std::min<cereal::size_type>(size, archive.Remaining() / 16)));
  for (cereal::size_type i = 0; i < size; ++i) {
    K key;
    V value;
    archive(cereal::make_map_item(key, value));
    map.emplace(std::move(key), std::move(value));
  }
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

// Replaced whole as the saves are: a kill on the way leaves the old cache or
// none, never a short one newer than its source, which every later start
// would fail on. A file that cannot be written raises the archive's error
// like a failed write of the archive would.
void WriteCache(const std::filesystem::path& path, const std::string& bytes) {
  try {
    file::WriteReplacing(path, bytes);
  } catch (const RuntimeError&) {
    throw CacheError("Failed to write " + std::to_string(bytes.size()) +
                     " bytes to output stream! Wrote 0");
  }
}

// The whole file in one buffer of the thread, kept for the next file: a
// start reads some forty caches one after another. A read that returns less
// than asked for has met the end of the (regular) file, so a cache smaller
// than the buffer takes one read. A file that cannot be opened (opened as
// every file is, only when it is a regular one) or read reads as empty.
std::string_view ReadBytes(const std::filesystem::path& path) {
  constexpr std::size_t kFirstCapacity = 256 * 1024;
  thread_local std::unique_ptr<char[]> buffer;
  thread_local std::size_t capacity = 0;
  int fd = -1;
  try {
    fd = file::OpenRegularFile(path);
  } catch (const RuntimeError&) {
    return {};
  }
  if (capacity == 0) {
    buffer = std::make_unique_for_overwrite<char[]>(kFirstCapacity);
    capacity = kFirstCapacity;
  }
  std::size_t size = 0;
  for (;;) {
    if (size == capacity) {
      auto larger = std::make_unique_for_overwrite<char[]>(capacity * 2);
      std::memcpy(larger.get(), buffer.get(), size);
      buffer = std::move(larger);
      capacity *= 2;
    }
    const std::size_t wanted = capacity - size;
    const ssize_t got = ::read(fd, buffer.get() + size, wanted);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    size += static_cast<std::size_t>(got);
    if (static_cast<std::size_t>(got) < wanted) break;
  }
  ::close(fd);
  return {buffer.get(), size};
}

// A file that cannot be opened reads as empty and fails on its first count.
template <class T>
T ReadCache(const std::filesystem::path& path) {
  return Deserialize<T>(ReadBytes(path));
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

namespace {

// The reads of the definition layout, field by field in the order the
// records load them, each with its checks, but nothing kept.
class DefinitionSkimmer {
 public:
  explicit DefinitionSkimmer(std::string_view bytes) : archive_(bytes) {}

  void Definitions() {
    const cereal::size_type count = Count();
    for (cereal::size_type i = 0; i < count; ++i) {
      Version(definitionVersion_);
      Version(headerVersion_);
      Text();   // name
      Texts();  // parents
      Texts();  // tags
      const cereal::size_type components = Count();
      for (cereal::size_type c = 0; c < components; ++c) {
        Version(componentVersion_);
        Text();  // name
        const cereal::size_type properties = Count();
        for (cereal::size_type p = 0; p < properties; ++p) {
          Text();
          Text();
        }
      }
    }
  }

 private:
  cereal::size_type Count() {
    cereal::size_type count = 0;
    archive_(cereal::make_size_tag(count));
    return count;
  }
  void Text() { archive_.Skip(static_cast<std::size_t>(Count())); }
  void Texts() {
    const cereal::size_type count = Count();
    for (cereal::size_type i = 0; i < count; ++i) Text();
  }
  // A type's version record stands before its first record of the file.
  void Version(bool& read) {
    if (read) return;
    std::uint32_t version = 0;
    archive_(version);
    read = true;
  }

  BoundedInputArchive archive_;
  bool definitionVersion_ = false;
  bool headerVersion_ = false;
  bool componentVersion_ = false;
};

}  // namespace

void CheckDefinitions(std::string_view payload) { DefinitionSkimmer(payload).Definitions(); }

std::string CheckDefinitionCache(const std::filesystem::path& path) {
  std::string bytes(ReadBytes(path));
  CheckDefinitions(bytes);
  return bytes;
}

}  // namespace vantorq::definitioncache
