#pragma once
// The behaviour components of the quarrow and league bosses. Each needs only
// the object's PhysicsBodyComponent before it, sleeps until "wakeup" and
// takes no stuns and no movement stat changes. Each answers to
// BaseMovementComponent's class id as well. Main thread only.

#include <string>

#include "game/mechanics/enemies/bosscomponent.h"
#include "game/mechanics/enemies/league.h"
#include "game/mechanics/enemies/quarrow.h"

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
