#pragma once
// The voice boss's behaviour component. It needs a PhysicsBodyComponent
// before it on its object. The boss sleeps until "wakeup", then teleports
// between the level's objects named by `teleportTargetName` (collected once
// the level is built; a level without one is refused) and attacks. It takes
// no stuns. Main thread only.

#include <string>

#include "eventsystem/eventqueue.h"
#include "game/enemies/common/enemycomponent.h"
#include "game/enemies/voiceboss/voiceboss.h"
#include "game/valueparsing/namedenums.h"

namespace vantorq {

struct EntityDiedEvent;

class VoiceBehaviourComponent
    : public enemy::EnemyBehaviourComponent<enemy::voice::VoiceActionBase,
                                            enemy::voice::ContextData>,
      private ClassIdOverwriteBase<VoiceBehaviourComponent, BaseMovementComponent> {
 public:
  explicit VoiceBehaviourComponent(const ComponentCreationData& data);

  void Update(float dt) override;
  void OnComponentsCreated() override;
  void OnWorldBuildComplete() override;
  void HandleEntityDied(const EntityDiedEvent& event);

 private:
  std::string teleportTargetName;
  ObjectDirection initialDirection = ObjectDirection::Neutral;
  bool updating = false;
  eventsystem::ScopedConnection diedConnection;
};

}  // namespace vantorq
