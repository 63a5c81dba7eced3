// "weapons.toml" ships with the game and is edited by modders.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "common/platform/runtimeerror.h"
#include "game/mechanics/fightsystem/weapondefinitions.h"
#include "game/mechanics/fightsystem/weaponfactory.h"
#include "game/mechanics/fightsystem/weapons.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantorq;
  WeaponDefinitions definitions;
  try {
    WeaponLoader::Load(definitions, std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const RuntimeError&) {
    // A broken file is reported by an exception; that is the expected outcome.
    return 0;
  } catch (const std::overflow_error&) {
    // An integer beyond 32 bits: the TOML library's own range error.
    return 0;
  } catch (const std::underflow_error&) {
    return 0;
  }
  // Every loaded level builds its weapon or reports why not, and its trigger
  // runs for a few frames.
  for (const auto& [name, definition] : definitions.weapons) {
    for (const auto& level : definition.levels) {
      WeaponCreationData creation;
      creation.definition = &definition;
      creation.level = &level;
      try {
        auto weapon = WeaponFactory::MakeWeapon(creation);
        auto& trigger = weapon->GetTrigger();
        trigger.Press();
        for (int frame = 0; frame < 8; ++frame) {
          trigger.Update(0.016f);
          trigger.ShouldFire();
        }
        weapon::GetWeaponProperty<float>(creation, "knockBack");
      } catch (const RuntimeError&) {
      }
    }
  }
  return 0;
}
