#pragma once
// The drhover's behaviour component: the brawler with a gun (its actions are
// the brawler's, see brawler.h). It answers to BaseMovementComponent's class
// id as well and requires a DamageRouterComponent, a PhysicsBodyComponent and
// a WallSensorEventComponent before it on its object. Main thread only.

#include "game/enemies/brawler/brawler.h"
#include "game/enemies/common/enemycomponent.h"

namespace vantorq {

class DrHoverBehaviourComponent
    : public enemy::EnemyBehaviourComponent<enemy::drhover::DrHoverActionBase,
                                            enemy::drhover::ContextData>,
      private ClassIdOverwriteBase<DrHoverBehaviourComponent, BaseMovementComponent> {
 public:
  explicit DrHoverBehaviourComponent(const ComponentCreationData& data);
};

}  // namespace vantorq
