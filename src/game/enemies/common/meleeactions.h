#pragma once
// The chase (lane 1) and the melee (lane 2) of the brawler and the drhover,
// one body of code over the traits type of waitingactions.h. A swing blocks
// lane 1 too, so the enemy stops while it strikes; its hit lands damageDelay
// seconds after the swing started on whoever touches the enemy then. Both
// actions end once the target is gone.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "game/enemies/common/enemyframe.h"
#include "game/events/feedbackevents.h"
#include "game/events/fightevents.h"
#include "game/events/physicsevents.h"
#include "game/events/soundevents.h"
#include "game/gameobject/gameobject.h"
#include "game/mechanics/actor/velocityhelpers.h"

namespace vantorq::enemy {

// The context of the melee enemies.
struct MeleeContext : BaseContext {
  float damage = 0.0f;
  float attackTimer = 0.0f;     // seconds from a hit to the earliest next swing
  float attackCooldown = 0.0f;  // carried, not read
  glm::vec2 knockbackVector{0.0f, 0.0f};
  std::string walkEffect;
  std::string runEffect;
  std::string hitEffect;
  float damageDelay = 0.0f;  // seconds from a swing's start to its hit
};

template <typename Tr>
class MoveToTargetAction : public DefaultEnemyAction<typename Tr::ActionBase, typename Tr::Context,
                                                     MoveToTargetAction<Tr>> {
 public:
  static constexpr std::uint32_t kChaseStartSound = 3693309784u;
  static constexpr std::uint32_t kChaseResumedSound = 4244394508u;

  MoveToTargetAction(actionlist::ActionListActionInterface<typename Tr::ActionBase>* list,
                     typename Tr::Context* context)
      : DefaultEnemyAction<typename Tr::ActionBase, typename Tr::Context, MoveToTargetAction>(
            list, context, "Move", 1, 1) {
    store.jumps = context->maxJumps;
    this->Subscribe(this, &MoveToTargetAction::HandleLeaveWall);
  }
  ~MoveToTargetAction() override { StopRunEffect(); }

  void OnStarted() override { Show(kChaseStartSound, "run"); }
  void OnResumed() override { Show(kChaseResumedSound, "chase"); }
  void OnBlocked() override { StopRunEffect(); }

  void Update(float dt) override {
    if (!ChaseTarget(this->Ctx(), store, dt)) this->SetFinished();
  }

  // Walking off a ledge towards a higher target: jump, whatever the action's state.
  void HandleLeaveWall(const SensorLeaveWall& event) {
    JumpOffLedgeTowardsTarget(this->Ctx(), store, event);
  }

  const JumpStore& GetJumpStore() const { return store; }

 private:
  void Show(std::uint32_t sound, const char* animation) {
    SendSound(this->Ctx(), sound);
    SendAnimation(this->Ctx(), animation, true);
    if (runEffect) return;
    this->Ctx().Send(
        VisualFeedbackEvent(this->Ctx().runEffect, {0.0f, 0.0f}, 0.0f, "", true, true, &runEffect));
  }
  void StopRunEffect() {
    if (!runEffect) return;
    this->Ctx().Send(StopVisualFeedbackEvent(&runEffect, true));
    runEffect.Reset();
  }

  JumpStore store;
  SafeGameObjectPtr runEffect;  // the shown run effect, empty when none
};

template <typename Tr>
class DealDamageAction : public DefaultEnemyAction<typename Tr::ActionBase, typename Tr::Context,
                                                   DealDamageAction<Tr>> {
 public:
  static constexpr std::uint32_t kHitSwitchGroup = 404966370u;
  static constexpr std::uint32_t kHitSwitchState = 1290008369u;
  static constexpr std::uint32_t kHitSound = 3317744548u;

  DealDamageAction(actionlist::ActionListActionInterface<typename Tr::ActionBase>* list,
                   typename Tr::Context* context)
      : DefaultEnemyAction<typename Tr::ActionBase, typename Tr::Context, DealDamageAction>(
            list, context, "DealDamage", 2, 2),
        clock(context->attackTimer) {
    this->Subscribe(this, &DealDamageAction::HandleBeginContact);
    this->Subscribe(this, &DealDamageAction::HandleEndContact);
    this->Subscribe(this, &DealDamageAction::HandleTimeline);
  }

  void Update(float dt) override {
    auto& context = this->Ctx();
    if (!context.target) {
      this->SetFinished();
      return;
    }
    clock += dt;
    Prune();
    if (clock > context.attackTimer + lastHit && !touching.empty() && !hitPending) {
      swingStart = clock;
      hitPending = true;
      swinging = true;
      SendAnimation(context, "attack", false);
      this->SetBlockingLanes(3);
    }
    if (swinging) physics::DecelerateHorizontally(context.body, 0.1f, context.moveSpeed, dt);
    if (clock > swingStart + context.damageDelay && hitPending) {
      // A victim may die of an earlier victim's hit (or of its own): every
      // one is looked at through its watch right before it is hit.
      for (std::size_t i = 0; i < touching.size(); ++i) {
        if (GameObject* victim = touching[i].Get()) DealDamageTo(victim, context.damage);
      }
      hitPending = false;
    }
  }

  void HandleBeginContact(const BeginContactEvent& event) {
    GameObject* other = event.otherObject.Get();
    if (other == nullptr || event.otherFixture != FixtureID::ACTOR || IsTouching(other)) return;
    touching.emplace_back(other);
  }
  // Any ended contact of the object takes it out, even while another of its
  // fixtures still touches.
  void HandleEndContact(const EndContactEvent& event) {
    GameObject* other = event.otherObject.Get();
    if (other == nullptr) return;
    touching.erase(std::remove_if(touching.begin(), touching.end(),
                                  [other](const SafeGameObjectPtr& p) { return p.Get() == other; }),
                   touching.end());
  }
  void HandleTimeline(const SpineTimelineEvent& event) {
    if (this->IsBlocked() || event.type != spine::EventType::kComplete || !swinging) return;
    this->SetBlockingLanes(2);
    swinging = false;
  }

  void DealDamageTo(GameObject* victim, float damage) {
    auto& context = this->Ctx();
    SafeGameObjectPtr watch(victim);
    RequestAttackEvent request;
    request.target = victim;
    request.damage = damage;
    request.attackKind = AttackKind::EnemyAction;
    context.Send(request);

    const float side = static_cast<float>(SignWithDeadZone(GetDirectionToTarget(context).x));
    if (GameObject* alive = watch.Get()) {
      ApplyPhysicsKickEvent kick;
      kick.kick = {context.knockbackVector.x * side, context.knockbackVector.y};
      alive->PostEvent(kick);
    }
    context.Send(WWiseSetSwitch(Sounds::kSwitchGroup, Sounds::kSwitchState));
    context.Send(WWiseSetSwitch(kHitSwitchGroup, kHitSwitchState));
    SendSound(context, kHitSound);
    context.eventQueue->QueueEvent(VisualFeedbackEvent(context.hitEffect));
    lastHit = clock;
  }

  bool IsSwinging() const { return swinging; }
  bool IsHitPending() const { return hitPending; }
  std::size_t TouchingCount() const { return touching.size(); }

 private:
  bool IsTouching(GameObject* object) const {
    return std::any_of(touching.begin(), touching.end(),
                       [object](const SafeGameObjectPtr& p) { return p.Get() == object; });
  }
  // Objects destroyed without an ended contact read as empty: drop them.
  void Prune() {
    touching.erase(std::remove_if(touching.begin(), touching.end(),
                                  [](const SafeGameObjectPtr& p) { return !p; }),
                   touching.end());
  }

  std::vector<SafeGameObjectPtr> touching;  // objects whose ACTOR fixture touches, in order
  float clock;
  float swingStart = 0.0f;
  float lastHit = 0.0f;
  bool hitPending = false;
  bool swinging = false;
};

}  // namespace vantorq::enemy
