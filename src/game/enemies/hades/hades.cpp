/*
 * Makes the hades run after its target and blow up close to it. StartChase pushes a
 * MoveToTargetAction, which hands over to an ExplodeAction once the target is near enough. The
 * explosion then waits for the animation: its timeline event creates the explosion entity, passes
 * on the attack stats collected until then and shuts the hades down. Both actions work on the same
 * ContextData.
 */
#include "game/enemies/hades/hades.h"

#include <memory>

#include "common/log/log.h"
#include "coreinterface/coreinterface.h"
#include "game/entityfactory/entityfactory.h"
#include "game/gameobject/gameobjectlist.h"

namespace vantorq::enemy {

template class enemy::WaitBehaviour<HadesTraits>;

void HadesTraits::StartChase(actionlist::ActionListActionInterface<ActionBase>* list,
                             Context* context) {
  list->PushBack(std::make_unique<hades::MoveToTargetAction>(list, context));
}

namespace hades {

MoveToTargetAction::MoveToTargetAction(actionlist::ActionListActionInterface<HadesActionBase>* list,
                                       ContextData* context)
    : DefaultEnemyAction(list, context, "Move", 1, 1) {
  store.jumps = context->maxJumps;
  Subscribe(this, &MoveToTargetAction::HandleLeaveWall);
}

void MoveToTargetAction::OnStarted() {
  SendSound(Ctx(), kChaseSound);
  SendAnimation(Ctx(), "chase", true);
}

void MoveToTargetAction::Update(float dt) {
  // A chase that ChaseTarget gives up ends here, with no explosion.
  if (!ChaseTarget(Ctx(), store, dt)) {
    SetFinished();
    return;
  }
  const glm::vec2 toTarget = GetDirectionToTarget(Ctx());
  // Strictly less: with explosionDistance 100, an offset of (60, 80) is exactly 100 long and the
  // chase goes on, while (60, 79) explodes.
  if (std::hypot(toTarget.x, toTarget.y) < Ctx().explosionDistance) {
    GetOwner()->PushBack(std::make_unique<ExplodeAction>(GetOwner(), &Ctx()));
    SetFinished();
  }
}

void MoveToTargetAction::HandleLeaveWall(const SensorLeaveWall& event) {
  if (IsActivated()) JumpOffLedgeTowardsTarget(Ctx(), store, event);
}

ExplodeAction::ExplodeAction(actionlist::ActionListActionInterface<HadesActionBase>* list,
                             ContextData* context)
    : DefaultEnemyAction(list, context, "ExplodeAttack", 1, 1) {
  Subscribe(this, &ExplodeAction::HandleTimelineEvent);
  Subscribe(this, &ExplodeAction::HandleStatsChanged);
}

void ExplodeAction::OnActivated() { SendAnimation(Ctx(), "explode", false); }

void ExplodeAction::Update(float dt) {
  physics::DecelerateHorizontally(Ctx().body, 0.2f, Ctx().moveSpeed, dt);
}

// Not gated by IsActivated, so attack stats that arrive before the animation starts are kept too;
// the last ones received go to the explosion.
void ExplodeAction::HandleStatsChanged(const StatsChangedEvent& event) {
  if (event.statsKind == statsystem::StatsKind::Attack)
    attackStats = event.As<statsystem::AttackStats>();
}

void ExplodeAction::HandleTimelineEvent(const SpineTimelineEvent& event) {
  if (!IsActivated() || event.type != spine::EventType::kEvent || event.event == nullptr ||
      event.event->data == nullptr || event.event->data->name != "explode")
    return;
  ContextData& context = Ctx();
  GameObject* self = context.gameObject;
  EntityCreationData creation(context.core, context.explodeObject, rendering::DrawLayer::Effects, 1,
                              WorldPosition(self), 0.0f, {1.0f, 1.0f}, context.explodeObject,
                              nullptr, {}, {});
  std::unique_ptr<GameObject> created = context.core->GetEntityFactory().CreateGameObject(creation);
  if (created != nullptr) {
    // The raw pointer is taken first because created is empty after the move; from then on it
    // serves only to post the two events.
    GameObject* explosion = created.get();
    context.core->GetGameObjectList().AddGameObject(std::move(created));
    SetAttackResultReceiverObject receiver;
    receiver.object = self;
    explosion->PostEvent(receiver);
    explosion->PostEvent(
        SetBaseStatsEvent::Make(statsystem::StatsKind::Attack, attackStats, false));
  }
  // Reached even when the factory returned nothing: the hades then goes without an explosion.
  self->PostEvent(StartGameObjectShutdown{});
  SetFinished();
  VANTORQ_LOG_DEBUG("miner exploded");
}

}  // namespace hades
}  // namespace vantorq::enemy
