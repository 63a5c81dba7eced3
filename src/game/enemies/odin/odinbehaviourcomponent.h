#pragma once
// The odin's behaviour component: flies to a firing position and fires. It
// answers to BaseMovementComponent's class id as well. Main thread only.

#include "game/enemies/common/enemycomponent.h"
#include "game/enemies/odin/odin.h"

namespace vantorq {

// The odin needs only a PhysicsBodyComponent before it; it flies by setting
// its body's transform.
class OdinBehaviourComponent
    : public enemy::EnemyBehaviourComponent<enemy::odin::OdinActionBase, enemy::odin::ContextData>,
      private ClassIdOverwriteBase<OdinBehaviourComponent, BaseMovementComponent> {
 public:
  explicit OdinBehaviourComponent(const ComponentCreationData& data);
};

}  // namespace vantorq
