#pragma once
// effects.toml: one table per effect definition, naming the class to build,
// its flags, its shop price, whether merchants may sell it and its parameters
// as text.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vantorq::effectsystem {

struct EffectDefinition {
  std::string effectType;  // registry name of the class; the table key by default
  std::uint32_t flags = 0;
  std::int32_t price = 0;
  bool buyable = false;
  std::unordered_map<std::string, std::string> properties;
};

// Definition name to definition, in name order (the order merge recipes are
// tried in).
using EffectDefinitions = std::map<std::string, EffectDefinition>;

struct EffectLoader {
  // Reads the file into the table; on any failure the table is unchanged and
  // a RuntimeError is thrown.
  static void LoadEffectFile(EffectDefinitions& target, const std::filesystem::path& path);
  // The same for the text of a file.
  static void LoadText(EffectDefinitions& target, std::string_view text);
  // Every "applyEffect" must name a definition.
  static void ValidateEffects(const EffectDefinitions& definitions);
};

}  // namespace vantorq::effectsystem
