/*
 * Translates events on the component's own object into actions of the global game state. The
 * constructor subscribes the three handlers, and each handler fetches the state from the core and
 * passes on one action. Nothing is remembered between events, so a second death or win is reported
 * again.
 */
#include "game/components/system/gamegoalhandlercomponent.h"

#include "coreinterface/coreinterface.h"
#include "coreinterface/gamestatecontrol.h"
#include "game/events/entitydiedevent.h"
#include "game/gameobject/gameobject.h"

namespace vantorq {

GameGoalHandlerComponent::GameGoalHandlerComponent(const ComponentCreationData& data)
    : GameComponent<GameGoalHandlerComponent>(data) {
  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &GameGoalHandlerComponent::HandleEntityDied));
  connections.push_back(queue.Connect(this, &GameGoalHandlerComponent::HandleGameWin));
  connections.push_back(queue.Connect(this, &GameGoalHandlerComponent::HandleCustomUserEvent));
}

void GameGoalHandlerComponent::HandleEntityDied(const EntityDiedEvent&) {
  GameStateInterface& state = core->GetGlobalGameState();
  state.HandleGameAction(GameStateActionId::PlayerDied);
}

void GameGoalHandlerComponent::HandleGameWin(const GameWinEvent&) {
  GameStateInterface& state = core->GetGlobalGameState();
  state.HandleGameAction(GameStateActionId::Win);
}

// Custom events carry free names, so only an exact, case-sensitive "win_event" wins; any other
// name is ignored without a message.
void GameGoalHandlerComponent::HandleCustomUserEvent(const CustomUserEvent& event) {
  if (event.name != "win_event") return;
  GameStateInterface& state = core->GetGlobalGameState();
  state.HandleGameAction(GameStateActionId::Win);
}

}  // namespace vantorq
