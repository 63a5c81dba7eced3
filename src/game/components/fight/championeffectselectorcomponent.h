#pragma once
// Turns an ordinary enemy into a champion: once its object is built, it gets
// a random number of different effects drawn from the definitions flagged
// "Champion" (optionally only those listed), added through its own effect
// system like any other effect.

#include <string>
#include <vector>

#include "game/gameobject/component.h"

namespace vantorq {

class ChampionEffectSelectorComponent : public GameComponent<ChampionEffectSelectorComponent> {
 public:
  explicit ChampionEffectSelectorComponent(const ComponentCreationData& data);

  void OnComponentsCreated() override;

  // The names to give: the champion definitions (those of `allowed` when it
  // is not empty), shuffled, the first k of them for k drawn in the bounds.
  std::vector<std::string> Choose() const;

  int minAmount = 0;
  int maxAmount = 0;
  std::vector<std::string> allowedEffects;
};

}  // namespace vantorq
