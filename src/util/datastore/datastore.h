#pragma once
// The configuration store: an ordered map from dotted keys to DataValues,
// stored in files as a JSON array of one-member objects:
//   [
//     {"window.mode": "Windowed"},
//     {"window.size": "1280 720"}
//   ]

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "util/datastore/datavalue.h"

namespace vantorq {

class DataStore {
 public:
  // Keys compare byte-wise as unsigned bytes; a prefix sorts first.
  using Map = std::map<std::string, DataValue, std::less<>>;
  using iterator = Map::iterator;
  using const_iterator = Map::const_iterator;

  // Reads the file into the store; later occurrences of a key win. Entries
  // the store held before stay. Throws RuntimeError "unable to parse config
  // file '<path>'" with the cause nested.
  void Load(const std::filesystem::path& path);
  // Writes the whole store, replacing the file in one step (file::WriteReplacing).
  void Save(const std::filesystem::path& path) const;
  // The exact bytes Save writes.
  std::string ToFileText() const;

  // Inserts missing keys and takes over texts that differ.
  void Merge(const DataStore& other);
  // Inserts when the key is absent; false (and no change) when present.
  bool Add(const std::string& key, DataValue value);
  bool Contains(std::string_view key) const;
  // Copies of the other store's entries whose keys this store lacks.
  DataStore CollectMissing(const DataStore& other) const;

  // Inserts the key with the empty text when it is missing.
  DataValue& operator[](const std::string& key) { return entries_[key]; }
  // Null when the key is missing; never inserts.
  const DataValue* Find(std::string_view key) const;

  // Entries whose keys begin with the prefix: (first, last), both end() when none.
  std::pair<iterator, iterator> PrefixRange(std::string_view prefix);

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() { entries_.clear(); }
  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }

  friend bool operator==(const DataStore& a, const DataStore& b) {
    return a.entries_ == b.entries_;
  }

 private:
  Map entries_;
};

}  // namespace vantorq
