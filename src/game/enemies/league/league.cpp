/*
 * Drives a boss fight as a chain of actions that hand over to one another through the action list
 * and through timeline events. A wake-up event starts an animation, the end of that animation
 * makes the boss hittable and pushes the selector, and the selector pushes attacks that finish
 * with their own animation. Death clears the list from within its constructor. The actions share
 * one ContextData, which holds the body and the animation names.
 */
#include "game/enemies/league/league.h"

#include <box2d/b2_body.h>

#include <cmath>
#include <memory>

#include "game/enemies/common/bosstoolkit.h"
#include "game/events/soundevents.h"
#include "game/events/targetevents.h"
#include "game/events/triggerevents.h"
#include "game/events/weaponevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "game/mechanics/actor/velocityhelpers.h"

namespace vantorq::enemy::league {

// --- FrozenAction --------------------------------------------------------------------

FrozenAction::FrozenAction(List* list, ContextData* context)
    : DefaultEnemyAction(list, context, "Frozen", 1, 1) {
  boss::MakeBulletProof(context->body);
  Subscribe(this, &FrozenAction::HandleTimelineEvent);
  Subscribe(this, &FrozenAction::HandleUserEvent);
}

void FrozenAction::HandleUserEvent(const CustomUserEvent& event) {
  ContextData& context = Ctx();
  // The woken flag is passed in here and written nowhere else in this class, so
  // HandleTimelineEvent relies on this call to let the fight begin.
  boss::WakeWithoutIntro(context, woken, event.name,
                         "vantorq::enemy::league::FrozenAction::HandleUserEvent",
                         context.wakeupAnimation, Sounds::kWakeup, context.activateOnWakeupObjects);
}

void FrozenAction::HandleTimelineEvent(const SpineTimelineEvent& event) {
  // The subscription dates from construction, so events can arrive before activation, before the
  // wake-up or after the finish. Without this guard a repeated completion could push a second
  // selector.
  if (!IsActivated() || !woken || IsFinished()) return;
  ContextData& context = Ctx();
  if (!boss::IsAnimationComplete(event, context.wakeupAnimation)) return;
  GetOwner()->PushBack(std::make_unique<AttackSelectorAction>(GetOwner(), &context));
  boss::MakeHittable(context.body);
  // Set to where it is: the changed filters take effect in the contacts at once.
  b2Body* body = context.body;
  // Box2D keeps the rotation as sine and cosine, and atan2 turns them back into an angle: s = 1, c
  // = 0 gives pi/2. Whole turns are lost, which leaves the orientation unchanged.
  const b2Rot& rotation = body->GetTransform().q;
  body->SetTransform(body->GetPosition(), std::atan2(rotation.s, rotation.c));
  SetFinished();
}

// --- AttackSelectorAction ------------------------------------------------------------

AttackSelectorAction::AttackSelectorAction(List* list, ContextData* context)
    : DefaultEnemyAction(list, context, "AttackSelector", 255, 255) {}

// Never finishes: every time the attack before has ended, the next one
// follows, for as long as the boss lives.
void AttackSelectorAction::OnActivated() {
  GetOwner()->PushBack(std::make_unique<AttackAction>(GetOwner(), &Ctx()));
}

// --- AttackAction --------------------------------------------------------------------

AttackAction::AttackAction(List* list, ContextData* context)
    : DefaultEnemyAction(list, context, "Attack", 255, 255) {
  Subscribe(this, &AttackAction::HandleTimelineEvent);
}

void AttackAction::OnActivated() {
  // The list is never empty: the component refuses an empty one.
  chosenAnimation = boss::PlayRandomAttack(Ctx(), Ctx().attackAnimations);
}

void AttackAction::HandleTimelineEvent(const SpineTimelineEvent& event) {
  if (!IsFinished() && boss::ReleaseAtAttackEnd(Ctx(), event, chosenAnimation)) SetFinished();
}

// --- DeathAction ---------------------------------------------------------------------

DeathAction::DeathAction(List* list, ContextData* context)
    : DefaultEnemyAction(list, context, "Death", 1, 1) {
  boss::BeginDeath(*context, context->deathAnimation, Sounds::kDeath,
                   context->activateOnWakeupObjects);
  // The constructor is still running, so this action is not in the list yet and only the others
  // are removed.
  list->RemoveAll();
  Subscribe(this, &DeathAction::HandleTimelineEvent);
}

void DeathAction::HandleTimelineEvent(const SpineTimelineEvent& event) {
  if (boss::IsAnimationComplete(event, Ctx().deathAnimation)) {
    eventsystem::QueueGlobalEvent(WWiseSetState(Sounds::kStateGroup, Sounds::kDeathState));
  }
}

// --- WinAction -----------------------------------------------------------------------

WinAction::WinAction(List* list, ContextData* context)
    : DefaultEnemyAction(list, context, "Win", 1, 1) {}

void WinAction::OnActivated() { boss::PlayOnce(Ctx(), Ctx().winAnimation, true); }

void WinAction::Update(float dt) { physics::DecelerateHorizontally(Ctx().body, 0.1f, 5.0f, dt); }

}  // namespace vantorq::enemy::league
