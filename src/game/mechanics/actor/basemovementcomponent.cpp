/*
 * Starts the movement stats from a base record of 1.0f and hooks up the listener that passes each
 * record it receives to the owning object as an event.
 */
#include "game/mechanics/actor/basemovementcomponent.h"

#include "game/gameobject/gameobject.h"

namespace vantorq {

BaseMovementComponent::BaseMovementComponent(const ComponentCreationData& data)
    : GameComponent<BaseMovementComponent>(data),
      movementStats(statsystem::CommonMovementStats{1.0f}) {
  movementStats.SetListener([this](const statsystem::CommonMovementStats& stats) {
    gameObject->PostEvent(StatsChangedEvent::Make(statsystem::StatsKind::Movement, stats));
  });
}

BaseMovementComponent::~BaseMovementComponent() = default;

}  // namespace vantorq
