#pragma once
// The hades: waits and is surprised like the brawler (with its own small
// differences, see HadesTraits), chases the player, and once closer than
// explosionDistance plays "explode" and, at the animation's "explode" event,
// creates its explosion entity where it stands and shuts itself down.

#include <string>

#include "game/enemies/common/waitingactions.h"
#include "game/events/statrecords.h"

namespace vantorq::enemy {

namespace hades {
class HadesActionBase : public ActionBase {};
struct ContextData : BaseContext {
  std::string explodeObject;
  float explosionDistance = 0.0f;  // pixels
};
}  // namespace hades

struct HadesTraits {
  using ActionBase = hades::HadesActionBase;
  using Context = hades::ContextData;
  static constexpr const char* kOnTargetSeen = "vantorq::enemy::hades::WaitBehaviour::OnTargetSeen";
  static constexpr bool kSubActionsBlock = false;
  static constexpr bool kPatrolShowsOff = false;
  static constexpr bool kTargetNeedsBody = false;
  static constexpr bool kSetTargetWhileBlocked = true;
  static constexpr int kSurpriseLanes = 255;
  static constexpr bool kSurpriseTimerAtCreation = true;
  static void StartChase(actionlist::ActionListActionInterface<ActionBase>* list, Context* context);
};

namespace hades {
using WaitBehaviour = enemy::WaitBehaviour<HadesTraits>;
using IdleAction = enemy::IdleAction<HadesTraits>;
using PatrolAction = enemy::PatrolAction<HadesTraits>;
using SurprisedAction = enemy::SurprisedAction<HadesTraits>;
using StunnedAction = enemy::StunnedAction<HadesActionBase, ContextData>;

class MoveToTargetAction
    : public DefaultEnemyAction<HadesActionBase, ContextData, MoveToTargetAction> {
 public:
  static constexpr std::uint32_t kChaseSound = 3240786610u;

  MoveToTargetAction(actionlist::ActionListActionInterface<HadesActionBase>* list,
                     ContextData* context);

  void OnStarted() override;
  void Update(float dt) override;
  void HandleLeaveWall(const SensorLeaveWall& event);

  const JumpStore& GetJumpStore() const { return store; }

 private:
  JumpStore store;
};

class ExplodeAction : public DefaultEnemyAction<HadesActionBase, ContextData, ExplodeAction> {
 public:
  ExplodeAction(actionlist::ActionListActionInterface<HadesActionBase>* list, ContextData* context);

  void OnActivated() override;
  void Update(float dt) override;
  void HandleTimelineEvent(const SpineTimelineEvent& event);
  void HandleStatsChanged(const StatsChangedEvent& event);

  const statsystem::AttackStats& GetAttackStats() const { return attackStats; }

 private:
  statsystem::AttackStats attackStats;
};
}  // namespace hades

extern template class enemy::WaitBehaviour<HadesTraits>;

}  // namespace vantorq::enemy
