#pragma once
// Makes the player's robot move: reads the movement settings of the player
// entity, builds the move context (move and jump machines) and the view
// context, and drives them from game actions, the wall and floor sensors, the
// body's vertical movement, death, stat changes and the aim (gamepad stick or
// mouse cursor). Looking up BaseMovementComponent on the player finds it.
// Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "eventsystem/eventqueue.h"
#include "game/components/movement/behaviour/movecontext.h"
#include "game/components/movement/behaviour/states/base.h"
#include "game/events/entitydiedevent.h"
#include "game/events/physicsevents.h"
#include "game/events/userinputevents.h"
#include "game/mechanics/actor/basemovementcomponent.h"
#include "game/mechanics/actor/viewstatemachine.h"

namespace vantorq {

class GamePadAimComponent;
class PhysicsBodyComponent;
class UserInputComponent;

class ActorMovementComponent
    : public BaseMovementComponent,
      private ClassIdOverwriteBase<ActorMovementComponent, BaseMovementComponent> {
 public:
  explicit ActorMovementComponent(const ComponentCreationData& data);
  ~ActorMovementComponent() override;

  void OnComponentsCreated() override;
  void Update(float dt) override;

 private:
  void UpdateFloor_();
  // The normal of the ground the body rests on, for the ground states.
  void UpdateGroundNormal_();
  // Keeps the walking robot on the ground over crests and down slopes.
  void StickToGround_(float dt);

 public:
  void OnGameAction(const GameActionEvent& event);
  void OnEnterBodyMovementState(const EnterBodyMovementState& event);
  void OnSensorTouchWall(const SensorTouchWall& event);
  void OnSensorLeaveWall(const SensorLeaveWall& event);
  void OnBeginContact(const BeginContactDetailEvent& event);
  void OnEndContact(const EndContactDetailEvent& event);
  void OnStatsChanged(const StatsChangedEvent& event);
  void OnEntityDied(const EntityDiedEvent& event);

  // Feeds the input to the move machine, then to the jump machine.
  void Feed(actor::MoveStateMachineInput input);

  actor::MoveStateMachineContext* GetMoveContext() { return moveContext.get(); }
  actor::ViewStateMachineContext* GetViewContext() { return viewContext.get(); }
  const actor::ActorMovementData& GetData() const { return data; }
  bool IsOnFloor() const { return onFloor; }

 private:
  bool leftHeld = false;
  bool rightHeld = false;
  char lastPressedDirection = ' ';
  std::unique_ptr<actor::MoveStateMachineContext> moveContext;
  std::unique_ptr<actor::ViewStateMachineContext> viewContext;
  std::int32_t lastAimDirection = 0;
  UserInputComponent* userInput = nullptr;        // not owned
  GamePadAimComponent* gamePadAim = nullptr;      // not owned
  PhysicsBodyComponent* bodyComponent = nullptr;  // not owned
  actor::ActorMovementData data;
  // AtRest: none pending; MovingUp: rising; MovingDown: falling.
  BodyMovementState pendingVerticalState = BodyMovementState::AtRest;
  bool onFloor = false;    // the bottom sensor touches solid ground
  float airSpeedX = 0.0f;  // m/s across, the last frame not touching the ground
  // A jump's release that came with its press: held back until a physics
  // step has run with the jump, then due at the next update.
  enum class JumpStop { None, Held, Due };
  JumpStop jumpStop = JumpStop::None;
  bool jumpSinceUpdate = false;  // a jump was pressed since the last update
  // The solid fixtures the bottom sensor touches, one entry per contact.
  std::vector<const b2Fixture*> floorContacts;
  // The move state last asked whether it walks or stands on the ground, and
  // the answer.
  const actor::BaseMoveState* groundCheckedState = nullptr;
  bool groundCheckedOnGround = false;
  eventsystem::ScopedConnection globalStatsConnection;
};

}  // namespace vantorq
