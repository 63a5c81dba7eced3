#include "game/mechanics/fightsystem/effectsystem/effectloader.h"

#include <limits>

#include "common/filesystem/file.h"
#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "game/mechanics/fightsystem/effectsystem/effectbase.h"
#include "util/tomlhelperfunctions/tomlhelperfunctions.h"

namespace vantorq::effectsystem {

namespace {

std::uint32_t ReadFlags(const std::string& key, const std::string& text) {
  std::uint32_t flags = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('|', start);
    if (end == std::string::npos) end = text.size();
    const std::string piece = text.substr(start, end - start);
    if (!piece.empty()) {
      if (const auto bits = EffectFlagByName(piece)) {
        flags |= *bits;
      } else {
        VANTORQ_LOG_WARN("invalid type '" << piece << "' for effect '" << key << "'");
      }
    }
    start = end + 1;
  }
  return flags;
}

void AddProperties(EffectDefinition& definition, const cpptoml::table& table,
                   const std::string& key) {
  for (auto& [name, value] : toml::GetStringMap(table, key)) {
    definition.properties[name] = std::move(value);
  }
}

EffectDefinition ReadDefinition(const std::string& key, const cpptoml::table& table) {
  EffectDefinition definition;
  definition.effectType = key;
  for (const auto& [name, value] : table) {
    if (name == "effectFlags") {
      definition.flags = ReadFlags(key, toml::GetValueForceExist<std::string>(table, name));
    } else if (name == "price") {
      const std::int64_t price = toml::GetValueForceExist<std::int64_t>(table, name);
      // A negative price would be read as a huge unsigned one by merchants.
      if (price < 0 || price > std::numeric_limits<std::int32_t>::max()) {
        VANTORQ_THROW("invalid price '" << price << "', it must be 0 or above");
      }
      definition.price = static_cast<std::int32_t>(price);
    } else if (name == "buyable") {
      if (!value->as<bool>()) VANTORQ_THROW("invalid toml key 'buyable'");
      definition.buyable = value->as<bool>()->get();
    } else if (name == "effectType") {
      definition.effectType = toml::GetValueForceExist<std::string>(table, name);
    } else if (!value->is_table()) {
      try {
        definition.properties[name] = toml::GetValueAsString(value);
      } catch (const std::exception&) {
        VANTORQ_THROW_NESTED("invalid value of '" << name << "'");
      }
    }
  }
  AddProperties(definition, table, "properties");
  AddProperties(definition, table, "misc");
  return definition;
}

}  // namespace

std::optional<std::uint32_t> EffectFlagByName(const std::string& name) {
  static const std::unordered_map<std::string, std::uint32_t> names = {
      {"None", EffectFlag::None},         {"Aura", EffectFlag::Aura},
      {"Dot", EffectFlag::Dot},           {"Hot", EffectFlag::Hot},
      {"Buff", EffectFlag::Buff},         {"Debuff", EffectFlag::Debuff},
      {"System", EffectFlag::System},     {"UserHidden", EffectFlag::UserHidden},
      {"Champion", EffectFlag::Champion}, {"ALL", EffectFlag::ALL}};
  const auto it = names.find(name);
  if (it == names.end()) return std::nullopt;
  return it->second;
}

void EffectLoader::LoadText(EffectDefinitions& target, std::string_view text) {
  const auto root = toml::ParseDataFile(text, "effects");
  EffectDefinitions loaded = target;
  toml::ForEachTableEntry(
      *root, "effect", [&loaded](const std::string& key, const cpptoml::table& table) {
        if (loaded.count(key) != 0) {
          VANTORQ_THROW("invalid effects file, effect '" << key << "' is defined more than once");
        }
        loaded.emplace(key, ReadDefinition(key, table));
      });
  ValidateEffects(loaded);
  target = std::move(loaded);
}

void EffectLoader::LoadEffectFile(EffectDefinitions& target, const std::filesystem::path& path) {
  LoadText(target, file::ReadString(path));
}

void EffectLoader::ValidateEffects(const EffectDefinitions& definitions) {
  for (const auto& [name, definition] : definitions) {
    const auto it = definition.properties.find("applyEffect");
    if (it != definition.properties.end() && definitions.count(it->second) == 0) {
      VANTORQ_THROW("invalid applyEffect '" << it->second << "' for '" << name << "'");
    }
  }
}

}  // namespace vantorq::effectsystem
