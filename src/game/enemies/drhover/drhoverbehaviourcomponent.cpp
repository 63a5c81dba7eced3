/*
 * Sets up the drhover in its constructor: the creation data fills a context, StartBehaviour takes
 * it over, and the waiting phase goes onto the behaviour's action list. From then on the actions
 * drive the enemy.
 */
#include "game/enemies/drhover/drhoverbehaviourcomponent.h"

#include <utility>
#include <vector>

#include "game/enemies/common/enemyproperties.h"
#include "game/enemies/common/waitingactions.h"
#include "game/events/soundevents.h"
#include "game/valueparsing/grammars.h"

namespace vantorq {

DrHoverBehaviourComponent::DrHoverBehaviourComponent(const ComponentCreationData& data)
    : EnemyBehaviourComponent(data),
      ClassIdOverwriteBase<DrHoverBehaviourComponent, BaseMovementComponent>(this) {
  const enemy::PropertyReader read(data);
  enemy::drhover::ContextData context;
  enemy::FillFrame(data, "vantorq::DrHoverBehaviourComponent::DrHoverBehaviourComponent", context);
  enemy::ReadMelee(read, context);
  context.rangeAttackPattern = read.Get<std::vector<glm::vec2>>("rangeAttackPattern");
  // The pattern is indexed and wrapped by its length: it cannot be empty.
  if (context.rangeAttackPattern.empty()) {
    read.Refuse("rangeAttackPattern", "the pattern needs at least one interval");
  }
  StartBehaviour(std::move(context));
  // The local context has been moved from, so from here on only behaviour->context may be read.
  // The actions keep a pointer to it, so it has to outlive the list's contents.
  enemy::PushWaiting<enemy::DrHoverTraits>(behaviour->list, behaviour->context);
  behaviour->context.Send(WWiseSetSwitch(enemy::Sounds::kSwitchGroup, enemy::Sounds::kSwitchState));
  SubscribeFrame(this);
}

}  // namespace vantorq
