/*
 * Builds the brawler's context from the creation data, starts the behaviour with it, and then
 * pushes the waiting actions and sends the sound switch.
 */
#include "game/enemies/brawler/brawlerbehaviourcomponent.h"

#include <utility>

#include "game/enemies/common/enemyproperties.h"
#include "game/enemies/common/waitingactions.h"
#include "game/events/soundevents.h"

namespace vantorq {

BrawlerBehaviourComponent::BrawlerBehaviourComponent(const ComponentCreationData& data)
    : EnemyBehaviourComponent(data),
      ClassIdOverwriteBase<BrawlerBehaviourComponent, BaseMovementComponent>(this) {
  const enemy::PropertyReader read(data);
  enemy::brawler::ContextData context;
  enemy::FillFrame(data, "vantorq::BrawlerBehaviourComponent::BrawlerBehaviourComponent", context);
  enemy::ReadMelee(read, context);
  // The local context is moved from here on; the calls below use the behaviour's own.
  StartBehaviour(std::move(context));
  enemy::PushWaiting<enemy::BrawlerTraits>(behaviour->list, behaviour->context);
  behaviour->context.Send(WWiseSetSwitch(enemy::Sounds::kSwitchGroup, enemy::Sounds::kSwitchState));
  SubscribeFrame(this);
}

}  // namespace vantorq
