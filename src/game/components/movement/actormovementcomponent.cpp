#include "game/components/movement/actormovementcomponent.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "coreinterface/coreinterface.h"
#include "game/components/misc/soundobjectcomponent.h"
#include "game/components/movement/behaviour/states/movestates.h"
#include "game/components/movement/gamepadaimcomponent.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/entityfactory/propertyget.h"
#include "game/events/feedbackevents.h"
#include "game/events/soundevents.h"
#include "game/gameobject/requirecomponent.h"
#include "game/mechanics/actor/userinputcomponent.h"
#include "game/mechanics/actor/velocityhelpers.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/transform.h"
#include "input/mapping/gameactions.h"
#include "physics/bodyuserdata.h"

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
  data.current = base;
  data.gameObject = gameObject;
  data.core = core;

  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &ActorMovementComponent::OnGameAction));
  connections.push_back(queue.Connect(this, &ActorMovementComponent::OnEnterBodyMovementState));
  connections.push_back(queue.Connect(this, &ActorMovementComponent::OnSensorTouchWall));
  connections.push_back(queue.Connect(this, &ActorMovementComponent::OnSensorLeaveWall));
  connections.push_back(queue.Connect(this, &ActorMovementComponent::OnBeginContact));
  connections.push_back(queue.Connect(this, &ActorMovementComponent::OnEndContact));
  connections.push_back(queue.Connect(this, &ActorMovementComponent::OnEntityDied));
  connections.push_back(queue.Connect(this, &ActorMovementComponent::OnStatsChanged));
  // Connect takes the global queue's mutex itself.
  globalStatsConnection =
      eventsystem::GlobalEventQueue::Connect(this, &ActorMovementComponent::OnStatsChanged);
  // The player is updated wherever it is.
  gameObject->SetUpdateGroup(GameObjectUpdateGroup::Always);
}

ActorMovementComponent::~ActorMovementComponent() {
  globalStatsConnection.Reset();
  // The move context's states read the view context through data.
  moveContext.reset();
  viewContext.reset();
}

void ActorMovementComponent::OnComponentsCreated() {
  userInput = RequireComponent<UserInputComponent>(gameObject, kActorMovementRequester,
                                                   "UserInputComponent");
  gamePadAim = RequireComponent<GamePadAimComponent>(gameObject, kActorMovementRequester,
                                                     "GamePadAimComponent");
  bodyComponent = RequireComponent<PhysicsBodyComponent>(gameObject, kActorMovementRequester,
                                                         "PhysicsBodyComponent");
  if (!gameObject->HasComponent<SoundObjectComponent>()) {
    RequireComponent<SoundObjectComponent>(nullptr, kActorMovementRequester,
                                           "SoundObjectComponent");
  }
  lastAimDirection = 0;
  groundCheckedState = nullptr;
  groundCheckedOnGround = false;
  viewContext = std::make_unique<actor::ViewStateMachineContext>(core, gameObject);
  moveContext = std::make_unique<actor::MoveStateMachineContext>(&data, viewContext.get());
  viewContext->SetMoveContext(moveContext.get());
}

void ActorMovementComponent::Feed(In input) {
  if (!moveContext) return;
  moveContext->moveMachine.ProcessInput(input);
  moveContext->jumpMachine.ProcessInput(input);
}

void ActorMovementComponent::OnGameAction(const GameActionEvent& event) {
  const GameAction code = event.action;
  switch (code) {
    case GameAction::JUMP:
      Feed(In::OnJump);
      jumpSinceUpdate = true;
      jumpStop = JumpStop::None;
      break;
    case GameAction::JUMP_STOP:
      // Released before the jump has risen one step (a tap within one
      // frame): the release waits, so that the press counts.
      if (jumpSinceUpdate) {
        jumpStop = JumpStop::Held;
      } else {
        Feed(In::OnStopJump);
      }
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
      Feed(In::OnLeft);
      data.inputDirection = -1;
      break;
    case GameAction::MOVE_LEFT_STOP:
      leftHeld = false;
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
  if (moveContext) moveContext->OnGameAction(code);
}

void ActorMovementComponent::OnEnterBodyMovementState(const EnterBodyMovementState& event) {
  const BodyMovementState state = event.state;
  if (state == BodyMovementState::AtRest || state == BodyMovementState::MovingUp ||
      state == BodyMovementState::MovingDown) {
    pendingVerticalState = state;
  }
}

void ActorMovementComponent::OnSensorTouchWall(const SensorTouchWall& event) {
  if (event.side == Side::Left || event.side == Side::Right) Feed(In::OnWall);
}

void ActorMovementComponent::OnSensorLeaveWall(const SensorLeaveWall& event) {
  if (event.side == Side::Left || event.side == Side::Right) Feed(In::OnLeaveWall);
}

namespace {
// Solid ground the robot can stand on: level geometry and the solid things in
// it (crates, chests, doors, platforms). Enemies, pickups, bullets and sensors
// of any role are not: brushing them must neither land the robot nor give its
// jumps back.
bool IsFloor(FixtureID role, bool isSensor) {
  if (isSensor) return false;
  switch (role) {
    case FixtureID::WALL:
    case FixtureID::OBJECT:
    case FixtureID::DESTROYABLE_OBJECT:
    case FixtureID::CHEST:
    case FixtureID::JUMPER:
      return true;
    default:
      return false;
  }
}
}  // namespace

// The floor contacts are counted here, from the contacts themselves: whatever
// order the object's components have, the count is right when this runs.
void ActorMovementComponent::OnBeginContact(const BeginContactDetailEvent& event) {
  if (event.own.fixtureId != FixtureID::SENSOR_BOTTOM ||
      !IsFloor(event.other.fixtureId, event.other.isSensor)) {
    return;
  }
  floorContacts.push_back(event.other.fixture);
  UpdateFloor_();
}

void ActorMovementComponent::OnEndContact(const EndContactDetailEvent& event) {
  if (event.own.fixtureId != FixtureID::SENSOR_BOTTOM) return;
  // By identity only: the fixture may be destroyed by now.
  const auto it = std::find(floorContacts.begin(), floorContacts.end(), event.other.fixture);
  if (it == floorContacts.end()) return;
  floorContacts.erase(it);
  UpdateFloor_();
}

namespace {
bool IsFloorFixture(const b2Fixture& fixture) {
  return IsFloor(physics::GetFixtureRole(&fixture), fixture.IsSensor());
}

// The states that walk or stand on the ground.
bool OnGround(const actor::BaseMoveState* state) {
  return dynamic_cast<const actor::Idle*>(state) != nullptr ||
         dynamic_cast<const actor::StopOnGround*>(state) != nullptr ||
         dynamic_cast<const actor::MoveOnGround*>(state) != nullptr;
}
}  // namespace

void ActorMovementComponent::UpdateGroundNormal_() {
  const bool wasOnGround = data.groundNormal.y > 0.0f;
  if (wasOnGround) data.previousGroundNormal = data.groundNormal;
  data.groundNormal.SetZero();
  b2Body* body = bodyComponent->body;
  if (body == nullptr) return;
  const b2Vec2 normal = physics::FindGroundNormal(body, IsFloorFixture);
  // Landed on a slope: the solver has turned the fall into a slide down it
  // (the body has no friction); the robot goes on at the speed it had across
  // in the air instead.
  const bool onSlope = normal.y > 0.0f && normal.y < 1.0f;
  const auto keepAirSpeed = [&] {
    body->SetLinearVelocity(airSpeedX * b2Vec2(normal.y, -normal.x));
  };
  // A jump that has just begun leaves the ground whatever it stood on.
  if (!onFloor || !moveContext->InJumpDefault()) {
    if (!(normal.y > 0.0f)) {
      airSpeedX = body->GetLinearVelocity().x;
    } else if (onSlope && b2Dot(body->GetLinearVelocity(), normal) <= 0.0f) {
      // Come down on it a frame before the sensor tells: no slide meanwhile.
      keepAirSpeed();
    }
    return;
  }
  data.groundNormal = normal;
  if (!wasOnGround && onSlope) keepAirSpeed();
  airSpeedX = body->GetLinearVelocity().x;
}

void ActorMovementComponent::StickToGround_(float dt) {
  b2Body* body = bodyComponent->body;
  if (!onFloor || body == nullptr || !moveContext->InJumpDefault()) return;
  // The state changes seldom; its kind is looked up once per change.
  const actor::BaseMoveState* state = moveContext->moveMachine.GetActiveState();
  if (state != groundCheckedState) {
    groundCheckedState = state;
    groundCheckedOnGround = OnGround(state);
  }
  if (!groundCheckedOnGround) return;
  physics::StickToGround(body, dt, IsFloorFixture);
}

void ActorMovementComponent::UpdateFloor_() {
  const bool floor = !floorContacts.empty();
  if (floor == onFloor) return;
  if (floor) {
    Feed(In::OnFloor);
    gameObject->PostEvent(VisualFeedbackEvent(data.landEffect));
    gameObject->PostEvent(WWisePlayEvent(actor::sound::kLand));
    onFloor = true;
  } else {
    Feed(In::OnLeaveFloor);
    onFloor = false;
  }
}

void ActorMovementComponent::OnEntityDied(const EntityDiedEvent& /*event*/) { Feed(In::OnDie); }

void ActorMovementComponent::OnStatsChanged(const StatsChangedEvent& event) {
  if (event.statsKind == statsystem::StatsKind::ProgressUpgrade) {
    const auto upgrade = event.As<statsystem::GlobalProgressUpgradeStats>();
    data.current.dashDistance = data.base.dashDistance + upgrade.dashDistance;
    data.current.dashCooldown = data.base.dashCooldown - upgrade.dashCooldown;
  } else if (event.statsKind == statsystem::StatsKind::Movement) {
    const auto movement = event.As<statsystem::CommonMovementStats>();
    data.current.moveSpeed = data.base.moveSpeed * movement.speedModifier;
  }
}

void ActorMovementComponent::Update(float dt) {
  if (!moveContext) return;
  if (jumpStop == JumpStop::Due) Feed(In::OnStopJump);
  jumpStop = jumpStop == JumpStop::Held ? JumpStop::Due : JumpStop::None;
  jumpSinceUpdate = false;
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
  if (pendingVerticalState == BodyMovementState::MovingUp && !onFloor) {
    pendingVerticalState = BodyMovementState::AtRest;
    viewContext->ProcessViewInput(View::OnRise);
  } else if (pendingVerticalState == BodyMovementState::MovingDown && !onFloor) {
    Feed(In::OnFall);
    viewContext->ProcessViewInput(View::OnFall);
    pendingVerticalState = BodyMovementState::AtRest;
  }
  UpdateGroundNormal_();
  moveContext->timer.Update(dt);
  moveContext->moveMachine.Update(dt);
  moveContext->jumpMachine.Update(dt);
  StickToGround_(dt);
  viewContext->GetStateMachine().Update(dt);
}

}  // namespace vantorq
