/*
 * Fills the action list when a melee enemy starts its chase, and runs the drhover's range attack.
 * That attack moves between two states: while active, Update drives the firing pattern, whose
 * callbacks pull and release the trigger; otherwise a repeating timer polls for a line to the
 * target free of walls. UpdateAiming, which is also a pattern callback, switches between them.
 */
#include "game/enemies/brawler/brawler.h"

#include <memory>

#include "game/events/userinputevents.h"

namespace vantorq::enemy {

// These pair with the extern declarations in the header: other files rely on the code emitted
// here, so removing one breaks their linking.
template class enemy::WaitBehaviour<BrawlerTraits>;
template class enemy::MoveToTargetAction<BrawlerTraits>;
template class enemy::DealDamageAction<BrawlerTraits>;
template class enemy::WaitBehaviour<DrHoverTraits>;
template class enemy::MoveToTargetAction<DrHoverTraits>;
template class enemy::DealDamageAction<DrHoverTraits>;

namespace {
template <typename Tr>
void PushMelee(actionlist::ActionListActionInterface<typename Tr::ActionBase>* list,
               typename Tr::Context* context) {
  list->PushBack(std::make_unique<enemy::MoveToTargetAction<Tr>>(list, context));
  list->PushBack(std::make_unique<enemy::DealDamageAction<Tr>>(list, context));
}
}  // namespace

void BrawlerTraits::StartChase(actionlist::ActionListActionInterface<ActionBase>* list,
                               Context* context) {
  PushMelee<BrawlerTraits>(list, context);
}

void DrHoverTraits::StartChase(actionlist::ActionListActionInterface<ActionBase>* list,
                               Context* context) {
  PushMelee<DrHoverTraits>(list, context);
  list->PushBack(std::make_unique<drhover::RangeAttackAction>(list, context));
}

namespace drhover {

RangeAttackAction::RangeAttackAction(actionlist::ActionListActionInterface<DrHoverActionBase>* list,
                                     ContextData* context)
    : DefaultEnemyAction(list, context, "RangeAttack", 4, 4),
      pattern(
          context->rangeAttackPattern, [this] { SendGameAction(kTriggerPull); },
          [this] { SendGameAction(kTriggerRelease); }, [this] { UpdateAiming(); }),
      lineOfFire(context->core->GetPhysicsWorld(), {FixtureID::WALL},
                 physics::RaycastMode::NearestPerGameObject) {
  // active is still false, so this either starts aiming at once or begins polling.
  UpdateAiming();
}

void RangeAttackAction::Update(float dt) {
  if (!Ctx().target) {
    SetFinished();
    return;
  }
  timer.Update(dt);
  if (active) pattern.Update(dt);
}

// A block or removal can fall between the pattern's pull and its release; without this the trigger
// would stay pulled.
void RangeAttackAction::OnBlocked() { SendGameAction(kTriggerRelease); }
void RangeAttackAction::OnRemoved() { SendGameAction(kTriggerRelease); }

bool RangeAttackAction::CanSeeTarget() {
  b2Body* targetBody = Ctx().TargetBody();
  if (targetBody == nullptr) return false;
  const b2Vec2 from = Ctx().body->GetWorldCenter();
  const b2Vec2 to = targetBody->GetWorldCenter();
  // Cleared so that the answer rests on this cast alone.
  lineOfFire.hits.clear();
  // The ray is given in units 64 times finer than the body's: a centre at (2, 3) becomes (128,
  // 192).
  lineOfFire.Cast({from.x * 64.0f, from.y * 64.0f}, {to.x * 64.0f, to.y * 64.0f});
  return lineOfFire.hits.empty();
}

// A call while already active takes the lower path even with the target in sight, so firing pauses
// and resumes only through a poll.
void RangeAttackAction::UpdateAiming() {
  if (CanSeeTarget() && !active) {
    active = true;
    Ctx().Send(EnableAimingEvent(true));
    Ctx().Send(AimAtTargetEvent(Ctx().target.Get()));
    return;
  }
  active = false;
  pattern.Reset();
  Ctx().Send(EnableAimingEvent(false));
  timer.AddCallback(EventAction::Repeat(0.5f, [this](EventAction& poll) { PollTarget(poll); }));
}

void RangeAttackAction::PollTarget(EventAction& poll) {
  if (!CanSeeTarget()) return;
  // Lets Update drive the pattern again, which UpdateAiming reset before the polling began.
  active = true;
  Ctx().Send(EnableAimingEvent(true));
  poll.repeatCount = 1;
}

void RangeAttackAction::SendGameAction(GameAction action) { Ctx().Send(GameActionEvent(action)); }

}  // namespace drhover
}  // namespace vantorq::enemy
