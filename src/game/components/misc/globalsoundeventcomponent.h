#pragma once
// Posts its object's configured sound events for the game as a whole once,
// when the object is created: an event, a trigger, switches, states and game
// parameters, in that order, each map in key order. They wait on the global
// queue for the next dispatch, where the global sound handler plays them.
// The component keeps nothing afterwards.

#include "game/gameobject/component.h"

namespace vantorq {

class GlobalSoundEventComponent : public GameComponent<GlobalSoundEventComponent> {
 public:
  explicit GlobalSoundEventComponent(const ComponentCreationData& data);
};

}  // namespace vantorq
