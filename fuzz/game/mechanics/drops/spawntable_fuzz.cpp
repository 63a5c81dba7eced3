// "spawntable.toml" ships with the game and is edited by modders.
#include <cstdint>
#include <string_view>

#include "common/platform/runtimeerror.h"
#include "game/mechanics/drops/spawntable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantorq;
  SpawnTableSet set;
  try {
    SpawnTableLoader::LoadText(set, std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const RuntimeError&) {
    // A broken file is reported by an exception; that is the expected outcome.
    return 0;
  }
  for (const auto& [name, entries] : set) {
    try {
      SpawnTableLoader::ValidateSpawnTable(set, name);
    } catch (const RuntimeError&) {
    }
    // Rolls and names end even on tables that failed validation.
    for (int i = 0; i < 4; ++i) RollSpawnTable(set, name);
    GetSpawnTableItemNames(set, name);
  }
  return 0;
}
