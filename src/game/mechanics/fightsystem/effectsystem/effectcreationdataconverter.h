#pragma once
// Typed reading of an effect's parameters from its creation data. Every
// parameter an effect reads must be present; the texts are read with the
// value converters of the entity definitions.

#include <string>

#include "game/mechanics/fightsystem/effectsystem/effectbase.h"

namespace vantorq::effectsystem {

struct EffectCreationDataConverter {
  // Throws RuntimeError "missing property '<key>'" or "unable to convert
  // property '<key>' from '<text>' to '<type>'" with the converter's error
  // nested. T: std::string, float, int, std::vector<std::string>,
  // std::vector<float>, std::vector<int>.
  template <class T>
  static void Get(const EffectCreationData& data, const std::string& key, T& out);

  // The float form with a default for a missing key; a text that does not
  // convert still throws.
  static void Get(const EffectCreationData& data, const std::string& key, float& out,
                  float defaultValue);
};

}  // namespace vantorq::effectsystem
