#pragma once
// The hercules's behaviour component: chases, charges and dashes. It answers
// to BaseMovementComponent's class id as well and requires a
// DamageRouterComponent, a PhysicsBodyComponent and a WallSensorEventComponent
// before it on its object. Main thread only.

#include "game/enemies/common/enemycomponent.h"
#include "game/enemies/hercules/hercules.h"

namespace vantorq {

class HerculesBehaviourComponent
    : public enemy::EnemyBehaviourComponent<enemy::hercules::HerculesActionBase,
                                            enemy::hercules::ContextData>,
      private ClassIdOverwriteBase<HerculesBehaviourComponent, BaseMovementComponent> {
 public:
  explicit HerculesBehaviourComponent(const ComponentCreationData& data);

 protected:
  // A stun removes every charge, dash and daze.
  void OnStunCreated(Stun& stun) override;
};

}  // namespace vantorq
