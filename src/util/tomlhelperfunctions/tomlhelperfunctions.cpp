#include "util/tomlhelperfunctions/tomlhelperfunctions.h"

#include <sstream>

#include "common/platform/runtimeerror.h"
#include "util/text/conversion.h"

namespace vantorq::toml {

std::string GetValueAsString(const std::shared_ptr<cpptoml::base>& value) {
  if (value) {
    if (auto integer = value->as<std::int64_t>()) return ToString<std::int64_t>(integer->get());
    if (auto number = value->as<double>()) return ToString<double>(number->get());
    if (auto boolean = value->as<bool>()) return ToString<bool>(boolean->get());
    if (auto text = value->as<std::string>()) return text->get();
  }
  VANTORQ_THROW("invalid property type");
}

namespace {
template <class T>
T ForceExist(const cpptoml::table& table, const std::string& key) {
  if (table.contains(key)) {
    if (auto value = table.get(key)->as<T>()) return value->get();
  }
  VANTORQ_THROW("invalid toml key '" << key << "'");
}
}  // namespace

template <>
std::string GetValueForceExist<std::string>(const cpptoml::table& table, const std::string& key) {
  return ForceExist<std::string>(table, key);
}

template <>
double GetValueForceExist<double>(const cpptoml::table& table, const std::string& key) {
  // Integers count as numbers too.
  return ForceExist<double>(table, key);
}

template <>
std::int64_t GetValueForceExist<std::int64_t>(const cpptoml::table& table, const std::string& key) {
  return ForceExist<std::int64_t>(table, key);
}

std::string GetValueOrDefault(const cpptoml::table& table, const std::string& key,
                              const std::string& defaultValue) {
  return table.get_as<std::string>(key).value_or(defaultValue);
}

int GetIntOrDefault(const cpptoml::table& table, const std::string& key, int defaultValue) {
  return table.get_as<int>(key).value_or(defaultValue);
}

double GetNumberOrDefault(const cpptoml::table& table, const std::string& key,
                          double defaultValue) {
  return table.get_as<double>(key).value_or(defaultValue);
}

bool GetBoolOrDefault(const cpptoml::table& table, const std::string& key, bool defaultValue) {
  return table.get_as<bool>(key).value_or(defaultValue);
}

StringMap GetStringMap(const cpptoml::table& table, const std::string& key) {
  StringMap result;
  auto sub = table.get_table(key);
  if (!sub) return result;
  for (const auto& [name, value] : *sub) {
    try {
      result[name] = GetValueAsString(value);
    } catch (const RuntimeError&) {
      VANTORQ_THROW_NESTED("invalid value of '" << key << "." << name << "'");
    }
  }
  return result;
}

std::vector<std::string> GetStringArray(const cpptoml::table& table, const std::string& key) {
  auto texts = table.get_array_of<std::string>(key);
  if (!texts) return {};
  return *texts;
}

std::shared_ptr<cpptoml::table> ParseText(std::string_view text) {
  std::istringstream stream{std::string(text)};
  cpptoml::parser parser(stream);
  return parser.parse();
}

std::shared_ptr<cpptoml::table> ParseDataFile(std::string_view text, const std::string& kind) {
  try {
    return ParseText(text);
  } catch (const std::exception& error) {
    VANTORQ_THROW_NESTED("unable to parse " << kind << " file, invalid toml. error '"
                                            << error.what() << "'");
  }
}

}  // namespace vantorq::toml
