#pragma once
// The brawler's and the drhover's action families: the shared waiting, chase
// and melee actions under each enemy's own names (distinct classes, so that
// their type ids differ), and the drhover's RangeAttackAction.

#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "common/datetime/eventtimer.h"
#include "game/enemies/common/intervalsequence.h"
#include "game/enemies/common/meleeactions.h"
#include "game/enemies/common/waitingactions.h"
#include "input/mapping/gameactions.h"
#include "physics/physicsqueries.h"

namespace vantorq::enemy {

namespace brawler {
class BrawlerActionBase : public ActionBase {};
struct ContextData : MeleeContext {};
}  // namespace brawler

namespace drhover {
class DrHoverActionBase : public ActionBase {};
struct ContextData : MeleeContext {
  std::vector<glm::vec2> rangeAttackPattern;  // (start, end) pairs, seconds
};
}  // namespace drhover

// The traits of the two melee enemies (see waitingactions.h).
template <typename B, typename C>
struct MeleeTraitsBase {
  using ActionBase = B;
  using Context = C;
  static constexpr bool kSubActionsBlock = true;
  static constexpr bool kPatrolShowsOff = true;
  static constexpr bool kTargetNeedsBody = true;
  static constexpr bool kSetTargetWhileBlocked = false;
  static constexpr int kSurpriseLanes = 1;
  static constexpr bool kSurpriseTimerAtCreation = false;
};

struct BrawlerTraits : MeleeTraitsBase<brawler::BrawlerActionBase, brawler::ContextData> {
  static constexpr const char* kOnTargetSeen =
      "vantorq::enemy::brawler::WaitBehaviour::OnTargetSeen";
  // Move, then DealDamage: the melee runs first.
  static void StartChase(actionlist::ActionListActionInterface<ActionBase>* list, Context* context);
};

struct DrHoverTraits : MeleeTraitsBase<drhover::DrHoverActionBase, drhover::ContextData> {
  static constexpr const char* kOnTargetSeen =
      "vantorq::enemy::drhover::WaitBehaviour::OnTargetSeen";
  // Move, DealDamage, then RangeAttack: the range attack runs first.
  static void StartChase(actionlist::ActionListActionInterface<ActionBase>* list, Context* context);
};

namespace brawler {
using WaitBehaviour = enemy::WaitBehaviour<BrawlerTraits>;
using IdleAction = enemy::IdleAction<BrawlerTraits>;
using PatrolAction = enemy::PatrolAction<BrawlerTraits>;
using SurprisedAction = enemy::SurprisedAction<BrawlerTraits>;
using MoveToTargetAction = enemy::MoveToTargetAction<BrawlerTraits>;
using DealDamageAction = enemy::DealDamageAction<BrawlerTraits>;
using StunnedAction = enemy::StunnedAction<BrawlerActionBase, ContextData>;
}  // namespace brawler

namespace drhover {
using WaitBehaviour = enemy::WaitBehaviour<DrHoverTraits>;
using IdleAction = enemy::IdleAction<DrHoverTraits>;
using PatrolAction = enemy::PatrolAction<DrHoverTraits>;
using SurprisedAction = enemy::SurprisedAction<DrHoverTraits>;
using MoveToTargetAction = enemy::MoveToTargetAction<DrHoverTraits>;
using DealDamageAction = enemy::DealDamageAction<DrHoverTraits>;
using StunnedAction = enemy::StunnedAction<DrHoverActionBase, ContextData>;

// Fires the weapon in the pattern's bursts while a wall-free line of fire to
// the target exists; aims while the pattern runs. Ends once the target is
// gone (releasing the trigger), so that no ray is cast to a freed body and a
// later sighting does not add a second pattern beside this one.
class RangeAttackAction
    : public DefaultEnemyAction<DrHoverActionBase, ContextData, RangeAttackAction> {
 public:
  static constexpr GameAction kTriggerPull = GameAction::FIRE_PRIMARY_START;
  static constexpr GameAction kTriggerRelease = GameAction::FIRE_PRIMARY_STOP;

  RangeAttackAction(actionlist::ActionListActionInterface<DrHoverActionBase>* list,
                    ContextData* context);

  void Update(float dt) override;
  void OnBlocked() override;
  void OnRemoved() override;

  // No wall between the drhover's and the target's centres of mass.
  bool CanSeeTarget();
  void UpdateAiming();
  void PollTarget(EventAction& poll);

  bool IsActive() const { return active; }

 private:
  void SendGameAction(GameAction action);

  EventTimer timer;
  IntervalSequence pattern;
  bool active = false;
  physics::RaycastQuery lineOfFire;
};
}  // namespace drhover

extern template class enemy::WaitBehaviour<BrawlerTraits>;
extern template class enemy::MoveToTargetAction<BrawlerTraits>;
extern template class enemy::DealDamageAction<BrawlerTraits>;
extern template class enemy::WaitBehaviour<DrHoverTraits>;
extern template class enemy::MoveToTargetAction<DrHoverTraits>;
extern template class enemy::DealDamageAction<DrHoverTraits>;

}  // namespace vantorq::enemy
