#pragma once
// The player's move states: standing, braking, running, flying, sliding on
// walls, holding a wall before letting go, dashing and dead. While current, a
// state steers the body; entering and leaving it tell the view machine, the
// sound object and the game feedback what the robot does.

#include <cstdint>
#include <utility>

#include "eventsystem/eventqueue.h"
#include "game/components/movement/behaviour/states/base.h"
#include "game/events/physicsevents.h"
#include "game/gameobject/safegameobjectptr.h"

namespace vantorq::actor {

class Idle : public BaseMoveState {
 public:
  using BaseMoveState::BaseMoveState;
  void OnEnter() override;
  void Update(float dt) override;
};

class StopOnGround : public BaseMoveState {
 public:
  using BaseMoveState::BaseMoveState;
  void OnEnter() override;
  void Update(float dt) override;
};

class StopInAir : public BaseMoveState {
 public:
  using BaseMoveState::BaseMoveState;
  void OnEnter() override;
  void Update(float dt) override;
};

// Running on the ground; forward when the aim points the running way, else
// backwards at backMoveFactor of the speed.
class MoveOnGround : public BaseMoveState {
 public:
  MoveOnGround(std::string name, ActorMovementData* movementData, std::int32_t direction);
  void OnEnter() override;
  void Update(float dt) override;

 private:
  ViewStateMachineInput Facing_();

  std::int32_t direction;
  ViewStateMachineInput runInput = ViewStateMachineInput::OnRun;
};

class MoveLeft : public MoveOnGround {
 public:
  MoveLeft(std::string name, ActorMovementData* movementData)
      : MoveOnGround(std::move(name), movementData, -1) {}
};

class MoveRight : public MoveOnGround {
 public:
  MoveRight(std::string name, ActorMovementData* movementData)
      : MoveOnGround(std::move(name), movementData, 1) {}
};

class MoveInAir : public BaseMoveState {
 public:
  MoveInAir(std::string name, ActorMovementData* movementData, std::int32_t direction);
  void OnEnter() override;
  void Update(float dt) override;

 private:
  std::int32_t direction;
};

class MoveLeftInAir : public MoveInAir {
 public:
  MoveLeftInAir(std::string name, ActorMovementData* movementData)
      : MoveInAir(std::move(name), movementData, -1) {}
};

class MoveRightInAir : public MoveInAir {
 public:
  MoveRightInAir(std::string name, ActorMovementData* movementData)
      : MoveInAir(std::move(name), movementData, 1) {}
};

// Damping 15 while the body does not rise, so that it slides down slowly.
class WallHold : public BaseMoveState {
 public:
  using BaseMoveState::BaseMoveState;
  float GetAppliedDamping() const { return damping; }

 protected:
  void ApplyDamping_();
  void ReleaseDamping_();

  float damping = 0.0f;
};

class Slide : public WallHold {
 public:
  Slide(std::string name, ActorMovementData* movementData, ViewStateMachineInput viewInput);
  void OnEnter() override;
  void Update(float dt) override;
  void OnExit() override;

 private:
  ViewStateMachineInput viewInput;
  SafeGameObjectPtr slideEffect;
};

class SlideLeft : public Slide {
 public:
  SlideLeft(std::string name, ActorMovementData* movementData)
      : Slide(std::move(name), movementData, ViewStateMachineInput::OnSlideLeft) {}
};

class SlideRight : public Slide {
 public:
  SlideRight(std::string name, ActorMovementData* movementData)
      : Slide(std::move(name), movementData, ViewStateMachineInput::OnSlideRight) {}
};

// Holds the wall while the player pushes away; lets go after the release
// delay unless a wall jump comes first.
class Prejump : public WallHold {
 public:
  Prejump(std::string name, ActorMovementData* movementData, ViewStateMachineInput viewInput,
          MoveStateMachineInput release);
  void OnEnter() override;
  void Update(float dt) override;
  void OnExit() override;

 private:
  ViewStateMachineInput viewInput;
  MoveStateMachineInput release;
  float releaseDelay;
  float timeSpent = 0.0f;
};

class SlideLeftPrejump : public Prejump {
 public:
  SlideLeftPrejump(std::string name, ActorMovementData* movementData)
      : Prejump(std::move(name), movementData, ViewStateMachineInput::OnSlideLeft,
                MoveStateMachineInput::OnRight) {}
};

class SlideRightPrejump : public Prejump {
 public:
  SlideRightPrejump(std::string name, ActorMovementData* movementData)
      : Prejump(std::move(name), movementData, ViewStateMachineInput::OnSlideRight,
                MoveStateMachineInput::OnLeft) {}
};

// Flies straight at dashSpeed without gravity, through enemies and their
// bullets, until dashDistance is covered, its time is up or a wall is hit.
class Dash : public BaseMoveState {
 public:
  Dash(std::string name, ActorMovementData* movementData, std::int32_t direction);
  ~Dash() override;
  void OnEnter() override;
  void Update(float dt) override;
  void OnExit() override;

  void OnBeginContact(const BeginContactEvent& event);
  bool IsActive() const { return active; }

 private:
  void Finish_();
  // Sets, or clears, the bits of what the dash passes through in every
  // fixture's mask.
  void SetDashPassBits_(bool set);

  std::int32_t direction;
  eventsystem::ScopedConnection contactConnection;
  float timeSpent = 0.0f;
  float gravityScale = 1.0f;
  float startX = 0.0f;  // pixels
  float startY = 0.0f;
  SafeGameObjectPtr dashEffect;
  bool active = false;
  float maxTime = 1.0f;
};

class DashLeft : public Dash {
 public:
  DashLeft(std::string name, ActorMovementData* movementData)
      : Dash(std::move(name), movementData, -1) {}
};

class DashRight : public Dash {
 public:
  DashRight(std::string name, ActorMovementData* movementData)
      : Dash(std::move(name), movementData, 1) {}
};

class Dead : public BaseMoveState {
 public:
  using BaseMoveState::BaseMoveState;
  void OnEnter() override;
};

}  // namespace vantorq::actor
