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
  auto* context = &behaviour->context;
  stun.afterActivated = [list, context] {
    const auto explodeType = actionlist::TypeIdOf<enemy::hades::ExplodeAction>();
    bool exploding = false;
    for (const auto& action : list->GetActions())
      exploding = exploding || action->GetTypeId() == explodeType;
    list->RemoveAllOfType(explodeType);
    // The chase had ended when the explosion began; with the target kept the
    // hades would ignore the player for good. Forgetting it lets the waiting
    // look find the player again once the stun is over.
    if (exploding) context->target.Reset();
  };
}

}  // namespace vantorq
