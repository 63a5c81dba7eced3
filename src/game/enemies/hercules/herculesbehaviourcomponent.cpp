/*
 * Builds the hercules from its object's properties and gets it waiting for a target. The
 * constructor fills one context, hands it to the behaviour, pushes the waiting actions and
 * subscribes last. Later the only work here is to equip each stun with the removal of the dash
 * sequence.
 */
#include "game/enemies/hercules/herculesbehaviourcomponent.h"

#include <utility>

#include "game/enemies/common/enemyproperties.h"
#include "game/enemies/common/waitingactions.h"
#include "game/valueparsing/grammars.h"

namespace vantorq {

HerculesBehaviourComponent::HerculesBehaviourComponent(const ComponentCreationData& data)
    : EnemyBehaviourComponent(data),
      ClassIdOverwriteBase<HerculesBehaviourComponent, BaseMovementComponent>(this) {
  const enemy::PropertyReader read(data);
  enemy::hercules::ContextData context;
  enemy::FillFrame(data, "vantorq::HerculesBehaviourComponent::HerculesBehaviourComponent",
                   context);
  context.moveSpeed = read.Number("moveSpeed");
  context.patrolSpeed = read.Number("patrolSpeed");
  context.damage = read.Number("damage");
  context.dashDamage = read.Number("dashDamage");
  context.hitCooldown = read.Number("hitCooldown");
  context.knockbackVector = read.Get<glm::vec2>("knockbackVector");
  context.walkEffect = read.Object("walkeEffect");
  context.runEffect = read.Object("runEffect");
  context.chargeEffect = read.Object("chargeEffect");
  context.jumpEffect = read.Object("jumpEffect");
  context.dashEffect = read.Object("dashEffect");
  context.dashHitEffect = read.Object("dashHitEffect");
  context.hitEffect = read.Object("hitEffect");
  context.dashSpeed = read.Number("dashSpeed");
  context.jumpPower = read.Number("jumpPower");
  context.jumpTimer = read.Number("jumpTimer");
  context.maxJumps = read.Get<int>("maxJumps");
  context.startDashRange = read.Number("startDashRange");
  context.dashCooldown = read.Number("dashCooldown");
  // The context is moved away here, so every property must be read before this line. The
  // behaviour's list and context, used next, are the ones this call sets up.
  StartBehaviour(std::move(context));
  enemy::PushWaiting<enemy::HerculesTraits>(behaviour->list, behaviour->context);
  SubscribeFrame(this);
}

void HerculesBehaviourComponent::OnStunCreated(Stun& stun) {
  auto* list = &behaviour->list;
  // The callback holds a plain pointer to the behaviour's list, so it must not run after the
  // behaviour is gone.
  stun.afterActivated = [list] { enemy::hercules::RemoveDashSequence(*list); };
}

}  // namespace vantorq
