/*
 * Parses effect definitions from TOML text into a map keyed by effect name. LoadEffectFile reads
 * the file and hands its text to LoadText, which works on a copy of the target, adds one
 * definition per "effect" entry, validates the whole set and only then replaces the target. Within
 * an entry a few keys fill fields of their own; the remaining plain values become text properties,
 * whose meaning is left to the effect classes.
 */
#include "game/mechanics/fightsystem/effectsystem/effectloader.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "common/filesystem/file.h"
#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "game/mechanics/fightsystem/effectsystem/effectbase.h"
#include "util/tomlhelperfunctions/tomlhelperfunctions.h"

namespace vantorq::effectsystem {

namespace {

// Combines names separated by '|', so "Aura|Dot" sets the bits of both. Names must match exactly,
// including case and blanks. An unknown name is logged and skipped while the others still count;
// an empty text gives 0.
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

// One property from a plain key or an entry of "properties" or "misc". A
// NaN or an infinity is refused: the effects' number readers take their text
// as a number, so a stun would never end and a stat would turn NaN.
void AddProperty(EffectDefinition& definition, const std::string& name,
                 const std::shared_ptr<cpptoml::base>& value) {
  // as<double>() gives an empty pointer for values that are not numbers, so texts and arrays go
  // straight to the conversion below.
  if (auto real = value->as<double>(); real && !std::isfinite(real->get())) {
    VANTORQ_THROW("invalid value '" << real->get() << "' of '" << name
                                    << "', it must be a finite number");
  }
  definition.properties[name] = toml::GetValueAsString(value);
}

// The plain keys of the table first, then the entries of "properties", then
// those of "misc": a later text replaces an earlier one.
void AddProperties(EffectDefinition& definition, const cpptoml::table& table,
                   const std::string& key) {
  // Empty when the key is missing or does not hold a table; both sub-tables are optional.
  auto sub = table.get_table(key);
  if (!sub) return;
  for (const auto& [name, value] : *sub) AddProperty(definition, name, value);
}

EffectDefinition ReadDefinition(const std::string& key, const cpptoml::table& table) {
  EffectDefinition definition;
  // The default, replaced below if the table has an "effectType" key. This lets several
  // definitions share one class under different names.
  definition.effectType = key;
  // Each key is handled on its own, so the result does not depend on the order in which the table
  // yields them. The special names count only at this level: a "price" inside "properties" becomes
  // an ordinary property and leaves the price field alone.
  for (const auto& [name, value] : table) {
    if (name == "effectFlags") {
      definition.flags = ReadFlags(key, toml::GetValueForceExist<std::string>(table, name));
    } else if (name == "price") {
      // Read as 64 bits so that the range can be checked before the value is narrowed.
      const std::int64_t price = toml::GetValueForceExist<std::int64_t>(table, name);
      // Signed, as written; one beyond 32 bits would wrap to another price
      // (2^31 to one that pays the buyer).
      if (price < std::numeric_limits<std::int32_t>::min() ||
          price > std::numeric_limits<std::int32_t>::max()) {
        VANTORQ_THROW("invalid price '" << price << "', it must fit 32 bits");
      }
      definition.price = static_cast<std::int32_t>(price);
    } else if (name == "buyable") {
      // as<bool>() is empty for anything but a boolean, so buyable = 1 is refused and not taken as
      // true.
      if (!value->as<bool>()) VANTORQ_THROW("invalid toml key 'buyable'");
      definition.buyable = value->as<bool>()->get();
    } else if (name == "effectType") {
      definition.effectType = toml::GetValueForceExist<std::string>(table, name);
    } else if (!value->is_table()) {
      // Sub-tables are passed over here; "properties" and "misc" are read after the loop, and any
      // other sub-table is ignored.
      AddProperty(definition, name, value);
    }
  }
  AddProperties(definition, table, "properties");
  AddProperties(definition, table, "misc");
  return definition;
}

}  // namespace

// The optional tells an unknown name from a known one whatever its bits are, so callers must test
// the optional and not the value.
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
  // Starting from the target's content makes loads cumulative: a name from an earlier load counts
  // as a duplicate, and applyEffect may refer to an effect loaded before.
  EffectDefinitions loaded = target;
  toml::ForEachTableEntry(
      *root, "effect", [&loaded](const std::string& key, const cpptoml::table& table) {
        if (loaded.count(key) != 0) {
          VANTORQ_THROW("invalid effects file, effect '" << key << "' is defined more than once");
        }
        loaded.emplace(key, ReadDefinition(key, table));
      });
  // Must wait until every entry is read, because an effect may name one that comes later in the
  // file.
  ValidateEffects(loaded);
  // The only write to the target, placed after everything that can refuse the input.
  target = std::move(loaded);
}

void EffectLoader::LoadEffectFile(EffectDefinitions& target, const std::filesystem::path& path) {
  LoadText(target, file::ReadString(path));
}

void EffectLoader::ValidateEffects(const EffectDefinitions& definitions) {
  for (const auto& [name, definition] : definitions) {
    // The property is optional. When present, only the existence of the named effect is checked,
    // so an effect may name itself.
    const auto it = definition.properties.find("applyEffect");
    if (it != definition.properties.end() && definitions.count(it->second) == 0) {
      VANTORQ_THROW("invalid applyEffect '" << it->second << "' for '" << name << "'");
    }
  }
}

}  // namespace vantorq::effectsystem
