#pragma once
// The quarrow, a flying boss of an arena. It sleeps (FrozenAction),
// bullet-proof, until the level sends it "wakeup"; then its intro plays
// (camera on the boss, the player's controls taken, the doors shut and the
// arena's path followers started) and, once the wake-up animation has ended,
// it follows the player at a fixed height between the arena's two boundary
// objects (TrackActorAction) and attacks with a random attack animation when
// it comes close or the player passes beneath it (AttackAction). It dies
// falling and spinning as a free body (DeathAction), and is removed when the
// death animation ends. WinAction, at the front from the start, plays once
// the player is gone.
//
// The quarrow moves its object's transform; its body follows the transform
// until it dies. Positions are world pixels, speeds pixels per second.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "game/enemies/common/enemyframe.h"

namespace vantorq {

struct CustomUserEvent;

namespace enemy::quarrow {

class QuarrowActionBase : public ActionBase {};

struct ContextData : BaseContext {
  float acceleration = 0.0f;   // px/s^2
  float breakDistance = 1.0f;  // px, > 0
  glm::vec2 followOffset{0.0f, 0.0f};
  std::vector<std::string> attackAnimations;  // never empty
  std::string wakeupAnimation;
  float intoCameraTargetSpeed = 1.0f;
  float introZoom = 1.0f;
  float introZoomDuration = 0.0f;
  std::vector<std::string> activateOnWakeupObjects;
  std::string deathAnimation;
  std::string winAnimation;
  SafeGameObjectPtr leftBoundary;  // empty until the world is built, or when missing
  SafeGameObjectPtr rightBoundary;
  float deathBodyRestitution = 0.0f;
  float deathBodyFriction = 0.0f;
  float deathBodyLinearDamping = 0.0f;
  float deathBodyAngularDamping = 0.0f;
  float deathBodyGravityScale = 1.0f;   // kept; the dead body falls with the world's gravity
  float deathBodyRotationSpeed = 0.0f;  // rad/s
};

struct Sounds {
  static constexpr std::uint32_t kWakeup = 0xf0ec34b7u;
  static constexpr std::uint32_t kMoveOn = 0xb91242b7u;
  static constexpr std::uint32_t kMoveOff = 0xa0024ba4u;
  static constexpr std::uint32_t kDeath = 0xc789ecc1u;
  static constexpr std::uint32_t kDeathCry = 0x1f3f3836u;
  static constexpr std::uint32_t kRemoved = 0x1d0f5583u;
  static constexpr std::uint32_t kStateGroup = 0xdd830edbu;
  static constexpr std::uint32_t kFightState = 0xbfa4697eu;
  static constexpr std::uint32_t kDeathState = 0xeaf84ba7u;
};

using List = actionlist::ActionListActionInterface<QuarrowActionBase>;

template <typename X>
using Action = DefaultEnemyAction<QuarrowActionBase, ContextData, X>;

// --- the tracking's arithmetic -------------------------------------------------------

// Within this many pixels of its goal the boss attacks.
inline constexpr float kAttackDistance = 50.0f;

// The speed state of the tracking.
struct TrackSpeed {
  float speed = 0.0f;      // accelerating speed
  float lastSpeed = 0.0f;  // the speed moved with in the last step
  bool accelerating = false;
  bool braking = false;
};

// One step: accelerates up to `moveSpeed`; within `breakDistance` of the goal
// the speed moved with is scaled down by dist / breakDistance, and on leaving
// that zone the acceleration resumes from the last speed moved with. Returns
// the speed to move with (the new lastSpeed). `breakDistance` > 0.
float StepTrackSpeed(TrackSpeed& state, float dist, float breakDistance, float acceleration,
                     float moveSpeed, float dt);

// The goal above the player: x clamped into [left, right] when both are
// given (in either order), y the tracking height.
glm::vec2 TrackGoal(float playerX, float height, const float* left, const float* right);

// --- actions -------------------------------------------------------------------------

class FrozenAction : public Action<FrozenAction> {
 public:
  static constexpr const char* kIntroStun = "GuardianIntroStun";

  FrozenAction(List* list, ContextData* context);
  void Update(float dt) override;
  void HandleUserEvent(const CustomUserEvent& event);
  void HandleTimelineEvent(const SpineTimelineEvent& event);

  bool IsWoken() const { return woken; }

 private:
  bool woken = false;
};

class TrackActorAction : public Action<TrackActorAction> {
 public:
  TrackActorAction(List* list, ContextData* context);
  ~TrackActorAction() override;
  void OnActivated() override;
  void Update(float dt) override;
  void OnBlocked() override;
  void OnRemoved() override;

  const TrackSpeed& GetSpeed() const { return speed; }
  std::int32_t GetDirection() const { return direction; }

 private:
  TrackSpeed speed;
  std::int32_t direction = 0;
};

class AttackAction : public Action<AttackAction> {
 public:
  AttackAction(List* list, ContextData* context);
  ~AttackAction() override;
  void OnActivated() override;
  void OnBlocked() override;
  void OnRemoved() override;
  void HandleTimelineEvent(const SpineTimelineEvent& event);

  const std::string& GetChosenAnimation() const { return chosenAnimation; }

 private:
  std::string chosenAnimation;
};

// Does the whole death at its construction.
class DeathAction : public Action<DeathAction> {
 public:
  DeathAction(List* list, ContextData* context);
  ~DeathAction() override;
  void OnActivated() override;
  void OnBlocked() override;
  void OnRemoved() override;
  void HandleTimelineEvent(const SpineTimelineEvent& event);
};

class WinAction : public Action<WinAction> {
 public:
  WinAction(List* list, ContextData* context);
  ~WinAction() override;
  void OnActivated() override;
  void OnBlocked() override;
  void OnRemoved() override;
};

}  // namespace enemy::quarrow
}  // namespace vantorq
