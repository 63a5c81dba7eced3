#pragma once
// Ends a level for the game states: placed on the object whose fate decides
// the level, it reports the object's death as a lost level and a win sent to
// the object as a won level. It hears the object's own queue only.

#include "eventsystem/eventqueue.h"
#include "game/events/triggerevents.h"
#include "game/gameobject/component.h"

namespace vantorq {

struct EntityDiedEvent;

// The level is won; sent to the object that decides it.
struct GameWinEvent : eventsystem::Event<GameWinEvent> {};

class GameGoalHandlerComponent : public GameComponent<GameGoalHandlerComponent> {
 public:
  explicit GameGoalHandlerComponent(const ComponentCreationData& data);

  void HandleEntityDied(const EntityDiedEvent& event);
  void HandleGameWin(const GameWinEvent& event);
  void HandleCustomUserEvent(const CustomUserEvent& event);
};

}  // namespace vantorq
