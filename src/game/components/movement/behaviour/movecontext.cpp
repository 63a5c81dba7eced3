/*
 * Builds the two transition tables behind the player's movement: the move machine covers running,
 * air, wall slides and dashes, and the jump machine tracks which jumps are used up. The owner
 * feeds both the same inputs, move machine first, and guards in each read the other's active
 * state, so that order matters. Guards look at the live wall sensor, held keys and body velocity,
 * while actions post sounds and effects and push the body. A wall jump starts in the move machine
 * and reports itself to the jump machine.
 */
#include "game/components/movement/behaviour/movecontext.h"

#include <cmath>
#include <functional>
#include <initializer_list>
#include <tuple>
#include <utility>
#include <vector>

#include <box2d/b2_world.h>

#include "config/configloader.h"
#include "game/components/movement/behaviour/states/movestates.h"
#include "game/components/physics/bodymovementeventgeneratorcomponent.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/components/physics/wallsensoreventcomponent.h"
#include "game/events/feedbackevents.h"
#include "game/events/soundevents.h"
#include "game/gameobject/requirecomponent.h"
#include "game/mechanics/actor/userinputcomponent.h"
#include "game/mechanics/actor/velocityhelpers.h"

namespace vantorq::actor {

using In = MoveStateMachineInput;
using Side = BoxBodySensorSides;
using Guard = std::function<bool()>;
using Action = std::function<void()>;

namespace {
constexpr const char* kMoveContextRequester =
    "vantorq::actor::MoveStateMachineContext::MoveStateMachineContext";

Guard All(std::initializer_list<Guard> guards) {
  // The guards are copied into a vector because an initializer_list's array is gone by the time
  // the returned guard runs. They are tested in order up to the first that fails; an empty list
  // passes.
  std::vector<Guard> list(guards);
  return [list] {
    for (const Guard& guard : list) {
      if (!guard()) return false;
    }
    return true;
  };
}
Guard Not(Guard guard) {
  return [guard] { return !guard(); };
}
}  // namespace

MoveStateMachineContext::MoveStateMachineContext(ActorMovementData* movementData,
                                                 ViewStateMachineContext* viewContext)
    : ScopedEventHandler(&movementData->gameObject->GetEventQueue()), data(movementData) {
  GameObject* object = data->gameObject;
  wallSensor = RequireComponent<WallSensorEventComponent>(object, kMoveContextRequester,
                                                          "WallSensorEventComponent");
  userInput =
      RequireComponent<UserInputComponent>(object, kMoveContextRequester, "UserInputComponent");
  bodyComponent =
      RequireComponent<PhysicsBodyComponent>(object, kMoveContextRequester, "PhysicsBodyComponent");
  movementGenerator = RequireComponent<BodyMovementEventGeneratorComponent>(
      object, kMoveContextRequester, "BodyMovementEventGeneratorComponent");
  movementGenerator->threshold = 0.5f;
  body = bodyComponent->body;

  Connect(this, &MoveStateMachineContext::OnSensorTouchWall);
  Connect(this, &MoveStateMachineContext::OnEnableUserControls);

  // These calls also fill floatInAir and jumpDefault, which the initial states below need.
  AddMoveTransitions_();
  AddJumpTransitions_();
  // The lambda holds the bare view context pointer, so the view context has to outlive the use of
  // sendViewInput.
  data->sendViewInput = [viewContext](ViewStateMachineInput input) {
    viewContext->ProcessViewInput(input);
  };
  // The player starts as if in the air with no jump used; the first floor contact leads on to
  // stop_on_ground.
  moveMachine.SetInitialState(floatInAir);
  jumpMachine.SetInitialState(jumpDefault);
}

MoveStateMachineContext::~MoveStateMachineContext() = default;

void MoveStateMachineContext::AddMoveTransitions_() {
  MoveStateMachine& m = moveMachine;
  BaseMoveState* idle = m.AddState<Idle>("idle", data);
  BaseMoveState* stopOnGround = m.AddState<StopOnGround>("stop_on_ground", data);
  floatInAir = m.AddState<StopInAir>("float_in_air", data);
  BaseMoveState* moveLeft = m.AddState<MoveLeft>("move_left", data);
  BaseMoveState* moveRight = m.AddState<MoveRight>("move_right", data);
  BaseMoveState* moveLeftInAir = m.AddState<MoveLeftInAir>("move_left_in_air", data);
  BaseMoveState* moveRightInAir = m.AddState<MoveRightInAir>("move_right_in_air", data);
  slideLeft = m.AddState<SlideLeft>("slide_left", data);
  slideRight = m.AddState<SlideRight>("slide_right", data);
  slideLeftPrejump = m.AddState<SlideLeftPrejump>("slide_left_prejump", data);
  slideRightPrejump = m.AddState<SlideRightPrejump>("slide_right_prejump", data);
  dashLeft = m.AddState<DashLeft>("dash_left", data);
  dashRight = m.AddState<DashRight>("dash_right", data);
  // No row leads out of this state, so a dead player's move machine stays here.
  BaseMoveState* dead = m.AddState<Dead>("dead", data);

  // Guards, read when they run.
  const Guard touchingLeft = [this] { return wallSensor->HasContact(Side::Left); };
  const Guard touchingRight = [this] { return wallSensor->HasContact(Side::Right); };
  const Guard onFloor = [this] { return wallSensor->HasContact(Side::Bottom); };
  const Guard leftHeld = [this] { return userInput->IsActionActive(HeldAction::MoveLeft); };
  const Guard rightHeld = [this] { return userInput->IsActionActive(HeldAction::MoveRight); };
  const Guard downHeld = [this] { return userInput->IsActionActive(HeldAction::Down); };
  const Guard pushingRight = [this] { return data->inputDirection == 1; };
  const Guard atRest = [this] { return std::fabs(body->GetLinearVelocity().x) < 0.01f; };
  // Tells on landing whether the run can go on: pushing right at speed 2 passes, pushing right
  // while drifting left at -2 does not.
  const Guard movingPushedWay = [this] {
    const float vx = body->GetLinearVelocity().x;
    return (data->inputDirection == -1 && vx < 0.01f) || (data->inputDirection == 1 && vx > 0.01f);
  };
  const Guard dashReadyGuard = [this] { return dashReady; };
  const Guard controls = [this] { return controlsEnabled; };
  // jump2 is still unset at this point, as AddJumpTransitions_ runs later. The guard reads the
  // member when it is called, by which time it is filled.
  const Guard doubleJumpAvailable = [this] { return jumpMachine.GetActiveState() != jump2; };
  const Guard canWallJump = [this] { return CanWallJump(); };
  const Guard noSideWall = All({Not(touchingLeft), Not(touchingRight)});
  const Guard neitherHeld = All({Not(leftHeld), Not(rightHeld)});
  const Action wallJump = [this] { WallJump(); };
  const Action cooldown = [this] { StartDashCooldown(); };

  // Takes its arguments in reading order; the transition itself wants target before input and
  // action before guard. A row without a guard applies whenever its input arrives in that state.
  auto row = [&m](BaseMoveState* from, In input, BaseMoveState* to, Guard guard = {},
                  Action action = {}) {
    m.AddTransition({from, to, input, std::move(action), std::move(guard)});
  };

  row(idle, In::OnLeft, stopOnGround);
  // Losing the floor beside a wall goes straight into the slide on that side; without a side wall
  // the robot floats.
  row(idle, In::OnFall, floatInAir, noSideWall);
  row(idle, In::OnFall, slideLeft, touchingLeft);
  row(idle, In::OnFall, slideRight, touchingRight);
  row(idle, In::OnLeaveFloor, floatInAir, noSideWall);
  row(idle, In::OnLeaveFloor, slideLeft, touchingLeft);
  row(idle, In::OnLeaveFloor, slideRight, touchingRight);
  row(idle, In::OnRight, moveRight);
  row(idle, In::OnDashLeft, dashLeft, dashReadyGuard);
  row(idle, In::OnDashRight, dashRight, dashReadyGuard);
  row(idle, In::OnDie, dead);

  row(stopOnGround, In::OnIdle, idle);
  row(stopOnGround, In::OnLeaveFloor, floatInAir);
  // A direction is accepted only below a sideways speed of 0.01. At a speed of 3 the input matches
  // no row here, and the robot keeps braking in this state.
  row(stopOnGround, In::OnLeft, moveLeft, atRest);
  row(stopOnGround, In::OnRight, moveRight, atRest);
  row(stopOnGround, In::OnDashLeft, dashLeft, dashReadyGuard);
  row(stopOnGround, In::OnDashRight, dashRight, dashReadyGuard);
  row(stopOnGround, In::OnDie, dead);

  // Running: the opposite direction brakes to rest first.
  for (auto [run, opposite, inAir] : {std::tuple{moveLeft, In::OnRight, moveLeftInAir},
                                      std::tuple{moveRight, In::OnLeft, moveRightInAir}}) {
    row(run, In::OnStop, stopOnGround);
    row(run, opposite, stopOnGround);
    row(run, In::OnLeaveFloor, inAir);
    row(run, In::OnDashLeft, dashLeft, dashReadyGuard);
    row(run, In::OnDashRight, dashRight, dashReadyGuard);
    row(run, In::OnDie, dead);
  }

  row(floatInAir, In::OnFloor, stopOnGround);
  // Steering into a wall already touched is refused.
  row(floatInAir, In::OnLeft, moveLeftInAir, Not(touchingLeft));
  row(floatInAir, In::OnRight, moveRightInAir, Not(touchingRight));
  // A slide does not begin while down is held. Releasing down at the wall starts it through the
  // OnStopDown row, so the player can drop past a wall by holding the key.
  row(floatInAir, In::OnWall, slideLeft, All({touchingLeft, Not(downHeld)}));
  row(floatInAir, In::OnFall, slideLeft, All({touchingLeft, Not(downHeld)}));
  row(floatInAir, In::OnStopDown, slideLeft, touchingLeft);
  row(floatInAir, In::OnWall, slideRight, All({touchingRight, Not(downHeld)}));
  row(floatInAir, In::OnFall, slideRight, All({touchingRight, Not(downHeld)}));
  row(floatInAir, In::OnStopDown, slideRight, touchingRight);
  row(floatInAir, In::OnDashLeft, dashLeft, dashReadyGuard);
  row(floatInAir, In::OnDashRight, dashRight, dashReadyGuard);
  row(floatInAir, In::OnDie, dead);

  for (auto [inAir, opposite, run, slide, touching] :
       {std::tuple{moveLeftInAir, In::OnRight, moveLeft, slideLeft, touchingLeft},
        std::tuple{moveRightInAir, In::OnLeft, moveRight, slideRight, touchingRight}}) {
    row(inAir, In::OnStop, floatInAir);
    row(inAir, opposite, floatInAir);
    // The guarded row has to stay ahead of the plain one: landing while moving the pushed way
    // continues the run, and any other landing brakes in stop_on_ground.
    row(inAir, In::OnFloor, run, movingPushedWay);
    row(inAir, In::OnFloor, stopOnGround);
    row(inAir, In::OnFall, slide, All({touching, Not(downHeld)}));
    row(inAir, In::OnWall, slide, All({touching, Not(downHeld)}));
    row(inAir, In::OnStopDown, slide, touching);
    row(inAir, In::OnDashLeft, dashLeft, dashReadyGuard);
    row(inAir, In::OnDashRight, dashRight, dashReadyGuard);
    row(inAir, In::OnDie, dead);
  }

  // From a slide, down lets go of the wall and pushing away from it leads to the prejump state,
  // where a jump can become a wall jump. Of the two dashes, just the one away from the wall has a
  // row.
  row(slideLeft, In::OnFloor, stopOnGround);
  row(slideLeft, In::OnDown, floatInAir);
  row(slideLeft, In::OnLeaveWall, floatInAir);
  // This is the double jump off a wall without pushing away. The guard runs before the jump
  // machine sees the key; with the double jump already used, the slide goes on.
  row(slideLeft, In::OnJump, floatInAir, doubleJumpAvailable);
  row(slideLeft, In::OnRight, slideLeftPrejump);
  row(slideLeft, In::OnDashRight, dashRight, dashReadyGuard);
  row(slideLeft, In::OnDie, dead);

  row(slideLeftPrejump, In::OnFloor, stopOnGround);
  row(slideLeftPrejump, In::OnDown, floatInAir);
  row(slideLeftPrejump, In::OnLeaveWall, floatInAir);
  row(slideLeftPrejump, In::OnRight, moveRightInAir);
  // Pushing away and jumping in time runs WallJump. If the guard fails, the move state stays, and
  // the jump machine may still answer the same key with a double jump.
  row(slideLeftPrejump, In::OnJump, floatInAir, canWallJump, wallJump);
  row(slideLeftPrejump, In::OnStop, slideLeft);
  row(slideLeftPrejump, In::OnDashRight, dashRight, dashReadyGuard);
  row(slideLeftPrejump, In::OnDie, dead);

  row(slideRight, In::OnFloor, stopOnGround);
  row(slideRight, In::OnDown, floatInAir);
  // If the wall ends while right is still pushed, the robot carries on moving right in the air.
  // The plain row after it is the fallback.
  row(slideRight, In::OnLeaveWall, moveRightInAir, pushingRight);
  row(slideRight, In::OnLeaveWall, floatInAir);
  row(slideRight, In::OnJump, floatInAir, doubleJumpAvailable);
  row(slideRight, In::OnLeft, slideRightPrejump);
  row(slideRight, In::OnDashLeft, dashLeft, dashReadyGuard);
  row(slideRight, In::OnDie, dead);

  row(slideRightPrejump, In::OnFloor, stopOnGround);
  row(slideRightPrejump, In::OnDown, floatInAir);
  row(slideRightPrejump, In::OnLeaveWall, moveRightInAir, pushingRight);
  row(slideRightPrejump, In::OnLeaveWall, floatInAir);
  row(slideRightPrejump, In::OnLeft, moveLeftInAir);
  row(slideRightPrejump, In::OnJump, floatInAir, canWallJump, wallJump);
  row(slideRightPrejump, In::OnStop, slideRight);
  row(slideRightPrejump, In::OnDashLeft, dashLeft, dashReadyGuard);
  row(slideRightPrejump, In::OnDie, dead);

  // The end of a dash, whichever row is taken, starts the cooldown.
  for (BaseMoveState* dash : {dashLeft, dashRight}) {
    row(dash, In::OnDashDone, stopOnGround, All({onFloor, neitherHeld}), cooldown);
    row(dash, In::OnDashDone, moveLeft, All({controls, onFloor, leftHeld}), cooldown);
    row(dash, In::OnDashDone, moveRight, All({controls, onFloor, rightHeld}), cooldown);
    row(dash, In::OnDashDone, floatInAir, All({Not(onFloor), neitherHeld}), cooldown);
    row(dash, In::OnDashDone, moveLeftInAir, All({controls, Not(onFloor), leftHeld}), cooldown);
    row(dash, In::OnDashDone, moveRightInAir, All({controls, Not(onFloor), rightHeld}), cooldown);
    row(dash, In::OnDashDone, slideLeft, All({touchingLeft, Not(onFloor)}), cooldown);
    row(dash, In::OnDashDone, slideRight, All({touchingRight, Not(onFloor)}), cooldown);
    row(dash, In::OnDie, dead);
  }
}

void MoveStateMachineContext::AddJumpTransitions_() {
  MoveStateMachine& j = jumpMachine;
  // The jump states are plain and carry no behaviour of their own; the work is in the row actions.
  // jump_1 means the first jump is used, jump_2 that the double jump is used as well.
  jumpDefault = j.AddState<BaseMoveState>("default", data);
  BaseMoveState* jump1 = j.AddState<BaseMoveState>("jump_1", data);
  jump2 = j.AddState<BaseMoveState>("jump_2", data);
  // No row leaves this state, so death ends jumping for good.
  BaseMoveState* disabled = j.AddState<BaseMoveState>("jump_disabled", data);

  const Guard notDashing = [this] {
    const BaseMoveState* state = moveMachine.GetActiveState();
    return state != dashLeft && state != dashRight;
  };
  const Guard noWallJump = [this] { return !CanWallJump(); };
  auto row = [&j](BaseMoveState* from, In input, BaseMoveState* to, Guard guard = {},
                  Action action = {}) {
    j.AddTransition({from, to, input, std::move(action), std::move(guard)});
  };

  // No first jump during a dash. The move machine was fed first, but a dash ignores the jump key,
  // so the guard sees the dash state.
  row(jumpDefault, In::OnJump, jump1, notDashing, [this] {
    data->gameObject->PostEvent(WWisePlayEvent(sound::kJump));
    data->gameObject->PostEvent(VisualFeedbackEvent(data->jumpEffect));
    physics::JumpToHeight(body, data->current.jumpHeight);
  });
  // Running off an edge uses up the first jump, leaving the weaker double jump. After a real jump
  // the machine is already in jump_1, which has no row for this input.
  row(jumpDefault, In::OnLeaveFloor, jump1);
  row(jumpDefault, In::OnDie, disabled);
  row(jump1, In::OnFloor, jumpDefault);
  // The guard keeps one key press from doing two jumps: after the move machine has performed a
  // wall jump, CanWallJump still holds and blocks this row. The double jump aims at half the
  // height, so 4 becomes 2.
  row(jump1, In::OnJump, jump2, noWallJump, [this] {
    data->gameObject->PostEvent(WWisePlayEvent(sound::kDoubleJump));
    data->gameObject->PostEvent(VisualFeedbackEvent(data->doubleJumpEffect));
    physics::JumpToHeight(body, data->current.jumpHeight * 0.5f);
  });
  row(jump1, In::OnStopJump, jump1, {}, [this] {
    // A released jump key cuts a rising jump short.
    const b2Vec2 v = body->GetLinearVelocity();
    // An upward speed of 10 drops to 3, which leaves about 9% of the remaining climb, as height
    // grows with the square of speed. A falling body is left alone, and a double jump is not cut,
    // since jump_2 has no such row.
    if (v.y > 0.0f) body->SetLinearVelocity(b2Vec2(v.x, v.y * 0.3f));
  });
  row(jump1, In::OnDie, disabled);
  row(jump2, In::OnFloor, jumpDefault);
  // A wall jump gives the double jump back.
  row(jump2, In::OnWalljump, jump1);
  row(jump2, In::OnDie, disabled);
}

void MoveStateMachineContext::OnSensorTouchWall(const SensorTouchWall& event) {
  if (event.side == Side::Left || event.side == Side::Right) {
    // Kept after the contact ends, so it names the last side wall touched, not necessarily one
    // touched now. CanWallJump compares the push direction with it.
    lastWallSide = static_cast<std::int32_t>(event.side);
  }
}

void MoveStateMachineContext::OnEnableUserControls(const EnableUserControls& event) {
  controlsEnabled = event.enable;
}

// Asked by guards of both machines for the same key press, so it must stay free of side effects.
// It holds in the air, while pushing away from the last wall, shortly after a direction key was
// pressed.
bool MoveStateMachineContext::CanWallJump() {
  if (wallSensor->HasContact(Side::Bottom)) return false;
  const bool away =
      (lastWallSide == static_cast<std::int32_t>(Side::Left) && data->inputDirection == 1) ||
      (lastWallSide == static_cast<std::int32_t>(Side::Right) && data->inputDirection == -1);
  if (!away) return false;
  const float delay = config::GetValue("game.cvar.test.walljumpdelay").as<float>();
  // The smaller time belongs to the most recent press of either key. With a delay of 0.2, a press
  // 0.15 ago allows the wall jump and one 0.3 ago does not.
  const float sincePush = std::fmin(userInput->GetTimeSinceActionPressed(HeldAction::MoveLeft),
                                    userInput->GetTimeSinceActionPressed(HeldAction::MoveRight));
  return delay > sincePush;
}

void MoveStateMachineContext::WallJump() {
  data->gameObject->PostEvent(WWisePlayEvent(sound::kWallJump));
  data->gameObject->PostEvent(VisualFeedbackEvent(data->walljumpEffect, {0.0f, 0.0f}, 0.0f,
                                                  data->walljumpBone, false, false, nullptr));
  // The sign points away from the wall: right from a left wall, left from a right one. With no
  // contact it stays 0 and the jump goes straight up.
  float side = 0.0f;
  if (wallSensor->HasContact(Side::Left)) {
    side = 1.0f;
  } else if (wallSensor->HasContact(Side::Right)) {
    side = -1.0f;
  }
  const float g = body->GetWorld()->GetGravity().y * body->GetGravityScale();
  // The speed that reaches jumpHeight under the body's own gravity: with g = -10 and height 5 it
  // is the square root of 100, so 10. The lower bound of 0 keeps the root defined when gravity
  // points up.
  const float launch = std::sqrt(std::fmax(0.0f, -2.0f * g * data->current.jumpHeight));
  // The old velocity is cleared first; otherwise the slide's downward speed would be taken off the
  // launch.
  if (body->GetType() != b2_staticBody) body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
  if (body->GetType() == b2_dynamicBody) {
    body->SetAwake(true);
    const float mass = body->GetMass();
    // An impulse of mass times speed gives exactly that speed to a resting body. A launch of 9
    // gives 9 upwards and 3 sideways.
    body->ApplyLinearImpulse(b2Vec2(mass * launch / 3.0f * side, mass * launch),
                             body->GetWorldCenter(), true);
  }
  // The jump machine gets this input directly, before the owner feeds it the jump key that led
  // here.
  jumpMachine.ProcessInput(In::OnWalljump);
}

// Runs as the action of the dash end rows, so the cooldown counts from the end of a dash, not its
// start. The length is read here, and a stat change during the cooldown affects the next one.
void MoveStateMachineContext::StartDashCooldown() {
  dashReady = false;
  GuiItemTriggered dashCooldown;
  dashCooldown.itemId = "ActorDash";
  dashCooldown.cooldown = data->current.dashCooldown;
  eventsystem::QueueGlobalEvent(dashCooldown);
  // dashReady becomes true again when the owner's Update has advanced this timer far enough;
  // without those updates the dash stays locked.
  timer.AddCallback(
      EventAction::OnceSimple(data->current.dashCooldown, [this] { dashReady = true; }));
}

void MoveStateMachineContext::OnGameAction(GameAction code) {
  if (code != GameAction::DASH) return;
  // A pushed direction takes precedence over the aim: pushing left while aiming right dashes left.
  // With neither set, direction is 0 and nothing happens.
  const std::int32_t direction =
      data->inputDirection != 0 ? data->inputDirection : data->aimDirection;
  if (direction == -1) {
    // Goes to the move machine alone, since the jump machine has no rows for dashes.
    moveMachine.ProcessInput(In::OnDashLeft);
  } else if (direction == 1) {
    moveMachine.ProcessInput(In::OnDashRight);
  }
}

std::string MoveStateMachineContext::GetMoveStateName() const {
  const BaseMoveState* state = moveMachine.GetActiveState();
  // An empty name stands for a machine without an active state.
  return state != nullptr ? state->GetName() : std::string();
}

std::string MoveStateMachineContext::GetJumpStateName() const {
  const BaseMoveState* state = jumpMachine.GetActiveState();
  return state != nullptr ? state->GetName() : std::string();
}

}  // namespace vantorq::actor
