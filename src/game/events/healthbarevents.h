#pragma once
// What an entity with a health bar on the HUD reports about that bar, queued
// on the global queue and heard by the GlobalHealthbarHandlerComponent.

#include <string>
#include <vector>

#include "eventsystem/eventqueue.h"

namespace vantorq {

// show: show or refresh the bar; false removes it, and then only uuid counts.
// effects: lower-case names of the entity's champion effects.
struct HealthbarEntityShow : eventsystem::Event<HealthbarEntityShow> {
  std::string uuid;
  std::string bossId;
  std::vector<std::string> effects;
  std::string biotopeModifier;
  bool show = false;
  float maxHitpoints = 0.0f;
  float hitpoints = 0.0f;
};

struct HealthbarEntityHpChange : eventsystem::Event<HealthbarEntityHpChange> {
  std::string uuid;
  float maxHitpoints = 0.0f;
  float hitpoints = 0.0f;
};

}  // namespace vantorq
