/*
 * Reads the league boss's settings from the component data into a context, starts the boss with
 * it, and sends the initial facing in a later step.
 */
#include "game/enemies/league/leaguebehaviourcomponent.h"

#include <utility>

#include "game/enemies/common/enemyproperties.h"
#include "game/valueparsing/grammars.h"

namespace vantorq {

LeagueBehaviourComponent::LeagueBehaviourComponent(const ComponentCreationData& data)
    : BossBehaviourComponent(data),
      ClassIdOverwriteBase<LeagueBehaviourComponent, BaseMovementComponent>(this) {
  const enemy::PropertyReader read(data);
  enemy::league::ContextData c;
  enemy::FillObjectPart(data, "vantorq::LeagueBehaviourComponent::LeagueBehaviourComponent", c);
  c.wakeupAnimation = read.Text("wakeupAnimation");
  c.winAnimation = read.Text("winAnimation");
  c.deathAnimation = read.Text("deathAnimation");
  c.activateOnWakeupObjects = read.Names("activateOnWakeupObjects");
  c.attackAnimations = read.NonEmptyNames("attackAnimations");
  initialDirection = read.Get<ObjectDirection>("initialDirection");
  // The context is moved away here, so every property has to be read into it before this call.
  StartBoss(std::move(c));
}

void LeagueBehaviourComponent::OnComponentsCreated() {
  // Neutral stands for no preset facing: no direction is sent then.
  if (initialDirection != ObjectDirection::Neutral)
    enemy::SendDirection(behaviour->context, initialDirection);
}

}  // namespace vantorq
