#pragma once
// The hades's behaviour component: chases and blows itself up. It answers to
// BaseMovementComponent's class id as well and requires a
// DamageRouterComponent, a PhysicsBodyComponent and a WallSensorEventComponent
// before it on its object. Main thread only.

#include "game/enemies/common/enemycomponent.h"
#include "game/enemies/hades/hades.h"

namespace vantorq {

class HadesBehaviourComponent
    : public enemy::EnemyBehaviourComponent<enemy::hades::HadesActionBase,
                                            enemy::hades::ContextData>,
      private ClassIdOverwriteBase<HadesBehaviourComponent, BaseMovementComponent> {
 public:
  explicit HadesBehaviourComponent(const ComponentCreationData& data);

 protected:
  // A stun cancels a pending explosion.
  void OnStunCreated(Stun& stun) override;
};

}  // namespace vantorq
