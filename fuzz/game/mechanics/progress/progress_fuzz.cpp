// "progress.toml" ships with the game and is edited by modders.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "common/platform/runtimeerror.h"
#include "config/configloader.h"
#include "config/defaultconfig.h"
#include "game/mechanics/progress/progress.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantorq;
  // Upgrade ids must be configuration keys: the built-in ones.
  static const bool configured = (config::detail::ResetToDefaults(config::LiveConfig), true);
  (void)configured;
  ProgressDefinitions definitions;
  try {
    ProgressLoader::Load(definitions, std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const RuntimeError&) {
    // A broken file is reported by an exception; that is the expected outcome.
    return 0;
  }
  for (const auto& [id, upgrade] : definitions) {
    for (int level = -1; level <= std::min(upgrade.maxLevel, 64); ++level) {
      upgrade.GetValueAtLevel(level);
      upgrade.GetTier(level);
    }
  }
  return 0;
}
