#pragma once
// The player's two movement machines: the move machine (what the robot does:
// stand, run, fly, slide, dash, die) and the jump machine (how many jumps are
// used), with their transition tables, guards and actions, the wall-jump and
// dash cooldown rules, and the dash game action. The player's movement
// component feeds both machines and updates them every frame. Main thread only.

#include <box2d/b2_body.h>

#include <cstdint>
#include <string>

#include "common/datetime/eventtimer.h"
#include "eventsystem/eventqueue.h"
#include "game/components/movement/behaviour/states/base.h"
#include "game/events/physicsevents.h"
#include "game/events/userinputevents.h"
#include "game/mechanics/actor/viewstatemachine.h"
#include "input/mapping/gameactions.h"

namespace vantorq {
class BodyMovementEventGeneratorComponent;
class PhysicsBodyComponent;
}  // namespace vantorq

namespace vantorq::actor {

class MoveStateMachineContext final : public eventsystem::ScopedEventHandler,
                                      public MoveStateSource {
 public:
  // Throws when the player object lacks its wall sensor, user input, body or
  // body-movement generator.
  MoveStateMachineContext(ActorMovementData* data, ViewStateMachineContext* viewContext);
  ~MoveStateMachineContext();
  MoveStateMachineContext(const MoveStateMachineContext&) = delete;
  MoveStateMachineContext& operator=(const MoveStateMachineContext&) = delete;

  // Starts a dash for the dash action, towards the pushed side or else the aim.
  void OnGameAction(GameAction code);

  void WallJump();
  void StartDashCooldown();
  bool CanWallJump();

  std::string GetMoveStateName() const override;
  std::string GetJumpStateName() const;

  MoveStateMachine moveMachine;
  MoveStateMachine jumpMachine;
  EventTimer timer;  // the dash cooldown; advanced by the movement component
  bool dashReady = true;
  bool controlsEnabled = true;
  std::int32_t lastWallSide = 0;  // Left (1) or Right (3) of the last side touch

 private:
  void OnSensorTouchWall(const SensorTouchWall& event);
  void OnEnableUserControls(const EnableUserControls& event);
  void AddMoveTransitions_();
  void AddJumpTransitions_();

  ActorMovementData* data;                                 // not owned
  b2Body* body;                                            // not owned
  WallSensorEventComponent* wallSensor;                    // not owned
  UserInputComponent* userInput;                           // not owned
  PhysicsBodyComponent* bodyComponent;                     // not owned
  BodyMovementEventGeneratorComponent* movementGenerator;  // not owned
  BaseMoveState* floatInAir = nullptr;
  BaseMoveState* jumpDefault = nullptr;
  BaseMoveState* jump2 = nullptr;
  BaseMoveState* slideLeft = nullptr;
  BaseMoveState* slideRight = nullptr;
  BaseMoveState* dashLeft = nullptr;
  BaseMoveState* dashRight = nullptr;
  BaseMoveState* slideLeftPrejump = nullptr;
  BaseMoveState* slideRightPrejump = nullptr;
};

}  // namespace vantorq::actor
