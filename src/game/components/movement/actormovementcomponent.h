#pragma once
// Makes the player's robot move: reads the movement settings of the player
// entity, builds the move context (move and jump machines) and the view
// context, and drives them from game actions, the wall and floor sensors, the
// body's vertical movement, death, stat changes and the aim (gamepad stick or
// mouse cursor). Looking up BaseMovementComponent on the player finds it.
// Main thread only.

#include <cstdint>
#include <memory>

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
class UserInputComponent;

class ActorMovementComponent
    : public BaseMovementComponent,
      private ClassIdOverwriteBase<ActorMovementComponent, BaseMovementComponent> {
 public:
  explicit ActorMovementComponent(const ComponentCreationData& data);
  ~ActorMovementComponent() override;

  void OnComponentsCreated() override;
  void Update(float dt) override;

  void OnGameAction(const GameActionEvent& event);
  void OnEnterBodyMovementState(const EnterBodyMovementState& event);
  void OnSensorTouchWall(const SensorTouchWall& event);
  void OnSensorLeaveWall(const SensorLeaveWall& event);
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
  UserInputComponent* userInput = nullptr;    // not owned
  GamePadAimComponent* gamePadAim = nullptr;  // not owned
  actor::ActorMovementData data;
  // AtRest: none pending; MovingUp: rising; MovingDown: falling.
  BodyMovementState pendingVerticalState = BodyMovementState::AtRest;
  bool onFloor = false;  // between the bottom sensor's touch and leave
  eventsystem::ScopedConnection globalStatsConnection;
};

}  // namespace vantorq
