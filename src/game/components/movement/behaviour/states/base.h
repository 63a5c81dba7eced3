#pragma once
// What every player move state shares: the movement settings record the
// player's movement component keeps up to date, the inputs of the move and
// jump machines, and the state base that finds the player's body, wall sensor
// and user input. The base state has no behaviour: the jump machine's states
// are plain base states. Main thread only.

#include <box2d/b2_body.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "common/statemachine/statemachine.h"
#include "game/mechanics/actor/viewstatemachine.h"

namespace vantorq {
class CoreInterface;
class GameObject;
class UserInputComponent;
class WallSensorEventComponent;
}  // namespace vantorq

namespace vantorq::actor {

enum class MoveStateMachineInput : std::int32_t {
  OnIdle = 0,
  OnLeft = 1,
  OnRight = 2,
  OnStop = 3,
  OnJump = 4,
  OnStopJump = 5,
  OnWalljump = 6,
  OnFloor = 7,
  OnLeaveFloor = 8,
  OnWall = 9,
  OnLeaveWall = 10,
  OnFall = 11,
  OnAttack = 12,
  OnStopAttack = 13,
  OnDie = 14,
  OnRevive = 15,
  OnDown = 16,
  OnStopDown = 17,
  OnAimLeft = 18,
  OnAimRight = 19,
  OnDashLeft = 20,
  OnDashRight = 21,
  OnDashDone = 22,
};

// The names of the inputs ("OnIdle" ...), for the machines' log records.
const std::map<MoveStateMachineInput, std::string>& InputNameTable(MoveStateMachineInput);

// The movement settings: speeds in m/s, times in s, the dash distance in
// pixels. The base values are those of the entity definition; the states read
// the current ones, which stat changes recompute from the base.
struct MovementValues {
  float moveSpeed = 0.0f;
  float jumpHeight = 0.0f;  // metres; a double jump reaches half
  float acceleration = 0.0f;
  float deacceleration = 0.0f;
  float airControl = 1.0f;  // divides the acceleration and braking times in the air
  float backMoveFactor = 1.0f;
  float dashSpeed = 0.0f;
  float dashDistance = 0.0f;
  float dashCooldown = 0.0f;
};

struct ActorMovementData {
  std::string jumpEffect;
  std::string doubleJumpEffect;
  std::string slideEffect;
  std::string walljumpEffect;
  std::string landEffect;
  std::string dashEffect;
  std::string slideBone;
  std::string walljumpBone;
  MovementValues base;
  MovementValues current;
  std::int32_t inputDirection = 0;   // -1 left, 0 none, 1 right: what the player pushes
  std::int32_t aimDirection = 0;     // -1 left, 0 level, 1 right
  GameObject* gameObject = nullptr;  // not owned
  CoreInterface* core = nullptr;     // not owned
  std::function<void(ViewStateMachineInput)> sendViewInput;
};

class BaseMoveState;
using MoveStateMachine = fsm::Statemachine<MoveStateMachineInput, BaseMoveState>;

class BaseMoveState : public fsm::StateBase<BaseMoveState, MoveStateMachineInput> {
 public:
  // Throws when the player object lacks its wall sensor, user input or body.
  BaseMoveState(std::string name, ActorMovementData* movementData);

 protected:
  // The input of the direction the player pushes: OnLeft, OnRight or OnIdle.
  void FeedPushedDirection();
  void Feed(MoveStateMachineInput input) { GetMachine()->ProcessInput(input); }
  void SendView(ViewStateMachineInput input) { data->sendViewInput(input); }
  // Sound switches and events on the player's own sound object.
  void SetSwitch(std::uint32_t group, std::uint32_t state);
  void PlaySound(std::uint32_t eventId);

  ActorMovementData* data;               // not owned
  b2Body* body;                          // not owned
  WallSensorEventComponent* wallSensor;  // not owned
  UserInputComponent* userInput;         // not owned
};

// Sound ids of the sound data.
namespace sound {
inline constexpr std::uint32_t kSurfaceGroup = 0x10EC4021u;
inline constexpr std::uint32_t kSurfaceOnGround = 0x96B84350u;
inline constexpr std::uint32_t kSurfaceInAir = 0x3E9C273Bu;
inline constexpr std::uint32_t kMovementGroup = 0x9C055226u;
inline constexpr std::uint32_t kMovementStanding = 0x27F8B66Au;
inline constexpr std::uint32_t kMovementRunForward = 0x45632504u;
inline constexpr std::uint32_t kMovementRunBackward = 0xE709A5B1u;
inline constexpr std::uint32_t kSlideStart = 0x6C526F17u;
inline constexpr std::uint32_t kSlideEnd = 0xE8D3D2FDu;
inline constexpr std::uint32_t kDash = 0x80218C2Bu;
inline constexpr std::uint32_t kJump = 0xB47A5309u;
inline constexpr std::uint32_t kDoubleJump = 0xB47A530Au;
inline constexpr std::uint32_t kWallJump = 0x0F788CA6u;
inline constexpr std::uint32_t kLand = 0x42E1F7A9u;
}  // namespace sound

}  // namespace vantorq::actor
