#pragma once
// The behaviour components of the quarrow and league bosses. Each needs only
// the object's PhysicsBodyComponent before it, sleeps until "wakeup" and
// takes no stuns and no movement stat changes. Each answers to
// BaseMovementComponent's class id as well. Main thread only.

#include <string>

#include "game/mechanics/enemies/enemycomponent.h"
#include "game/mechanics/enemies/league.h"
#include "game/mechanics/enemies/quarrow.h"

namespace vantorq {

struct EntityDiedEvent;

// Follows the player between the arena's two boundary objects, which it
// finds by name once the level is built.
class QuarrowBehaviourComponent
    : public enemy::EnemyBehaviourComponent<enemy::quarrow::QuarrowActionBase,
                                            enemy::quarrow::ContextData>,
      private ClassIdOverwriteBase<QuarrowBehaviourComponent, BaseMovementComponent> {
 public:
  explicit QuarrowBehaviourComponent(const ComponentCreationData& data);

  void Update(float dt) override;
  void OnWorldBuildComplete() override;
  void HandleEntityDied(const EntityDiedEvent& event);

 private:
  std::string leftAreaBoundaryObject;
  std::string rightAreaBoundaryObject;
  bool updating = false;
  bool dead = false;
  eventsystem::ScopedConnection diedConnection;
};

// Stands where it is and attacks without pause once awake.
class LeagueBehaviourComponent
    : public enemy::EnemyBehaviourComponent<enemy::league::LeagueActionBase,
                                            enemy::league::ContextData>,
      private ClassIdOverwriteBase<LeagueBehaviourComponent, BaseMovementComponent> {
 public:
  explicit LeagueBehaviourComponent(const ComponentCreationData& data);

  void Update(float dt) override;
  void OnComponentsCreated() override;
  void HandleEntityDied(const EntityDiedEvent& event);

 private:
  ObjectDirection initialDirection = ObjectDirection::Neutral;
  bool updating = false;
  bool dead = false;
  eventsystem::ScopedConnection diedConnection;
};

}  // namespace vantorq
