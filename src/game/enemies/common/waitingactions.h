#pragma once
// The waiting phase every simple enemy shares: WaitBehaviour looks for the
// player and switches between its two sub-actions, IdleAction and
// PatrolAction, every 3 to 7 seconds; SurprisedAction bridges from noticing
// the player to the chase. One body of code serves every enemy; the traits
// type Tr gives the action family, the context and the points where an enemy
// differs:
//
//   using ActionBase, Context;
//   static constexpr const char* kOnTargetSeen;   // names the requester in errors
//   static constexpr bool kSubActionsBlock;       // Idle and Patrol block lane 1
//   static constexpr bool kPatrolShowsOff;        // patrol sound, walk effect, resume hooks
//   static constexpr bool kTargetNeedsBody;       // the target's body is looked up and kept
//   static constexpr bool kSetTargetWhileBlocked; // SetTargetEvent heard during surprise/chase
//   static constexpr int kSurpriseLanes;          // 1, or 255 (also stops the stun's lanes)
//   static constexpr bool kSurpriseTimerAtCreation;
//   static void StartChase(List* list, Context* context);  // pushes the chase actions
//
// Optional members, detected:
//   static constexpr bool kPatrolSilent;          // the patrol shows off without its sound
//   static std::vector<std::string> IdleAnimations();
//   static std::vector<Base*> CreatePausedChase(List*, Context*);
//       replaces StartChase: the chase actions join the list paused when the
//       surprise begins (their contact handlers already listen) and are
//       resumed, in the returned order, when it ends.

#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/datetime/eventtimer.h"
#include "common/log/log.h"
#include "coreinterface/coreinterface.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/enemies/common/enemyframe.h"
#include "game/events/feedbackevents.h"
#include "game/events/fightevents.h"
#include "game/events/physicsevents.h"
#include "game/events/soundevents.h"
#include "game/events/targetevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/globalobjectregistry.h"
#include "game/mechanics/actor/velocityhelpers.h"
#include "physics/physicsqueries.h"
#include "util/random/easyrandom.h"

namespace vantorq::enemy {

// A uniform double in [0, 1) from two 32-bit outputs.
inline double UnitDouble() {
  return std::generate_canonical<double, 53>(random::GetThreadEngine());
}

template <typename Tr>
using ListOf = actionlist::ActionListActionInterface<typename Tr::ActionBase>;

template <typename Tr>
constexpr bool PatrolSilent() {
  if constexpr (requires { Tr::kPatrolSilent; }) return Tr::kPatrolSilent;
  return false;
}

template <typename Tr>
std::vector<std::string> IdleAnimationsOf() {
  if constexpr (requires { Tr::IdleAnimations(); }) return Tr::IdleAnimations();
  return {"idle"};
}

template <typename Tr>
concept ChaseWaitsPaused = requires(ListOf<Tr>* list, typename Tr::Context* context) {
  Tr::CreatePausedChase(list, context);
};

template <typename Tr>
class IdleAction
    : public DefaultEnemyAction<typename Tr::ActionBase, typename Tr::Context, IdleAction<Tr>> {
 public:
  static constexpr std::uint32_t kIdleSound = 694514341u;

  IdleAction(ListOf<Tr>* list, typename Tr::Context* context)
      : DefaultEnemyAction<typename Tr::ActionBase, typename Tr::Context, IdleAction>(
            list, context, "Idle", 1, Tr::kSubActionsBlock ? 1 : 0) {
    timer.AddCallback(EventAction::RepeatSimple(1.5f, [this] { OnIdleTick(); }));
  }

  void Update(float dt) override { timer.Update(dt); }
  void OnResumed() override {
    if constexpr (Tr::kPatrolShowsOff) SendIdleAnimation();
  }
  void OnActivated() override {
    if constexpr (!Tr::kPatrolShowsOff) {
      SendIdleAnimation();
      SendSound(this->Ctx(), kIdleSound);
    }
  }

  // Every 1.5 s of idling: maybe turn about, maybe another idle animation.
  void OnIdleTick() {
    random::Engine& engine = random::GetThreadEngine();
    if (random::Chance(0.25f, engine)) {
      facing = facing == ObjectDirection::Right ? ObjectDirection::Left : ObjectDirection::Right;
      SendDirection(this->Ctx(), facing);
    }
    if (random::Chance(0.25f, engine)) SendIdleAnimation();
  }

 private:
  void SendIdleAnimation() {
    const std::size_t index = random::RandomIndex(animations, random::GetThreadEngine());
    SendAnimation(this->Ctx(), animations[index], true);
  }

  ObjectDirection facing = ObjectDirection::Right;
  std::vector<std::string> animations = IdleAnimationsOf<Tr>();
  EventTimer timer;
};

template <typename Tr>
class PatrolAction
    : public DefaultEnemyAction<typename Tr::ActionBase, typename Tr::Context, PatrolAction<Tr>> {
 public:
  static constexpr std::uint32_t kPatrolSound = 2794412846u;

  PatrolAction(ListOf<Tr>* list, typename Tr::Context* context)
      : DefaultEnemyAction<typename Tr::ActionBase, typename Tr::Context, PatrolAction>(
            list, context, "Patrol", 1, Tr::kSubActionsBlock ? 1 : 0) {
    this->Subscribe(this, &PatrolAction::HandleTouchWall);
  }
  ~PatrolAction() override { StopWalkEffect(); }

  void OnActivated() override { StartPatrol(Tr::kPatrolShowsOff && !PatrolSilent<Tr>()); }
  void OnResumed() override {
    if constexpr (Tr::kPatrolShowsOff) StartPatrol(false);
  }
  void OnPaused() override { StopWalkEffect(); }
  void OnBlocked() override {
    StopHorizontally(this->Ctx().body);
    StopWalkEffect();
  }
  void Update(float) override {
    b2Body* body = this->Ctx().body;
    if (body->GetType() == b2_staticBody) return;
    body->SetLinearVelocity(
        {static_cast<float>(facing) * this->Ctx().patrolSpeed, body->GetLinearVelocity().y});
  }

  void HandleTouchWall(const SensorTouchWall& event) {
    if (!this->IsActivated()) return;
    if (event.side == BoxBodySensorSides::Right) facing = ObjectDirection::Left;
    if (event.side == BoxBodySensorSides::Left) facing = ObjectDirection::Right;
    SendDirection(this->Ctx(), facing);
  }

  ObjectDirection GetFacing() const { return facing; }

 private:
  void StartPatrol(bool withSound) {
    facing = UnitDouble() < 0.5 ? ObjectDirection::Left : ObjectDirection::Right;
    SendAnimation(this->Ctx(), "walk", true);
    SendDirection(this->Ctx(), facing);
    if (withSound) SendSound(this->Ctx(), kPatrolSound);
    if constexpr (Tr::kPatrolShowsOff) StartWalkEffect();
  }
  void StartWalkEffect() {
    if (walkEffect) return;
    this->Ctx().Send(VisualFeedbackEvent(this->Ctx().walkEffect, {0.0f, 0.0f}, 0.0f, "", true, true,
                                         &walkEffect));
  }
  void StopWalkEffect() {
    if (!walkEffect) return;
    this->Ctx().Send(StopVisualFeedbackEvent(&walkEffect, true));
    walkEffect.Reset();
  }

  ObjectDirection facing = ObjectDirection::Right;
  SafeGameObjectPtr walkEffect;  // the shown walk effect, empty when none
};

template <typename Tr>
class SurprisedAction : public DefaultEnemyAction<typename Tr::ActionBase, typename Tr::Context,
                                                  SurprisedAction<Tr>> {
 public:
  static constexpr float kDuration = 0.75f;

  SurprisedAction(ListOf<Tr>* list, typename Tr::Context* context)
      : DefaultEnemyAction<typename Tr::ActionBase, typename Tr::Context, SurprisedAction>(
            list, context, "Surprised", Tr::kSurpriseLanes, 1) {
    if constexpr (Tr::kSurpriseTimerAtCreation) AddChaseTimer();
  }

  void OnActivated() override {
    if constexpr (!Tr::kSurpriseTimerAtCreation) AddChaseTimer();
    if constexpr (ChaseWaitsPaused<Tr>) {
      // Once only: a stun during the surprise activates it again, and a
      // second set would stay paused in the list with its contact handlers
      // still hitting.
      if (!chaseCreated) chase = Tr::CreatePausedChase(this->GetOwner(), &this->Ctx());
      chaseCreated = true;
    }
    SendAnimation(this->Ctx(), "seen", false);
    SendDirection(this->Ctx(), SignWithDeadZone(GetDirectionToTarget(this->Ctx()).x));
    SendSound(this->Ctx(), Sounds::kSurprise);
  }
  void Update(float dt) override {
    timer.Update(dt);
    physics::DecelerateHorizontally(this->Ctx().body, 0.2f, 5.0f, dt);
  }

  void StartChase() {
    // A stun during the surprise adds a second one-shot; the first ends it.
    if (this->IsFinished()) return;
    if constexpr (ChaseWaitsPaused<Tr>) {
      for (auto* action : chase) action->SetPaused(false);
    } else {
      Tr::StartChase(this->GetOwner(), &this->Ctx());
    }
    this->SetFinished();
  }

 private:
  // The paused chase actions (owned by the list; paused ones never finish).
  std::vector<typename Tr::ActionBase*> chase;
  bool chaseCreated = false;
  void AddChaseTimer() {
    timer.AddCallback(EventAction::OnceSimple(kDuration, [this] { StartChase(); }));
  }

  EventTimer timer;
};

template <typename Tr>
class WaitBehaviour
    : public DefaultEnemyAction<typename Tr::ActionBase, typename Tr::Context, WaitBehaviour<Tr>> {
 public:
  using Base = typename Tr::ActionBase;
  static constexpr float kSightRange = 600.0f;  // pixels to either side

  WaitBehaviour(ListOf<Tr>* list, typename Tr::Context* context)
      : DefaultEnemyAction<Base, typename Tr::Context, WaitBehaviour>(list, context,
                                                                      "WaitBehaviour", 1, 0),
        sightQuery(context->core->GetPhysicsWorld(), {FixtureID::ACTOR},
                   physics::RaycastMode::NearestPerGameObject) {
    this->Subscribe(this, &WaitBehaviour::HandleAttackMessage);
    this->Subscribe(this, &WaitBehaviour::HandleSetTarget);

    auto idleAction = std::make_unique<IdleAction<Tr>>(list, context);
    auto patrolAction = std::make_unique<PatrolAction<Tr>>(list, context);
    idleAction->SetParent(this);
    patrolAction->SetParent(this);
    idle = idleAction.get();
    patrol = patrolAction.get();
    idle->SetPaused(true);
    patrol->SetPaused(true);
    list->PushBack(std::move(idleAction));
    list->PushBack(std::move(patrolAction));

    const auto [picked, duration] = PickSubAction();
    picked->SetPaused(false);
    current = picked;
    timer.AddCallback(
        EventAction::Repeat(duration, [this](EventAction& a) { SwitchSubAction(a); }));
    timer.AddCallback(EventAction::RepeatSimple(0.5f, [this] { LookForTarget(); }));
  }

  void Update(float dt) override {
    timer.Update(dt);
    physics::DecelerateHorizontally(this->Ctx().body, 0.2f, 5.0f, dt);
  }
  // Back from a chase whose target is gone: the paused sub-action goes on.
  void OnActivated() override { current->SetPaused(false); }

  std::pair<Base*, float> PickSubAction() {
    random::Engine& engine = random::GetThreadEngine();
    const std::vector<Base*> subActions{idle, patrol};
    Base* picked = subActions[random::RandomIndex(subActions, engine)];
    const float u = std::min(random::UnitDraw(engine), 0.99999994f);
    return {picked, 3.0f + 4.0f * u};
  }

  void SwitchSubAction(EventAction& eventAction) {
    const auto [picked, duration] = PickSubAction();
    current->SetPaused(true);
    picked->SetPaused(false);
    current = picked;
    eventAction.interval = duration;
  }

  // Casts both ways along the horizontal line through the body's centre;
  // only the player's ACTOR fixtures count, walls do not stop the look.
  void LookForTarget() {
    const b2Vec2 centre = this->Ctx().body->GetWorldCenter();
    const glm::vec2 c{centre.x * 64.0f, centre.y * 64.0f};
    sightQuery.hits.clear();
    sightQuery.Cast({c.x + kSightRange, c.y}, {c.x - kSightRange, c.y});
    sightQuery.Cast({c.x - kSightRange, c.y}, {c.x + kSightRange, c.y});
    if (sightQuery.hits.empty()) return;
    GameObject* seen = sightQuery.hits.front().gameObject;
    if (seen == nullptr) {
      VANTORQ_LOG_WARN("object with actor fixture had no gameobject");
      return;
    }
    OnTargetSeen(seen);
  }

  void OnTargetSeen(GameObject* candidate) {
    auto& context = this->Ctx();
    if (candidate == nullptr || context.target) return;
    if (candidate != GlobalObjectRegistry::Get().player.Get()) return;
    b2Body* targetBody = nullptr;
    if constexpr (Tr::kTargetNeedsBody) {
      // A player without a body cannot be chased: keep waiting, and keep no
      // half-set target that would stop every later sighting.
      auto* component = candidate->GetComponent<PhysicsBodyComponent>();
      if (component == nullptr) {
        VANTORQ_LOG_ERROR("'" << Tr::kOnTargetSeen << "' requests component '"
                              << "PhysicsBodyComponent"
                              << "', either missing or components specified in wrong order");
        return;
      }
      targetBody = component->GetBody();
    }
    idle->SetPaused(true);
    patrol->SetPaused(true);
    context.target.Watch(candidate);
    context.targetBody = targetBody;
    auto surprise = std::make_unique<SurprisedAction<Tr>>(this->GetOwner(), &context);
    surprise->SetParent(this);
    this->GetOwner()->InsertAfter(std::move(surprise), this);
    context.Send(TargetSeenEvent(candidate));
  }

  void HandleSetTarget(const SetTargetEvent& event) {
    if (Tr::kSetTargetWhileBlocked || !this->IsBlocked()) OnTargetSeen(event.target);
  }
  void HandleAttackMessage(const AttackMessage& message) {
    if (!this->IsPaused() && message.receiver != nullptr) OnTargetSeen(message.receiver);
  }

  Base* GetCurrentSubAction() const { return current; }

 private:
  EventTimer timer;
  Base* current = nullptr;  // the sub-action that is not paused
  physics::RaycastQuery sightQuery;
  Base* idle = nullptr;    // owned by the list
  Base* patrol = nullptr;  // owned by the list
};

// [Idle, Patrol, WaitBehaviour] on a new enemy's list: the WaitBehaviour
// pushes its sub-actions.
template <typename Tr>
void PushWaiting(actionlist::ActionList<typename Tr::ActionBase>& list,
                 typename Tr::Context& context) {
  list.PushBack(std::make_unique<WaitBehaviour<Tr>>(&list, &context));
}

}  // namespace vantorq::enemy
