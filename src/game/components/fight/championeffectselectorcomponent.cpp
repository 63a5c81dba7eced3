/*
 * Picks random champion effects and puts them on its own object once that object is built. Choose
 * filters the effect definitions, shuffles them and cuts the list to a drawn length;
 * OnComponentsCreated posts one AddEffectEvent for each name left.
 */
#include "game/components/fight/championeffectselectorcomponent.h"

#include <algorithm>
#include <utility>

#include "game/entityfactory/propertyget.h"
#include "game/events/fightevents.h"
#include "game/gameobject/gameobject.h"
#include "game/mechanics/fightsystem/effectsystem/effectbase.h"
#include "game/mechanics/fightsystem/effectsystem/effectfactory.h"
#include "util/random/easyrandom.h"

namespace vantorq {

ChampionEffectSelectorComponent::ChampionEffectSelectorComponent(const ComponentCreationData& data)
    : GameComponent<ChampionEffectSelectorComponent>(data) {
  minAmount = PropertyGet::as<int>(data, "minAmount");
  maxAmount = PropertyGet::as<int>(data, "maxAmount");
  allowedEffects = PropertyGet::as<std::vector<std::string>>(data, "allowedEffects");
}

std::vector<std::string> ChampionEffectSelectorComponent::Choose() const {
  std::vector<std::string> candidates;
  for (const auto& [name, definition] : effectsystem::EffectFactory::Instance().Definitions()) {
    if ((definition.flags & effectsystem::EffectFlag::Champion) == 0) continue;
    // The list only narrows the choice: a name in it without the Champion flag was already passed
    // over above.
    if (!allowedEffects.empty() &&
        std::find(allowedEffects.begin(), allowedEffects.end(), name) == allowedEffects.end()) {
      continue;
    }
    candidates.push_back(name);
  }
  random::Engine& engine = random::GetThreadEngine();
  for (std::size_t i = 1; i < candidates.size(); ++i) {
    // Each place swaps with a random one at or before it, so cutting the shuffled list gives a
    // random set without repeats.
    const std::size_t j = random::Range<std::size_t>(0, i)(engine);
    if (i != j) std::swap(candidates[i], candidates[j]);
  }
  // Negative bounds would ask for a negative count: they count as 0.
  const int n = static_cast<int>(candidates.size());
  const int hi = std::max(0, std::min(n, maxAmount));
  // With 3 candidates and bounds 2 to 5, hi is 3 and lo is 2, so 2 or 3 effects come out. A
  // minimum above the maximum yields to the maximum.
  const int lo = std::max(0, std::min(hi, minAmount));
  candidates.resize(static_cast<std::size_t>(random::Range<int>(lo, hi)(engine)));
  return candidates;
}

void ChampionEffectSelectorComponent::OnComponentsCreated() {
  // Posted here rather than in the constructor, where components built later could not hear the
  // events yet.
  for (const std::string& name : Choose()) {
    AddEffectEvent event;
    event.name = name;
    event.refresh = false;
    event.resetStacks = false;
    event.count = 1;
    gameObject->PostEvent(event);
  }
}

}  // namespace vantorq
