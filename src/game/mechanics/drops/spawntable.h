#pragma once
// Spawn tables ("spawntable.toml"): named, weighted lists of entity types
// with counts, or references to other tables, and the weighted roll that
// picks one entry.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/platform/loadedonce.h"

namespace vantorq {

// The most entities one entry makes at once; larger counts are refused.
inline constexpr std::int32_t kMaxSpawnCount = 1000;
// The walks over references recurse once per reference: a chain of tables
// longer than any hand-made file holds, but short enough for the stack, is
// refused (and rolls nothing).
inline constexpr std::size_t kMaxReferenceDepth = 1000;

struct SpawnTableEntry {
  std::int32_t count = 1;
  std::string name;  // an entity type, or "(table)" for a reference
  std::uint32_t weight = 1;
  bool isReference = false;
};

// Table name to its entries, heaviest first.
using SpawnTableSet = std::unordered_map<std::string, std::vector<SpawnTableEntry>>;

struct SpawnTableItem {
  std::int32_t count = 0;
  std::string name;
  bool present = false;  // false when the roll found no table
};

struct SpawnTableLoader {
  // Adds the tables of the file. Throws RuntimeError naming the table and the
  // entry of the first malformed one; the set is left unchanged then.
  static void Load(SpawnTableSet& set, const std::filesystem::path& path);
  // The same for a file's whole text.
  static void LoadText(SpawnTableSet& set, std::string_view text);
  // Count, name and weight of "count name weight", "count name", "name
  // weight" or "name". Throws RuntimeError when none of the forms matches,
  // or for a negative weight or a count beyond kMaxSpawnCount.
  static SpawnTableEntry DecomposeItemString(const std::string& text);
  // Throws RuntimeError when the table, or a table it reaches through
  // references, is missing, has no entries, or reaches itself, or when the
  // chain of references is longer than kMaxReferenceDepth.
  static void ValidateSpawnTable(const SpawnTableSet& set, const std::string& name);
};

// One weighted pick from the table, drawn from the calling thread's engine;
// a reference rolls the referenced table. Not present for a missing or empty
// table.
SpawnTableItem RollSpawnTable(const SpawnTableSet& set, const std::string& name);
// Every entity type that rolls of the table can give.
std::unordered_set<std::string> GetSpawnTableItemNames(const SpawnTableSet& set,
                                                       const std::string& name);
// "(gems)" -> "gems".
std::string GetTableReferenceName(const std::string& name);

// The tables of "spawntable.toml" in the configuration folder, loaded and
// validated on the first call. A failed load throws RuntimeError naming the
// file and is tried again at the next call.
class GlobalSpawnTable {
 public:
  static const SpawnTableSet& Instance() { return Holder_().Get(); }
  static void ResetForTests() { Holder_().ResetForTests(); }

 private:
  static LoadedOnce<SpawnTableSet>& Holder_();
};

}  // namespace vantorq
