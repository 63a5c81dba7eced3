#pragma once
// The odin, a flying enemy. It hovers 400 px above the floor below it,
// bobbing, until it is in view of the camera; then it runs a firing cycle:
// FindAttackPosAction picks a point in the upper part of the view within
// attackRange of the player and with a wall-free line to the player's body,
// and flies there; AttackAction turns the body towards the player, plays
// "attack" (whose timeline events pull and release the weapon's trigger) and
// turns back; CooldownAction idles 2 s. Every action runs on lane 1 and
// blocks it, so only the action pushed last runs.
//
// The odin flies by setting its body's transform, never by forces. Positions
// in the context are pixels; the body works in units of 64 pixels.

#include <cstdint>
#include <optional>
#include <string>

#include <glm/vec2.hpp>

#include "common/datetime/eventtimer.h"
#include "game/enemies/common/enemyframe.h"
#include "game/events/targetevents.h"
#include "game/events/userinputevents.h"
#include "input/mapping/gameactions.h"
#include "physics/physicsqueries.h"

namespace vantorq::enemy::odin {

class OdinActionBase : public ActionBase {};

struct ContextData : BaseContext {
  float hoverHeight = 400.0f;           // pixels above the floor hit
  float bobAmplitude = 30.0f;           // pixels
  float bobFrequency = 1.5f;            // radians per second
  float slowDownDistance = 0.3f;        // physics units; the flight slows within it
  glm::vec2 hoverPosition{0.0f, 0.0f};  // pixels: hover point, then firing position
  glm::vec2 aimOffset{0.0f, 0.0f};      // carried, not read
  float attackRange = 0.0f;             // pixels from the player
};

struct Sounds {
  static constexpr std::uint32_t kFly = 0xff7724fau;
  static constexpr std::uint32_t kSearch = 0x74a568c7u;
  static constexpr std::uint32_t kTurn = 0x6cb8db9cu;
};

using List = actionlist::ActionListActionInterface<OdinActionBase>;
template <typename X>
using Action = DefaultEnemyAction<OdinActionBase, ContextData, X>;
using StunnedAction = enemy::StunnedAction<OdinActionBase, ContextData>;

// One step of the flight towards `point` (pixels); true when the body is
// within 0.01 units of it (it is not moved then).
bool FlightStep(const ContextData& context, glm::vec2 point, float dt);

// An angle in [-pi, pi).
float WrapAngle(float angle);

class WaitForTargetAction : public Action<WaitForTargetAction> {
 public:
  static constexpr float kCheckPeriod = 1.0f;

  WaitForTargetAction(List* list, ContextData* context);

  void Update(float dt) override;
  void OnUnblocked() override { StartHover(); }
  void SetTarget(GameObject* object);
  void HandleSetTarget(const SetTargetEvent& event);
  void CheckForTarget();

  bool HasArrived() const { return arrived; }

 private:
  void StartHover();
  glm::vec2 FindHoverPosition();

  // The ray down to the wall the odin hovers above.
  struct FloorQuery : physics::RaycastQuery {
    using RaycastQuery::RaycastQuery;
    bool Empty() const { return hits.empty(); }
  };

  float bobClock = 0.0f;
  bool arrived = false;
  FloorQuery floorQuery;
  EventTimer timer;
};

class FindAttackPosAction : public Action<FindAttackPosAction> {
 public:
  static constexpr int kAttempts = 50;
  static constexpr int kLeastAttempts = 11;
  static constexpr float kPreferredDistance = 300.0f;  // pixels from the last firing position
  static constexpr float kNear = 100.0f;

  FindAttackPosAction(List* list, ContextData* context);

  void Update(float dt) override;
  void OnActivated() override;
  void OnUnblocked() override;

  std::optional<glm::vec2> SearchAttackPos();
  bool HasLineOfSight(glm::vec2 point);
  const std::optional<glm::vec2>& GetAttackPosition() const { return attackPosition; }

 private:
  void UpdateAttackPosition();

  std::optional<glm::vec2> attackPosition;
  physics::RaycastQuery lineQuery;
};

// The attack's phases, in their order.
enum class AttackPhase : std::int32_t {
  Aim = 0,     // turns the gun onto the target
  Fire = 1,    // the attack animation fires
  Return = 2,  // turns back to rest, then cools down
};

class AttackAction : public Action<AttackAction> {
 public:
  static constexpr GameAction kTriggerPull = GameAction::FIRE_PRIMARY_START;
  static constexpr GameAction kTriggerRelease = GameAction::FIRE_PRIMARY_STOP;
  static constexpr float kRestAngle = -1.5707964f;  // aiming straight down

  AttackAction(List* list, ContextData* context);

  void Update(float dt) override;
  void OnBlocked() override { Ctx().Send(GameActionEvent(kTriggerRelease)); }
  void OnRemoved() override { Ctx().Send(GameActionEvent(kTriggerRelease)); }
  void HandleTimelineEvent(const SpineTimelineEvent& event);

  AttackPhase GetPhase() const { return phase; }
  float GetAimAngle() const { return aimAngle; }
  float GetTargetAngle() const { return targetAngle; }

 private:
  void Rotate(float dt);
  void PlayAnimation(const std::string& name);

  float targetAngle = 0.0f;
  float turnDelta = 0.0f;
  float turnSpeed = 6.2831855f;
  std::string currentAnimation;
  AttackPhase phase = AttackPhase::Aim;
  float aimAngle = kRestAngle;
};

class CooldownAction : public Action<CooldownAction> {
 public:
  static constexpr float kDuration = 2.0f;
  CooldownAction(List* list, ContextData* context);
  void Update(float dt) override { timer.Update(dt); }

 private:
  EventTimer timer;
};

}  // namespace vantorq::enemy::odin
