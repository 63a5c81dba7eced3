#include "input/keynames.h"

#include "util/datastore/enumtables.h"

namespace vantorq {

const std::unordered_map<std::string, int>& KeyNameMap() {
  // The same pairs as the key name table of the configuration.
  static const std::unordered_map<std::string, int> names = [] {
    std::unordered_map<std::string, int> map;
    for (const auto& [name, key] : StringToKeyMap()) map.emplace(name, static_cast<int>(key));
    return map;
  }();
  return names;
}

}  // namespace vantorq
