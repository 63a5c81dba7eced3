#pragma once
// The league boss's behaviour component. It needs only the object's
// PhysicsBodyComponent before it, sleeps until "wakeup" and takes no stuns and
// no movement stat changes. It answers to BaseMovementComponent's class id as
// well. Main thread only.

#include "game/enemies/common/bosscomponent.h"
#include "game/enemies/league/league.h"
#include "game/valueparsing/namedenums.h"

namespace vantorq {

// Stands where it is and attacks without pause once awake.
class LeagueBehaviourComponent
    : public enemy::BossBehaviourComponent<enemy::league::LeagueActionBase,
                                           enemy::league::ContextData, enemy::league::WinAction,
                                           enemy::league::FrozenAction, enemy::league::DeathAction>,
      private ClassIdOverwriteBase<LeagueBehaviourComponent, BaseMovementComponent> {
 public:
  explicit LeagueBehaviourComponent(const ComponentCreationData& data);

  void OnComponentsCreated() override;

 private:
  ObjectDirection initialDirection = ObjectDirection::Neutral;
};

}  // namespace vantorq
