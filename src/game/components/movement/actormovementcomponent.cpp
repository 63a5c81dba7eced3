/*
 * Translates what happens to the player into inputs for the move, jump and view machines. The
 * constructor reads the settings and connects the handlers, while the contexts are built in
 * OnComponentsCreated; until then Feed and Update do nothing. Key, sensor and death events are fed
 * at once, but the body's vertical movement is held for the next Update. Update turns the aim into
 * a left or right input, settles that pending movement and then advances the timer and the
 * machines.
 */
#include "game/components/movement/actormovementcomponent.h"

#include <cmath>
#include <mutex>

#include "coreinterface/coreinterface.h"
#include "game/components/misc/soundobjectcomponent.h"
#include "game/components/movement/behaviour/states/movestates.h"
#include "game/components/movement/gamepadaimcomponent.h"
#include "game/entityfactory/propertyget.h"
#include "game/events/feedbackevents.h"
#include "game/events/soundevents.h"
#include "game/gameobject/requirecomponent.h"
#include "game/mechanics/actor/userinputcomponent.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/transform.h"
#include "input/mapping/gameactions.h"

namespace vantorq {

using In = actor::MoveStateMachineInput;
using View = actor::ViewStateMachineInput;
using Side = BoxBodySensorSides;

namespace {
constexpr const char* kActorMovementRequester =
    "vantorq::ActorMovementComponent::OnComponentsCreated";
}

ActorMovementComponent::ActorMovementComponent(const ComponentCreationData& creation)
    : BaseMovementComponent(creation),
      ClassIdOverwriteBase<ActorMovementComponent, BaseMovementComponent>(this) {
  data.jumpEffect = PropertyGet::as<std::string>(creation, "jumpEffect");
  data.doubleJumpEffect = PropertyGet::as<std::string>(creation, "doubleJumpEffect");
  data.slideEffect = PropertyGet::as<std::string>(creation, "slideEffect");
  data.walljumpEffect = PropertyGet::as<std::string>(creation, "walljumpEffect");
  data.landEffect = PropertyGet::as<std::string>(creation, "landEffect");
  data.dashEffect = PropertyGet::as<std::string>(creation, "dashEffect");
  data.slideBone = PropertyGet::as<std::string>(creation, "slideBone");
  data.walljumpBone = PropertyGet::as<std::string>(creation, "walljumpBone");
  actor::MovementValues& base = data.base;
  base.moveSpeed = PropertyGet::as<float>(creation, "moveSpeed");
  base.jumpHeight = PropertyGet::as<float>(creation, "jumpHeight");
  base.acceleration = PropertyGet::as<float>(creation, "acceleration");
  base.deacceleration = PropertyGet::as<float>(creation, "deacceleration");
  base.airControl = PropertyGet::as<float>(creation, "airControl");
  base.backMoveFactor = PropertyGet::as<float>(creation, "backMoveFactor");
  base.dashSpeed = PropertyGet::as<float>(creation, "dashSpeed");
  base.dashDistance = PropertyGet::as<float>(creation, "dashDistance");
  base.dashCooldown = PropertyGet::as<float>(creation, "dashCooldown");
  // base keeps the values as read and current is what stat changes adjust, so a change can be
  // computed from base again.
  data.current = base;
  data.gameObject = gameObject;
  data.core = core;

  // The handlers can run before the contexts exist, which is why Feed and OnGameAction check
  // moveContext.
  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &ActorMovementComponent::OnGameAction));
  connections.push_back(queue.Connect(this, &ActorMovementComponent::OnEnterBodyMovementState));
  connections.push_back(queue.Connect(this, &ActorMovementComponent::OnSensorTouchWall));
  connections.push_back(queue.Connect(this, &ActorMovementComponent::OnSensorLeaveWall));
  connections.push_back(queue.Connect(this, &ActorMovementComponent::OnEntityDied));
  connections.push_back(queue.Connect(this, &ActorMovementComponent::OnStatsChanged));
  // Connect takes the global queue's mutex itself.
  globalStatsConnection =
      eventsystem::GlobalEventQueue::Connect(this, &ActorMovementComponent::OnStatsChanged);
  // The player is updated wherever it is.
  gameObject->SetUpdateGroup(GameObjectUpdateGroup::Always);
}

ActorMovementComponent::~ActorMovementComponent() {
  // Disconnected first, so that no stat change from the global queue arrives while the contexts
  // are being taken down.
  globalStatsConnection.Reset();
  // The move context's states read the view context through data.
  moveContext.reset();
  viewContext.reset();
}

void ActorMovementComponent::OnComponentsCreated() {
  // Sibling components are looked up here rather than in the constructor, since they may be
  // created after this one. The move context built below requires further siblings in the same
  // way.
  userInput = RequireComponent<UserInputComponent>(gameObject, kActorMovementRequester,
                                                   "UserInputComponent");
  gamePadAim = RequireComponent<GamePadAimComponent>(gameObject, kActorMovementRequester,
                                                     "GamePadAimComponent");
  // Checks that a sound object is present without keeping a pointer: sounds are requested through
  // the object's event queue.
  if (!gameObject->HasComponent<SoundObjectComponent>()) {
    RequireComponent<SoundObjectComponent>(nullptr, kActorMovementRequester,
                                           "SoundObjectComponent");
  }
  lastAimDirection = 0;
  // The two contexts refer to each other. The view context is created first because the move
  // context takes its pointer, and it gets the move context afterwards.
  viewContext = std::make_unique<actor::ViewStateMachineContext>(core, gameObject);
  moveContext = std::make_unique<actor::MoveStateMachineContext>(&data, viewContext.get());
  viewContext->SetMoveContext(moveContext.get());
}

void ActorMovementComponent::Feed(In input) {
  if (!moveContext) return;
  // The order matters for a jump: the move machine's guards must see the jump machine as it was
  // before the key press. In a slide they check whether the double jump is still unused, which the
  // second call may change.
  moveContext->moveMachine.ProcessInput(input);
  moveContext->jumpMachine.ProcessInput(input);
}

void ActorMovementComponent::OnGameAction(const GameActionEvent& event) {
  const GameAction code = event.action;
  switch (code) {
    case GameAction::JUMP:
      Feed(In::OnJump);
      break;
    case GameAction::JUMP_STOP:
      Feed(In::OnStopJump);
      break;
    case GameAction::DOWN:
      Feed(In::OnDown);
      break;
    case GameAction::DOWN_STOP:
      Feed(In::OnStopDown);
      break;
    case GameAction::FIRE_PRIMARY_START:
      Feed(In::OnAttack);
      break;
    case GameAction::FIRE_PRIMARY_STOP:
      Feed(In::OnStopAttack);
      break;
    case GameAction::MOVE_LEFT_START:
      lastPressedDirection = 'a';
      leftHeld = true;
      // Fed before inputDirection changes, so guards and actions run by this input still see the
      // former direction.
      Feed(In::OnLeft);
      data.inputDirection = -1;
      break;
    case GameAction::MOVE_LEFT_STOP:
      leftHeld = false;
      // With both keys down the last one pressed wins. Left, then right, then releasing left
      // changes nothing, since right already leads; right, then left, then releasing left turns
      // back to the right.
      if (!rightHeld) {
        Feed(In::OnStop);
        data.inputDirection = 0;
      } else if (lastPressedDirection != 'd') {
        Feed(In::OnRight);
        data.inputDirection = 1;
      }
      break;
    case GameAction::MOVE_RIGHT_START:
      rightHeld = true;
      lastPressedDirection = 'd';
      Feed(In::OnRight);
      data.inputDirection = 1;
      break;
    case GameAction::MOVE_RIGHT_STOP:
      rightHeld = false;
      // Mirrors the left key: releasing right stops if left is up, and turns left only if right
      // was the last key pressed.
      if (!leftHeld) {
        Feed(In::OnStop);
        data.inputDirection = 0;
      } else if (lastPressedDirection != 'a') {
        Feed(In::OnLeft);
        data.inputDirection = -1;
      }
      break;
    default:
      break;
  }
  // Dash has no case above; the move context picks it out of the codes it receives here.
  if (moveContext) moveContext->OnGameAction(code);
}

void ActorMovementComponent::OnEnterBodyMovementState(const EnterBodyMovementState& event) {
  const BodyMovementState state = event.state;
  if (state == BodyMovementState::AtRest || state == BodyMovementState::MovingUp ||
      state == BodyMovementState::MovingDown) {
    // Only remembered here, and a newer state replaces an older one. Update acts on it when the
    // bottom sensor no longer touches the floor.
    pendingVerticalState = state;
  }
}

void ActorMovementComponent::OnSensorTouchWall(const SensorTouchWall& event) {
  if (event.side == Side::Left || event.side == Side::Right) {
    Feed(In::OnWall);
  } else if (event.side == Side::Bottom) {
    // Landing ends air states and gives the jumps back before the landing effect and sound are
    // posted.
    Feed(In::OnFloor);
    gameObject->PostEvent(VisualFeedbackEvent(data.landEffect));
    gameObject->PostEvent(WWisePlayEvent(actor::sound::kLand));
    onFloor = true;
  }
}

void ActorMovementComponent::OnSensorLeaveWall(const SensorLeaveWall& event) {
  if (event.side == Side::Left || event.side == Side::Right) {
    Feed(In::OnLeaveWall);
  } else if (event.side == Side::Bottom) {
    Feed(In::OnLeaveFloor);
    onFloor = false;
  }
}

void ActorMovementComponent::OnEntityDied(const EntityDiedEvent& /*event*/) { Feed(In::OnDie); }

void ActorMovementComponent::OnStatsChanged(const StatsChangedEvent& event) {
  if (event.statsKind == statsystem::StatsKind::ProgressUpgrade) {
    const auto upgrade = event.As<statsystem::GlobalProgressUpgradeStats>();
    // Computed from base, so repeated events do not pile up. With a base speed of 10, a modifier
    // of 1.2 gives 12, and a later 1.5 gives 15, not 18.
    data.current.dashDistance = data.base.dashDistance + upgrade.dashDistance;
    data.current.dashCooldown = data.base.dashCooldown - upgrade.dashCooldown;
  } else if (event.statsKind == statsystem::StatsKind::Movement) {
    const auto movement = event.As<statsystem::CommonMovementStats>();
    data.current.moveSpeed = data.base.moveSpeed * movement.speedModifier;
  }
}

void ActorMovementComponent::Update(float dt) {
  if (!moveContext) return;
  // Just the sign of offset and whether it is near 0 are used, so a stick deflection and a
  // distance in world units can share the variable. An aiming gamepad takes precedence over the
  // mouse.
  float offset = 0.0f;
  if (gamePadAim->IsAiming()) {
    offset = gamePadAim->GetDirection().x;
  } else {
    const MouseInputState& mouse = userInput->GetMouseInputState();
    const glm::vec2 cursor =
        core->GetCamera().GetView().ScreenToWorld({mouse.cursor.x, mouse.cursor.y});
    offset = cursor.x - gameObject->GetTransform()->GetWorldPosition().x;
  }
  std::int32_t aim = 0;
  if (std::fabs(offset) >= 0.0001f) aim = offset < 0.0f ? -1 : 1;
  // Aim inputs go out on a change of direction, not each frame. The new direction is stored first,
  // so states reached by the inputs already read it.
  if (aim != lastAimDirection) {
    lastAimDirection = aim;
    data.aimDirection = aim;
    viewContext->aimDirection = aim;
    if (aim == -1) {
      Feed(In::OnAimLeft);
      viewContext->ProcessViewInput(View::OnAimLeft);
    } else {
      Feed(In::OnAimRight);
      viewContext->ProcessViewInput(View::OnAimRight);
    }
  }
  // A rise or fall reported while the floor is still touched stays pending, because the sensor may
  // report leaving the floor later than the body reports its movement. It is delivered once, then
  // reset to AtRest.
  if (pendingVerticalState == BodyMovementState::MovingUp && !onFloor) {
    pendingVerticalState = BodyMovementState::AtRest;
    viewContext->ProcessViewInput(View::OnRise);
  } else if (pendingVerticalState == BodyMovementState::MovingDown && !onFloor) {
    // Unlike a rise, a fall also goes to the move and jump machines, where it can start a wall
    // slide.
    Feed(In::OnFall);
    viewContext->ProcessViewInput(View::OnFall);
    pendingVerticalState = BodyMovementState::AtRest;
  }
  // The timer runs first, so a dash cooldown that ends in this frame has ended before the machines
  // update.
  moveContext->timer.Update(dt);
  moveContext->moveMachine.Update(dt);
  moveContext->jumpMachine.Update(dt);
  viewContext->GetStateMachine().Update(dt);
}

}  // namespace vantorq
