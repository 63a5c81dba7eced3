#pragma once
// The quarrow boss's behaviour component. It needs only the object's
// PhysicsBodyComponent before it, sleeps until "wakeup" and takes no stuns and
// no movement stat changes. It answers to BaseMovementComponent's class id as
// well. Main thread only.

#include "game/enemies/common/bosscomponent.h"
#include "game/enemies/quarrow/quarrow.h"

namespace vantorq {

// Follows the player between the arena's two boundary objects, which it
// finds by name once the level is built.
class QuarrowBehaviourComponent
    : public enemy::BossBehaviourComponent<
          enemy::quarrow::QuarrowActionBase, enemy::quarrow::ContextData, enemy::quarrow::WinAction,
          enemy::quarrow::FrozenAction, enemy::quarrow::DeathAction>,
      private ClassIdOverwriteBase<QuarrowBehaviourComponent, BaseMovementComponent> {
 public:
  explicit QuarrowBehaviourComponent(const ComponentCreationData& data);

  void OnWorldBuildComplete() override;

 private:
  std::string leftAreaBoundaryObject;
  std::string rightAreaBoundaryObject;
};

}  // namespace vantorq
