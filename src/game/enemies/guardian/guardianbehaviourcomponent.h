#pragma once
// The guardian boss's behaviour component. It answers to
// BaseMovementComponent's class id as well. Main thread only.

#include "game/enemies/common/bosscomponent.h"
#include "game/enemies/guardian/guardian.h"

namespace vantorq {

// The guardian boss needs only a PhysicsBodyComponent before it. It sleeps
// until "wakeup" and fights inside the arena between the two bound objects
// it finds once the level is built. It takes no stuns.
class GuardianBehaviourComponent
    : public enemy::BossBehaviourComponent<
          enemy::guardian::GuardianActionBase, enemy::guardian::ContextData,
          enemy::guardian::WinAction, enemy::guardian::FrozenAction, enemy::guardian::DeathAction>,
      private ClassIdOverwriteBase<GuardianBehaviourComponent, BaseMovementComponent> {
 public:
  explicit GuardianBehaviourComponent(const ComponentCreationData& data);

  void OnComponentsCreated() override;
  void OnWorldBuildComplete() override;

 private:
  std::string leftAreaBoundaryObject;
  std::string rightAreaBoundaryObject;
};

}  // namespace vantorq
