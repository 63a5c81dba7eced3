/*
 * Drives the player's Box2D body in each move state, frame by frame, and tells the view and the
 * sound system what the robot is doing. Entering a state announces it, Update changes speed or
 * damping, and several states end themselves by feeding an input back into the machine: the stop
 * states the pushed direction, Prejump its release input, Dash OnDashDone. Wall and dash states
 * alter damping, gravity scale or collision masks on the shared body, so their OnExit has to run
 * before another state relies on it.
 */
#include "game/components/movement/behaviour/states/movestates.h"

#include <box2d/b2_fixture.h>

#include <cmath>

#include "config/configloader.h"
#include "game/events/feedbackevents.h"
#include "game/gameobject/gameobject.h"
#include "game/mechanics/actor/velocityhelpers.h"
#include "physics/collisionlayers.h"
#include "physics/physicsworld.h"

namespace vantorq::actor {

using In = MoveStateMachineInput;
using View = ViewStateMachineInput;

namespace {
// While dashing the robot passes through enemies, their sensors and their
// wall-stopped bullets.
constexpr std::uint16_t kDashPassBits =
    static_cast<std::uint16_t>(static_cast<std::uint32_t>(CollisionLayers::Npc) |
                               static_cast<std::uint32_t>(CollisionLayers::NpcBullet) |
                               static_cast<std::uint32_t>(CollisionLayers::NpcSensor));

void SetVelocity(b2Body* body, float vx, float vy) {
  if (body->GetType() != b2_staticBody) body->SetLinearVelocity(b2Vec2(vx, vy));
}
}  // namespace

// --- ground and air ---------------------------------------------------------------

void Idle::OnEnter() {
  SendView(View::OnIdle);
  SetSwitch(sound::kSurfaceGroup, sound::kSurfaceOnGround);
  SetSwitch(sound::kMovementGroup, sound::kMovementStanding);
}

// Braking continues here because StopOnGround hands over below 0.01 m/s, not at exactly zero.
void Idle::Update(float dt) {
  physics::DecelerateHorizontally(body, data->current.deacceleration, data->current.moveSpeed, dt);
}

void StopOnGround::OnEnter() { SetSwitch(sound::kSurfaceGroup, sound::kSurfaceOnGround); }

// The first check catches a body that is already at rest, the second one that this frame's braking
// stopped. The direction is read at that moment, so a push made while braking decides the next
// input.
void StopOnGround::Update(float dt) {
  if (std::fabs(body->GetLinearVelocity().x) < 0.01f) FeedPushedDirection();
  physics::DecelerateHorizontally(body, data->current.deacceleration, data->current.moveSpeed, dt);
  if (std::fabs(body->GetLinearVelocity().x) < 0.01f) FeedPushedDirection();
}

void StopInAir::OnEnter() { SetSwitch(sound::kSurfaceGroup, sound::kSurfaceInAir); }

void StopInAir::Update(float dt) {
  FeedPushedDirection();
  physics::DecelerateHorizontally(body,
                                  data->current.deacceleration / (data->current.airControl * 0.25f),
                                  data->current.moveSpeed, dt);
  FeedPushedDirection();
}

MoveOnGround::MoveOnGround(std::string name, ActorMovementData* movementData,
                           std::int32_t runDirection)
    : BaseMoveState(std::move(name), movementData), direction(runDirection) {}

// Forward needs an exact match: running right (1) with the aim at -1 or level (0) gives
// OnRunBackwards.
View MoveOnGround::Facing_() {
  const bool forward = data->aimDirection == direction;
  return forward ? View::OnRun : View::OnRunBackwards;
}

void MoveOnGround::OnEnter() {
  SetSwitch(sound::kSurfaceGroup, sound::kSurfaceOnGround);
  runInput = Facing_();
  SetSwitch(sound::kMovementGroup,
            runInput == View::OnRun ? sound::kMovementRunForward : sound::kMovementRunBackward);
  SendView(runInput);
}

// The limit uses the facing from the last frame, so a turned aim changes the top speed one update
// later. With moveSpeed 10 and backMoveFactor 0.5, running backwards is capped at 5. View and
// sound are told only when the facing changes.
void MoveOnGround::Update(float dt) {
  const float limit = runInput == View::OnRun
                          ? data->current.moveSpeed
                          : data->current.backMoveFactor * data->current.moveSpeed;
  physics::AccelerateHorizontally(body, direction, data->current.acceleration, limit, dt);
  const View facing = Facing_();
  if (facing != runInput) {
    runInput = facing;
    SendView(runInput);
    SetSwitch(sound::kMovementGroup,
              runInput == View::OnRun ? sound::kMovementRunForward : sound::kMovementRunBackward);
  }
}

MoveInAir::MoveInAir(std::string name, ActorMovementData* movementData, std::int32_t airDirection)
    : BaseMoveState(std::move(name), movementData), direction(airDirection) {}

void MoveInAir::OnEnter() { SetSwitch(sound::kSurfaceGroup, sound::kSurfaceInAir); }

void MoveInAir::Update(float dt) {
  const MovementValues& v = data->current;
  const float vx = body->GetLinearVelocity().x;
  // Drifting the wrong way: brake first, then accelerate.
  const bool wrongWay = direction < 0 ? vx >= 0.01f : vx <= -0.01f;
  if (wrongWay) {
    physics::DecelerateHorizontally(body, v.deacceleration / v.airControl, v.moveSpeed, dt);
  } else {
    physics::AccelerateHorizontally(body, direction, v.acceleration / v.airControl, v.moveSpeed,
                                    dt);
  }
}

// --- walls ------------------------------------------------------------------------

void WallHold::ApplyDamping_() {
  const float wanted = body->GetLinearVelocity().y < 0.01f ? 15.0f : 0.0f;
  if (wanted == damping) return;
  damping = wanted;
  body->SetLinearDamping(damping);
}

void WallHold::ReleaseDamping_() {
  if (damping == 0.0f) return;
  damping = 0.0f;
  body->SetLinearDamping(0.0f);
}

Slide::Slide(std::string name, ActorMovementData* movementData, View input)
    : WallHold(std::move(name), movementData), viewInput(input) {}

void Slide::OnEnter() {
  ApplyDamping_();
  SendView(viewInput);
  PlaySound(sound::kSlideStart);
  SetSwitch(sound::kMovementGroup, sound::kMovementStanding);
  data->gameObject->PostEvent(VisualFeedbackEvent(data->slideEffect, {0.0f, 0.0f}, 0.0f,
                                                  data->slideBone, true, false, &slideEffect));
}

// Checked again each frame because a slide can begin rising and turn into a fall.
void Slide::Update(float /*dt*/) { ApplyDamping_(); }

void Slide::OnExit() {
  SendView(View::OnEnableAiming);
  // Passes the same slideEffect address as the start event in OnEnter, which pairs the two.
  data->gameObject->PostEvent(StopVisualFeedbackEvent(&slideEffect, true));
  PlaySound(sound::kSlideEnd);
  ReleaseDamping_();
}

Prejump::Prejump(std::string name, ActorMovementData* movementData, View input,
                 MoveStateMachineInput releaseInput)
    : WallHold(std::move(name), movementData),
      viewInput(input),
      release(releaseInput),
      releaseDelay(config::GetValue("game.cvar.test.walljumpdelay").as<float>()) {}

void Prejump::OnEnter() {
  ApplyDamping_();
  SendView(viewInput);
  timeSpent = 0.0f;
}

// The delay must be exceeded, not just reached: with a delay of 0.1 s and frames of 0.04 s, the
// release is fed on the third update, at 0.12 s. Feeding comes last so that no damping is applied
// after the state may have been left.
void Prejump::Update(float dt) {
  ApplyDamping_();
  timeSpent += dt;
  if (timeSpent > releaseDelay) Feed(release);
}

void Prejump::OnExit() {
  SendView(View::OnEnableAiming);
  ReleaseDamping_();
}

// --- dash -------------------------------------------------------------------------

Dash::Dash(std::string name, ActorMovementData* movementData, std::int32_t dashDirection)
    : BaseMoveState(std::move(name), movementData), direction(dashDirection) {
  // The connection is made at construction, so contacts can also arrive outside a dash; the active
  // flag filters those out.
  contactConnection = data->gameObject->GetEventQueue().Connect(this, &Dash::OnBeginContact);
}

Dash::~Dash() = default;

void Dash::OnEnter() {
  timeSpent = 0.0f;
  // Saved so that OnExit can restore it; with gravity at zero the dash stays level.
  gravityScale = body->GetGravityScale();
  body->SetGravityScale(0.0f);
  startX = body->GetPosition().x * physics::kPixelsPerMetre;
  startY = body->GetPosition().y * physics::kPixelsPerMetre;
  data->gameObject->PostEvent(
      VisualFeedbackEvent(data->dashEffect, {0.0f, 0.0f}, 0.0f, "", true, false, &dashEffect));
  PlaySound(sound::kDash);
  SendView(direction < 0 ? View::OnDashLeft : View::OnDashRight);
  SetDashPassBits_(false);
  active = true;
  // Time limit for a dash that is held up before covering its distance. A distance worth 4 m at 20
  // m/s gives 0.2 s.
  maxTime = data->current.dashDistance / physics::kPixelsPerMetre / data->current.dashSpeed;
}

void Dash::Update(float dt) {
  timeSpent += dt;
  const float covered = std::fabs(body->GetPosition().x * physics::kPixelsPerMetre - startX);
  if (covered >= data->current.dashDistance || timeSpent >= maxTime) {
    Finish_();
    // Without this return the dash speed would overwrite the zero velocity set by Finish_.
    return;
  }
  body->SetLinearVelocity(b2Vec2(static_cast<float>(direction) * data->current.dashSpeed, 0.0f));
}

void Dash::OnBeginContact(const BeginContactEvent& event) {
  if (!active || event.otherFixture != FixtureID::WALL) return;
  Finish_();
}

// Clears or sets the pass bits in the mask of each fixture: a mask of 1111 with pass bits 0110
// becomes 1001. Going through SetFilterData makes Box2D filter existing contacts again.
void Dash::SetDashPassBits_(bool set) {
  for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr;
       fixture = fixture->GetNext()) {
    b2Filter filter = fixture->GetFilterData();
    filter.maskBits = static_cast<std::uint16_t>(set ? filter.maskBits | kDashPassBits
                                                     : filter.maskBits & ~kDashPassBits);
    fixture->SetFilterData(filter);
  }
}

// Stops the body before feeding, so the next state starts from rest. Gravity and masks are left to
// OnExit, which also covers a dash ended by another input.
void Dash::Finish_() {
  SetVelocity(body, 0.0f, 0.0f);
  Feed(In::OnDashDone);
}

void Dash::OnExit() {
  data->gameObject->PostEvent(StopVisualFeedbackEvent(&dashEffect, true));
  body->SetGravityScale(gravityScale);
  SetDashPassBits_(true);
  active = false;
}

void Dead::OnEnter() { SendView(View::OnDied); }

}  // namespace vantorq::actor
