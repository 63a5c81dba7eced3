#pragma once
// Requests to an object's effect system and what it tells the HUD.

#include <cstdint>
#include <string>

#include "eventsystem/eventqueue.h"
#include "game/events/effectoverwrite.h"
#include "game/events/guievents.h"

namespace vantorq {

// AddEffectEvent with overrides for the effect it builds.
struct AddEffectDetailEvent : eventsystem::Event<AddEffectDetailEvent> {
  std::string name;
  EffectOverwriteData overwrite;
  bool refresh = false;
  bool resetStacks = false;
};

// Restarts the held effects of the name; with resetStacks back to one stack.
struct ResetEffectEvent : eventsystem::Event<ResetEffectEvent> {
  std::string name;
  bool resetStacks = false;
};

}  // namespace vantorq
