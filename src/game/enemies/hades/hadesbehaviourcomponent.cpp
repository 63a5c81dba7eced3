#include "game/enemies/hades/hadesbehaviourcomponent.h"

#include <utility>

#include "game/enemies/common/enemyproperties.h"
#include "game/enemies/common/waitingactions.h"

namespace vantorq {

HadesBehaviourComponent::HadesBehaviourComponent(const ComponentCreationData& data)
    : EnemyBehaviourComponent(data),
      ClassIdOverwriteBase<HadesBehaviourComponent, BaseMovementComponent>(this) {
  const enemy::PropertyReader read(data);
  enemy::hades::ContextData context;
  enemy::FillFrame(data, "vantorq::HadesBehaviourComponent::HadesBehaviourComponent", context);
  context.moveSpeed = read.Number("moveSpeed");
  context.patrolSpeed = read.Number("patrolSpeed");
  context.jumpPower = read.Number("jumpPower");
  context.jumpTimer = read.Number("jumpTimer");
  context.maxJumps = read.Get<int>("maxJumps");
  context.explosionDistance = read.Number("explosionDistance");
  context.explodeObject = read.Object("explodeObject");
  context.jumpEffect = read.Object("jumpEffect");
  StartBehaviour(std::move(context));
  enemy::PushWaiting<enemy::HadesTraits>(behaviour->list, behaviour->context);
  SubscribeFrame(this);
}

void HadesBehaviourComponent::OnStunCreated(Stun& stun) {
  auto* list = &behaviour->list;
  // A stun cancels an explosion for good. The target stays set, so the hades
  // goes back to waiting and notices no one while that target lives.
  stun.afterActivated = [list] {
    list->RemoveAllOfType(actionlist::TypeIdOf<enemy::hades::ExplodeAction>());
  };
}

}  // namespace vantorq
