/*
 * Reads the odin's speed, range and aim offset from the component data, starts its behaviour and
 * gives it the hover as its first action.
 */
#include "game/enemies/odin/odinbehaviourcomponent.h"

#include <memory>
#include <utility>

#include "game/enemies/common/enemyproperties.h"
#include "game/valueparsing/grammars.h"

namespace vantorq {

OdinBehaviourComponent::OdinBehaviourComponent(const ComponentCreationData& data)
    : EnemyBehaviourComponent(data),
      ClassIdOverwriteBase<OdinBehaviourComponent, BaseMovementComponent>(this) {
  const enemy::PropertyReader read(data);
  enemy::odin::ContextData context;
  enemy::FillObjectPart(data, "vantorq::OdinBehaviourComponent::OdinBehaviourComponent", context);
  context.moveSpeed = read.Number("moveSpeed");
  context.attackRange = read.Number("attackRange");
  context.aimOffset = read.Get<glm::vec2>("aimOffset");
  StartBehaviour(std::move(context));
  // The action keeps pointers to the list and the context inside behaviour, so it can be built
  // only after StartBehaviour, from the stored context and not the moved local one.
  behaviour->list.PushBack(
      std::make_unique<enemy::odin::WaitForTargetAction>(&behaviour->list, &behaviour->context));
  SubscribeFrame(this);
}

}  // namespace vantorq
