#pragma once
// The hercules: waits and is surprised like the brawler (see HerculesTraits
// for its differences), then chases the player while two actions run beside
// the chase: DealDamageAction hurts whatever player touches it, and
// AttackBehaviour queues a charge, a dash of 800 px and a daze whenever the
// player stands level with it within startDashRange. A stun removes every
// queued charge, dash and daze.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "common/datetime/eventtimer.h"
#include "game/enemies/common/waitingactions.h"

namespace vantorq::enemy {

namespace hercules {
class HerculesActionBase : public ActionBase {};
struct ContextData : BaseContext {
  float damage = 0.0f;
  float dashDamage = 0.0f;
  float hitCooldown = 0.0f;  // seconds between two hits on one toucher
  glm::vec2 knockbackVector{0.0f, 0.0f};
  std::string walkEffect;
  std::string runEffect;  // carried, not read
  std::string chargeEffect;
  std::string dashEffect;
  std::string dashHitEffect;
  std::string hitEffect;
  float dashSpeed = 0.0f;       // m/s, never scaled
  float startDashRange = 0.0f;  // pixels
  float dashCooldown = 0.0f;    // seconds of the attack behaviour's running time
};
}  // namespace hercules

struct HerculesTraits {
  using ActionBase = hercules::HerculesActionBase;
  using Context = hercules::ContextData;
  static constexpr const char* kOnTargetSeen =
      "vantorq::enemy::hercules::WaitBehaviour::OnTargetSeen";
  static constexpr bool kSubActionsBlock = false;
  static constexpr bool kPatrolShowsOff = true;
  static constexpr bool kPatrolSilent = true;
  static constexpr bool kTargetNeedsBody = false;
  static constexpr bool kSetTargetWhileBlocked = false;
  static constexpr int kSurpriseLanes = 255;
  static constexpr bool kSurpriseTimerAtCreation = false;
  static std::vector<std::string> IdleAnimations() { return {"idle", "idle_2"}; }
  // Move, DealDamage, AttackBehaviour pushed paused; resumed Move, AttackBehaviour, DealDamage.
  static std::vector<ActionBase*> CreatePausedChase(
      actionlist::ActionListActionInterface<ActionBase>* list, Context* context);
};

namespace hercules {
using List = actionlist::ActionListActionInterface<HerculesActionBase>;
using WaitBehaviour = enemy::WaitBehaviour<HerculesTraits>;
using IdleAction = enemy::IdleAction<HerculesTraits>;
using PatrolAction = enemy::PatrolAction<HerculesTraits>;
using SurprisedAction = enemy::SurprisedAction<HerculesTraits>;
using StunnedAction = enemy::StunnedAction<HerculesActionBase, ContextData>;

struct Sounds {
  static constexpr std::uint32_t kChase = 4244394508u;
  static constexpr std::uint32_t kCharge = 465585985u;
  static constexpr std::uint32_t kDash = 667145797u;
  static constexpr std::uint32_t kDaze = 3576986177u;
};

template <typename X>
using Action = DefaultEnemyAction<HerculesActionBase, ContextData, X>;

class MoveToTargetAction : public Action<MoveToTargetAction> {
 public:
  MoveToTargetAction(List* list, ContextData* context);

  // Both start the chase sound and animation: after every dash the chase starts anew.
  void OnStarted() override { Show(); }
  void OnResumed() override { Show(); }
  void Update(float dt) override;
  // Walking off a ledge towards a higher target jumps, but only while the
  // chase itself runs (not during the surprise, a stun or a dash).
  void HandleLeaveWall(const SensorLeaveWall& event);

  const JumpStore& GetJumpStore() const { return store; }

 private:
  void Show();
  JumpStore store;
};

class AttackBehaviour : public Action<AttackBehaviour> {
 public:
  static constexpr float kLevel = 64.0f;  // pixels of height difference still counted level

  AttackBehaviour(List* list, ContextData* context);
  void Update(float dt) override;
  void HandleBeginContact(const BeginContactEvent& event);
  void HandleEndContact(const EndContactEvent& event);

  bool IsCooling() const { return cooling; }
  bool IsTouchingPlayer() const { return touchingPlayer; }

 private:
  void QueueDash();
  EventTimer timer;
  bool cooling = false;
  bool touchingPlayer = false;
};

class ChargeAction : public Action<ChargeAction> {
 public:
  static constexpr float kDuration = 0.75f;
  ChargeAction(List* list, ContextData* context);
  ~ChargeAction() override;
  void OnStarted() override;
  void Update(float dt) override;

 private:
  EventTimer timer;
  bool started = false;
  SafeGameObjectPtr effect;
};

class DashAction : public Action<DashAction> {
 public:
  static constexpr float kDistance = 800.0f;  // pixels
  DashAction(List* list, ContextData* context);
  ~DashAction() override;
  void OnStarted() override;
  void Update(float dt) override;
  void StopDash();

  ObjectDirection GetDirection() const { return direction; }
  float GetEndX() const { return endPoint.x; }
  // The run's time limit: the time at dashSpeed plus 0.1 s, at most 1 s.
  static float TimeLimit(float distance, float dashSpeed);

 private:
  glm::vec2 startPoint{0.0f, 0.0f};
  glm::vec2 endPoint{0.0f, 0.0f};
  ObjectDirection direction = ObjectDirection::Neutral;
  EventTimer timer;
  bool timed = false;
  SafeGameObjectPtr effect;
};

class DazedAction : public Action<DazedAction> {
 public:
  static constexpr float kDuration = 0.9f;
  DazedAction(List* list, ContextData* context);
  void Update(float dt) override;

 private:
  EventTimer timer;
  bool started = false;
};

// Hurts the player objects that touch the hercules with an ACTOR fixture:
// at once on first contact, then every hitCooldown of contact with a kick;
// a dash adds harder hits. The entries watch their objects, so an object
// destroyed while it touches is forgotten, never hit.
class DealDamageAction : public Action<DealDamageAction> {
 public:
  DealDamageAction(List* list, ContextData* context);
  void Update(float dt) override;
  void HandleBeginContact(const BeginContactEvent& event);
  void HandleEndContact(const EndContactEvent& event);
  void DealDamageTo(GameObject* victim, float amount, bool knockback);

  std::size_t EntryCount() const { return entries.size(); }
  bool IsDashing() const { return dashing; }

 private:
  struct Entry {
    SafeGameObjectPtr object;
    float lastHit = 0.0f;
    bool touching = false;
  };
  Entry* Find(GameObject* object);
  void Forget();  // drops entries of destroyed objects

  std::vector<Entry> entries;  // in order of first contact
  float damage;
  float dashDamage;
  float hitCooldown;
  float clock = 0.0f;
  bool wasDashing = false;
  bool dashing = false;
};

// The stun's extra: every charge, dash and daze goes.
void RemoveDashSequence(List& list);
}  // namespace hercules

extern template class enemy::WaitBehaviour<HerculesTraits>;

}  // namespace vantorq::enemy
