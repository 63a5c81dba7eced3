#pragma once
// The brawler's behaviour component: waits, patrols, chases and hits. It
// answers to BaseMovementComponent's class id as well, so that effects find
// its movement stats, and requires a DamageRouterComponent, a
// PhysicsBodyComponent and a WallSensorEventComponent before it on its
// object. Main thread only.

#include "game/enemies/brawler/brawler.h"
#include "game/enemies/common/enemycomponent.h"

namespace vantorq {

class BrawlerBehaviourComponent
    : public enemy::EnemyBehaviourComponent<enemy::brawler::BrawlerActionBase,
                                            enemy::brawler::ContextData>,
      private ClassIdOverwriteBase<BrawlerBehaviourComponent, BaseMovementComponent> {
 public:
  explicit BrawlerBehaviourComponent(const ComponentCreationData& data);
};

}  // namespace vantorq
