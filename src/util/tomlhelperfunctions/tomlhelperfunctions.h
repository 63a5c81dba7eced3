#pragma once
// Reading values out of parsed TOML tables for the game's data files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <cpptoml.h>

#include "common/filesystem/file.h"
#include "common/platform/paths.h"
#include "common/platform/runtimeerror.h"

namespace vantorq::toml {

using StringMap = std::unordered_map<std::string, std::string>;

// Integers in decimal, floats with 6 significant digits, booleans as true or
// false, strings as they are. Throws RuntimeError "invalid property type"
// for anything else (dates, arrays, tables).
std::string GetValueAsString(const std::shared_ptr<cpptoml::base>& value);

// The value under the key: text, a double from any number, or a 64-bit
// integer. Throws RuntimeError "invalid toml key '<key>'" when the key is
// missing or holds another kind of value.
template <class T>
T GetValueForceExist(const cpptoml::table& table, const std::string& key);
template <>
std::string GetValueForceExist<std::string>(const cpptoml::table& table, const std::string& key);
template <>
double GetValueForceExist<double>(const cpptoml::table& table, const std::string& key);
template <>
std::int64_t GetValueForceExist<std::int64_t>(const cpptoml::table& table, const std::string& key);

// The text under the key; the default when it is missing or not text.
std::string GetValueOrDefault(const cpptoml::table& table, const std::string& key,
                              const std::string& defaultValue);
// The 32-bit integer under the key; the default when it is missing or not an
// integer. An integer outside the 32-bit range throws std::overflow_error or
// std::underflow_error.
int GetIntOrDefault(const cpptoml::table& table, const std::string& key, int defaultValue);
// The number (float or integer) under the key; the default when it is missing
// or not a number.
double GetNumberOrDefault(const cpptoml::table& table, const std::string& key, double defaultValue);
// The boolean under the key; the default when it is missing or not a boolean.
bool GetBoolOrDefault(const cpptoml::table& table, const std::string& key, bool defaultValue);

// The sub-table under the key as texts (GetValueAsString); empty when the key
// is missing or not a table. A value that has no text form throws
// RuntimeError "invalid property type".
StringMap GetStringMap(const cpptoml::table& table, const std::string& key);
// The texts of the array under the key; empty when the key is missing or not
// an array of texts.
std::vector<std::string> GetStringArray(const cpptoml::table& table, const std::string& key);

// Tables (header and dotted-key parts), arrays and inline tables nest at most
// this deep.
inline constexpr std::size_t kMaxNesting = 128;

// Parses a whole text. Throws cpptoml::parse_exception on bad TOML, also
// "tables, arrays and keys nested more than 128 deep at line <n>" before the
// parser starts.
std::shared_ptr<cpptoml::table> ParseText(std::string_view text);
// The same for the whole text of a data file: bad TOML throws RuntimeError
// "unable to parse <kind> file, invalid toml. error '<parser message>'" with
// the parser's error nested; anything else the parser throws passes unchanged.
std::shared_ptr<cpptoml::table> ParseDataFile(std::string_view text, const std::string& kind);

// Calls read(key, table) for every top-level entry, in key order. An entry
// that is not a table throws RuntimeError "invalid <kind> '<key>', the entry
// must be a table"; what read throws passes unchanged.
template <class Read>
void ForEachTableEntry(const cpptoml::table& root, const std::string& kind, Read&& read) {
  for (const auto& [key, value] : root) {
    if (!value->is_table()) {
      VANTORQ_THROW("invalid " << kind << " '" << key << "', the entry must be a table");
    }
    read(key, *value->as_table());
  }
}

// A new T filled by fill(T&, text) from the file `name` of the configuration
// folder. A RuntimeError on the way throws RuntimeError "unable to load <what>
// defintions from '<path>'" with the cause nested; anything else (the TOML
// library's range errors among them) passes unchanged.
template <class T, class Fill>
T LoadConfigDataFile(const std::string& name, const std::string& what, Fill&& fill) {
  const auto path = config::GetConfigFilePath(name);
  T value;
  try {
    fill(value, file::ReadString(path));
  } catch (const RuntimeError&) {
    VANTORQ_THROW_NESTED("unable to load " << what << " defintions from '" << path.string() << "'");
  }
  return value;
}

}  // namespace vantorq::toml
