// "effects.toml" ships with the game and is edited by modders.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform/runtimeerror.h"
#include "game/mechanics/fightsystem/effectsystem/effectcreationdataconverter.h"
#include "game/mechanics/fightsystem/effectsystem/effectfactory.h"
#include "game/mechanics/fightsystem/effectsystem/effectloader.h"

namespace {
template <class T>
void TryGet(const vantorq::effectsystem::EffectCreationData& data, const std::string& key) {
  T value{};
  try {
    vantorq::effectsystem::EffectCreationDataConverter::Get(data, key, value);
  } catch (const vantorq::RuntimeError&) {
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantorq::effectsystem;
  EffectDefinitions definitions;
  try {
    EffectLoader::LoadText(definitions,
                           std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const vantorq::RuntimeError&) {
    // A broken file is reported by an exception; that is the expected outcome.
    return 0;
  }
  // The recipes are read, and every parameter is read as each type an effect
  // may ask for.
  BuildMergeTables(definitions);
  for (const auto& [name, definition] : definitions) {
    EffectCreationData creation;
    creation.name = name;
    creation.properties = definition.properties;
    for (const auto& [key, text] : definition.properties) {
      TryGet<float>(creation, key);
      TryGet<int>(creation, key);
      TryGet<std::string>(creation, key);
      TryGet<std::vector<std::string>>(creation, key);
      TryGet<std::vector<float>>(creation, key);
      TryGet<std::vector<int>>(creation, key);
    }
  }
  return 0;
}
