/*
 * Reads weighted tables from TOML text, checks the references between them and rolls entries.
 * LoadText turns each table's list into entries sorted by weight, but does not follow references,
 * so a table may name one that is loaded later and validation has to come after loading.
 * Validating, rolling and collecting names all recurse along the references, each with its own
 * guard against cycles and long chains.
 */
#include "game/mechanics/drops/spawntable.h"

#include <algorithm>
#include <exception>
#include <random>
#include <sstream>
#include <stdexcept>

#include "common/filesystem/file.h"
#include "common/platform/runtimeerror.h"
#include "util/random/easyrandom.h"
#include "util/tomlhelperfunctions/tomlhelperfunctions.h"

namespace vantorq {

namespace {

enum Token { kCount, kName, kWeight };

// One form of an entry: every token read, and the text ends with the last.
bool TryForm(const std::string& text, std::initializer_list<Token> form, SpawnTableEntry& out) {
  // Copied to `out` only on success, so a form that fails halfway leaves nothing behind for the
  // next. Tokens the form lacks keep their default of 1.
  SpawnTableEntry entry;
  std::int32_t weight = 1;
  std::istringstream stream(text);
  for (Token token : form) {
    if (token == kCount) stream >> entry.count;
    if (token == kName) stream >> entry.name;
    if (token == kWeight) stream >> weight;
    if (stream.fail()) return false;
  }
  // The last read reaches the end only if nothing follows, not even a space: "gem 5 x" and "gem "
  // are both turned down.
  if (!stream.eof()) return false;
  // A negative weight would count as a huge unsigned one and win every roll.
  if (weight < 0) VANTORQ_THROW("negative weight " << weight << " in '" << text << "'");
  // Every counted item is an entity made at once, on the main thread.
  if (entry.count > kMaxSpawnCount) {
    VANTORQ_THROW("count " << entry.count << " beyond " << kMaxSpawnCount << " in '" << text
                           << "'");
  }
  entry.weight = static_cast<std::uint32_t>(weight);
  out = entry;
  return true;
}

std::vector<SpawnTableEntry> ReadList(const std::string& table, const cpptoml::table& value) {
  // Absent, not a list, or holding anything but texts: all read as missing.
  auto list = value.get_array("list");
  // An empty list passes this test and loads as a table without entries; Validate is what refuses
  // it.
  const bool allTexts =
      list && std::all_of(list->begin(), list->end(), [](const std::shared_ptr<cpptoml::base>& v) {
        return static_cast<bool>(v->as<std::string>());
      });
  if (!allTexts) {
    VANTORQ_THROW("unable to compile spawntable, missing 'list' property for table '" << table
                                                                                      << "'");
  }
  std::vector<SpawnTableEntry> entries;
  for (const auto& item : *list) {
    const std::string text = item->as<std::string>()->get();
    if (text.empty()) {
      VANTORQ_THROW("unable to compile spawntable, item name cannot be empty at table '" << table
                                                                                         << "'");
    }
    try {
      SpawnTableEntry entry = SpawnTableLoader::DecomposeItemString(text);
      // The name holds at least one character here, because a successful read of a text token
      // never yields an empty one.
      const bool opens = entry.name.front() == '(';
      const bool closes = entry.name.back() == ')';
      if (opens != closes) {
        VANTORQ_THROW(
            "unable to compile spawntable, table reference has incomplete braces '()' "
            "for item '"
            << entry.name << "'");
      }
      if (entry.name == "()") {
        VANTORQ_THROW("unable to compile spawntable, table reference without a table name");
      }
      entry.isReference = opens;
      entries.push_back(std::move(entry));
    } catch (const RuntimeError&) {
      VANTORQ_THROW_NESTED("unable to compile spawntable, item not parsable at table '" << table
                                                                                        << "'");
    }
  }
  // Stable, so that equal weights keep the file's order and rolls repeat.
  std::stable_sort(
      entries.begin(), entries.end(),
      [](const SpawnTableEntry& a, const SpawnTableEntry& b) { return a.weight > b.weight; });
  return entries;
}

// `validated` holds the tables already found valid with everything they reach:
// a table referred to from many places is walked once.
void Validate(const SpawnTableSet& set, const std::string& name, std::vector<std::string>& path,
              std::unordered_set<std::string>& validated) {
  // `path` is the chain of tables being walked, `validated` those finished. If a and b both refer
  // to c, the second visit to c returns here; if c refers back to a, a is still in `path` and the
  // walk throws.
  if (validated.count(name) != 0) return;
  auto it = set.find(name);
  if (it == set.end()) VANTORQ_THROW("invalid spawntable '" << name << "'");
  if (std::find(path.begin(), path.end(), name) != path.end()) {
    VANTORQ_THROW("spawntable '" << name << "' refers to itself");
  }
  if (path.size() >= kMaxReferenceDepth) {
    VANTORQ_THROW("spawntable '" << name << "' is reached through more than " << kMaxReferenceDepth
                                 << " references");
  }
  if (it->second.empty()) VANTORQ_THROW("spawntable '" << name << "' has no entries");
  path.push_back(name);
  for (const auto& entry : it->second) {
    if (!entry.isReference) continue;
    try {
      Validate(set, GetTableReferenceName(entry.name), path, validated);
    } catch (const RuntimeError&) {
      VANTORQ_THROW_NESTED("unable to validate spawntable '" << entry.name << "'");
    }
  }
  path.pop_back();
  validated.insert(name);
}

// Picks one entry and, if it is a reference, rolls again in the table it names. Name and count of
// the result come from the entity entry at the end of the chain. `path` is never popped, since a
// roll follows a single branch.
SpawnTableItem Roll(const SpawnTableSet& set, const std::string& name,
                    std::vector<std::string>& path) {
  auto it = set.find(name);
  if (it == set.end() || it->second.empty()) return {};
  // A set that was never validated may hold a cycle or a chain too deep to
  // follow: it yields nothing.
  if (std::find(path.begin(), path.end(), name) != path.end()) return {};
  if (path.size() >= kMaxReferenceDepth) return {};
  const auto& entries = it->second;
  std::uint64_t sum = 0;
  for (const auto& entry : entries) sum += entry.weight;
  std::uint64_t r = 0;
  // With all weights 0, sum - 1 would wrap to the largest 64-bit number. Instead r stays 0 and the
  // loop below takes the first entry.
  if (sum > 0) {
    std::uniform_int_distribution<std::uint64_t> draw(0, sum - 1);
    r = draw(random::GetThreadEngine());
  }
  const SpawnTableEntry* chosen = &entries.front();
  std::uint64_t remainder = sum;
  // Walks down from the top of the range. Weights 6, 3 and 1 sum to 10 and the remainder falls to
  // 4, 1 and 0: r from 4 to 9 picks the first entry, 1 to 3 the second, 0 the third. A weight of 0
  // beside positive ones is never picked.
  for (const auto& entry : entries) {
    remainder -= entry.weight;
    if (r >= remainder) {
      chosen = &entry;
      break;
    }
  }
  if (chosen->isReference) {
    path.push_back(name);
    return Roll(set, GetTableReferenceName(chosen->name), path);
  }
  return {chosen->count, chosen->name, true};
}

void CollectNames(const SpawnTableSet& set, const std::string& name,
                  std::unordered_set<std::string>& names, std::unordered_set<std::string>& seen,
                  std::size_t depth = 0) {
  // A table enters `seen` before its entries are walked, which also ends cycles in a set that was
  // never validated.
  if (depth > kMaxReferenceDepth || !seen.insert(name).second) return;
  auto it = set.find(name);
  if (it == set.end()) return;
  for (const auto& entry : it->second) {
    if (entry.isReference) {
      CollectNames(set, GetTableReferenceName(entry.name), names, seen, depth + 1);
    } else {
      names.insert(entry.name);
    }
  }
}

}  // namespace

SpawnTableEntry SpawnTableLoader::DecomposeItemString(const std::string& text) {
  SpawnTableEntry entry;
  // The order of the forms settles ambiguous texts: "5 10" fits count with name as well as name
  // with weight, and gives 5 of "10". "gem 10" fails the first two forms, as "gem" is no number,
  // and gives one "gem" of weight 10.
  if (TryForm(text, {kCount, kName, kWeight}, entry) || TryForm(text, {kCount, kName}, entry) ||
      TryForm(text, {kName, kWeight}, entry) || TryForm(text, {kName}, entry)) {
    return entry;
  }
  VANTORQ_THROW("unable to parse drop table list entry '" << text << "'");
}

void SpawnTableLoader::LoadText(SpawnTableSet& set, std::string_view text) {
  std::shared_ptr<cpptoml::table> root;
  try {
    root = toml::ParseText(text);
  } catch (const std::runtime_error& error) {
    VANTORQ_THROW("unable to parse spawntable file, invalid toml.\n" << error.what());
  }
  // The copy is what keeps `set` whole when a later table throws. It also holds the tables loaded
  // before, so a name used in two files is caught.
  SpawnTableSet loaded = set;
  for (const auto& [name, value] : *root) {
    if (loaded.count(name)) VANTORQ_THROW("spawntable '" << name << "'already defined");
    if (!value->is_table()) {
      VANTORQ_THROW("unable to compile spawntable, missing 'list' property for table '" << name
                                                                                        << "'");
    }
    loaded[name] = ReadList(name, *value->as_table());
  }
  set = std::move(loaded);
}

void SpawnTableLoader::Load(SpawnTableSet& set, const std::filesystem::path& path) {
  LoadText(set, file::ReadString(path));
}

void SpawnTableLoader::ValidateSpawnTable(const SpawnTableSet& set, const std::string& name) {
  // Both start empty at each call, as `validated` holds true only while the set does not change.
  std::vector<std::string> path;
  std::unordered_set<std::string> validated;
  Validate(set, name, path, validated);
}

SpawnTableItem RollSpawnTable(const SpawnTableSet& set, const std::string& name) {
  std::vector<std::string> path;
  return Roll(set, name, path);
}

std::unordered_set<std::string> GetSpawnTableItemNames(const SpawnTableSet& set,
                                                       const std::string& name) {
  std::unordered_set<std::string> names;
  std::unordered_set<std::string> seen;
  CollectNames(set, name, names, seen);
  return names;
}

std::string GetTableReferenceName(const std::string& name) {
  // The size check keeps out "()"; for "(gems)" the substr takes 4 of the 6 characters.
  if (name.size() < 3 || name.front() != '(' || name.back() != ')') return {};
  return name.substr(1, name.size() - 2);
}

namespace {
// Validate runs after LoadText has stored the tables, so here a failure can leave `set` changed.
void LoadAndValidate(SpawnTableSet& set, std::string_view text) {
  SpawnTableLoader::LoadText(set, text);
  // In name order, so that the same file always reports the same table.
  std::vector<std::string> names;
  for (const auto& [name, entries] : set) names.push_back(name);
  std::sort(names.begin(), names.end());
  // Shared by all names, so a table already checked through an earlier one returns at once; `path`
  // is empty again after each Validate that returns.
  std::vector<std::string> path;
  std::unordered_set<std::string> validated;
  for (const auto& name : names) Validate(set, name, path, validated);
}
}  // namespace

LoadedOnce<SpawnTableSet>& GlobalSpawnTable::Holder_() {
  static LoadedOnce<SpawnTableSet> holder([] {
    return toml::LoadConfigDataFile<SpawnTableSet>("spawntable.toml", "droptable", LoadAndValidate);
  });
  return holder;
}

}  // namespace vantorq
