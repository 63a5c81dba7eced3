/*
 * Builds the common base of the player's move states. The constructor looks up the wall sensor,
 * user input and physics body on the player object once, and derived states then work through
 * these stored pointers. The helpers turn the pushed direction into a machine input and post sound
 * events on the same object.
 */
#include "game/components/movement/behaviour/states/base.h"

#include "game/components/physics/physicsbodycomponent.h"
#include "game/components/physics/wallsensoreventcomponent.h"
#include "game/events/soundevents.h"
#include "game/gameobject/requirecomponent.h"
#include "game/mechanics/actor/userinputcomponent.h"

namespace vantorq::actor {

using In = MoveStateMachineInput;

// The argument's value is ignored; its enum type alone matters. The map is built on the first call
// and lives until the program ends, so callers may keep the reference.
const std::map<MoveStateMachineInput, std::string>& InputNameTable(MoveStateMachineInput) {
  static const std::map<MoveStateMachineInput, std::string> table = {
      {In::OnIdle, "OnIdle"},
      {In::OnLeft, "OnLeft"},
      {In::OnRight, "OnRight"},
      {In::OnStop, "OnStop"},
      {In::OnJump, "OnJump"},
      {In::OnStopJump, "OnStopJump"},
      {In::OnWalljump, "OnWalljump"},
      {In::OnFloor, "OnFloor"},
      {In::OnLeaveFloor, "OnLeaveFloor"},
      {In::OnWall, "OnWall"},
      {In::OnLeaveWall, "OnLeaveWall"},
      {In::OnFall, "OnFall"},
      {In::OnAttack, "OnAttack"},
      {In::OnStopAttack, "OnStopAttack"},
      {In::OnDie, "OnDie"},
      {In::OnRevive, "OnRevive"},
      {In::OnDown, "OnDown"},
      {In::OnStopDown, "OnStopDown"},
      {In::OnAimLeft, "OnAimLeft"},
      {In::OnAimRight, "OnAimRight"},
      {In::OnDashLeft, "OnDashLeft"},
      {In::OnDashRight, "OnDashRight"},
      {In::OnDashDone, "OnDashDone"},
  };
  return table;
}

namespace {
constexpr const char* kBaseStateRequester = "vantorq::actor::BaseMoveState::BaseMoveState";
}

// The data record must already hold its gameObject, since the lookups run here. The raw body
// pointer is copied once, so that body must outlive the state.
BaseMoveState::BaseMoveState(std::string name, ActorMovementData* movementData)
    : StateBase(std::move(name)), data(movementData) {
  GameObject* object = data->gameObject;
  wallSensor = RequireComponent<WallSensorEventComponent>(object, kBaseStateRequester,
                                                          "WallSensorEventComponent");
  userInput =
      RequireComponent<UserInputComponent>(object, kBaseStateRequester, "UserInputComponent");
  body = RequireComponent<PhysicsBodyComponent>(object, kBaseStateRequester, "PhysicsBodyComponent")
             ->body;
}

// A direction other than -1 or 1 counts as no push and feeds OnIdle.
void BaseMoveState::FeedPushedDirection() {
  if (data->inputDirection == -1) {
    Feed(In::OnLeft);
  } else if (data->inputDirection == 1) {
    Feed(In::OnRight);
  } else {
    Feed(In::OnIdle);
  }
}

void BaseMoveState::SetSwitch(std::uint32_t group, std::uint32_t state) {
  data->gameObject->PostEvent(WWiseSetSwitch(group, state));
}

void BaseMoveState::PlaySound(std::uint32_t eventId) {
  data->gameObject->PostEvent(WWisePlayEvent(eventId));
}

}  // namespace vantorq::actor
