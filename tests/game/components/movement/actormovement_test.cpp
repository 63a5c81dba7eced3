/*
 * Plays scripts of user input to a robot in a small level with real physics and compares how it
 * ends up. A table row gives the level, the start, the inputs by frame and the expected outcome,
 * and a single test body runs the rows. For a frame it queues the inputs due, notes where
 * measuring starts, runs the game and hands out global events, while recorders collect the robot's
 * sounds and the shown cooldowns. States, movement, sounds and collision masks are compared after
 * the last frame. Frames last 1/60 s, so frame numbers serve as the clock.
 */
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../physics/recorder.h"
#include "game/components/movement/behaviour/states/base.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/events/feedbackevents.h"
#include "game/events/soundevents.h"
#include "game/events/userinputevents.h"
#include "input/mapping/gameactions.h"
#include "movementtest.h"
#include "physics/collisionlayers.h"
#include "physics/physicsworld.h"

namespace vantorq {
namespace {

using test::TestCore;
namespace fixtures = test::fixtures;
namespace sound = actor::sound;

// The level around the robot, in pixels; the floor's top is y = 0.
enum class Level {
  Floor,        // a wide floor
  RightWall,    // the floor and a tall wall 100 px right of the robot's start
  EnemyOnFloor  // the floor and an enemy body 300-600 px right, 100 px high
};

// One input given at the start of a frame.
struct Input {
  enum Kind { Action, Cursor, DisableControls } kind;
  int frame;
  GameAction action = GameAction::INVALID;
  float cursorX = 0.0f;  // world pixels
};
Input Press(int frame, GameAction action) { return {Input::Action, frame, action}; }
Input AimAt(int frame, float x) { return {Input::Cursor, frame, GameAction::INVALID, x}; }
Input NoControls(int frame) { return {Input::DisableControls, frame}; }

// What is measured from the start of frame `from` to the end of the script.
enum class Measure { None, PeakRise, DistanceX, VelocityX, VelocityY };

// Rows fill this by position, as the helpers above do with Input, so members cannot be reordered
// or inserted without touching the table. Lengths are mixed: start is in pixels, expected in
// metres, at 64 pixels each.
struct Scenario {
  std::string name;
  Level level;
  glm::vec2 start;  // the robot's lower left corner, pixels
  std::vector<Input> script;
  // Frames 0 to frames - 1 are run, so an input at a later frame is never given.
  int frames;
  // Outcome.
  std::string moveState;
  std::string jumpState;
  std::string viewState;  // facing: "look_left", "look_right" or "disable"
  Measure measure = Measure::None;
  // Matters to PeakRise and DistanceX alone, as velocities are read after the last frame. For
  // those two it must be below frames, or the start of the measurement stays at (0, 0).
  int from = 0;
  float expected = 0.0f;  // metres or m/s
  float tolerance = 0.0f;
  // Only ids listed here are checked: a count of 0 demands that the sound was not played, while an
  // empty list demands nothing.
  std::vector<std::pair<std::uint32_t, int>> sounds;  // event id, times played
  int dashCooldownsShown = 0;
};

void PrintTo(const Scenario& row, std::ostream* os) { *os << row.name; }

struct GuiRecorder {
  GuiRecorder() : connection(eventsystem::GlobalEventQueue::Connect(this, &GuiRecorder::On)) {}
  void On(const GuiItemTriggered& event) { items.push_back(event); }
  std::vector<GuiItemTriggered> items;
  // Declared last so that it is destroyed first, ending the connection before the vector that On
  // writes to is gone.
  eventsystem::ScopedConnection connection;
};

void BuildLevel(TestCore& core, Level level) {
  // Walls are given by two opposite corners, so the floor is 6000 px wide and 100 px thick.
  core.AddWall({{-2000.0f, -100.0f}, {4000.0f, 0.0f}});
  if (level == Level::RightWall) core.AddWall({{100.0f, 0.0f}, {200.0f, 3000.0f}});
  if (level == Level::EnemyOnFloor) {
    // The polygon starts at the body's own origin, so its 300 by 100 px stand at x = 300 to 600. A
    // static body is not moved by contact, so the robot can land on it without pushing it away.
    core.Spawn("enemy",
               {{"@PhysicsBodyComponent",
                 fixtures::Body("PolygonBody", "b2_staticBody",
                                "<(0, 0), (0, 100), (300, 100), (300, 0)>", "NPC", "Npc")}},
               {300.0f, 0.0f});
  }
}

// Follows the body's own fixture list, so two results compare element by element as long as no
// fixture was added or removed in between.
std::vector<std::uint16_t> Masks(b2Body* body) {
  std::vector<std::uint16_t> masks;
  for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
    masks.push_back(f->GetFilterData().maskBits);
  }
  return masks;
}

// Box2D's maskBits are 16 bits wide, while the layers are joined as 32-bit values, hence the outer
// cast.
constexpr std::uint16_t kDashBits =
    static_cast<std::uint16_t>(static_cast<std::uint32_t>(CollisionLayers::Npc) |
                               static_cast<std::uint32_t>(CollisionLayers::NpcBullet) |
                               static_cast<std::uint32_t>(CollisionLayers::NpcSensor));

class MovementScenarios : public ::testing::TestWithParam<Scenario> {};

// The robot in a level with real physics, driven by a script of user inputs
// through the system event queue at a fixed frame time.
TEST_P(MovementScenarios, Outcome) {
  const Scenario& row = GetParam();
  test::RecordedSound soundBackend;
  TestCore core;
  fixtures::SkeletonFixture skeleton{core};
  BuildLevel(core, row.level);
  GameObject* robot = core.Spawn("robot", test::RobotComponents(skeleton.Id()), row.start);
  auto* movement = robot->GetComponent<ActorMovementComponent>();
  ASSERT_NE(movement, nullptr);
  b2Body* body = robot->GetComponent<PhysicsBodyComponent>()->body;
  // The baseline for the comparison at the end, so it must be taken before the first frame can
  // change a mask.
  const std::vector<std::uint16_t> spawnMasks = Masks(body);
  // Connected after spawning but before the first frame, so the landing of a robot that starts on
  // the floor is counted: jump_lands_again expects kLand twice, once for that and once after the
  // jump.
  test::EventRecorder<WWisePlayEvent> sounds(robot);
  GuiRecorder gui;

  glm::vec2 measureStart{0.0f, 0.0f};
  float peak = 0.0f;
  for (int frame = 0; frame < row.frames; ++frame) {
    // Inputs of the same frame go out in the order of the script: the tapped jump relies on JUMP
    // being queued before JUMP_STOP in frame 10.
    for (const Input& input : row.script) {
      if (input.frame != frame) continue;
      if (input.kind == Input::DisableControls) {
        // Sent straight to the robot and not through the system queue, so it is ahead of any input
        // queued for the same frame.
        robot->PostEvent(EnableUserControls(false, false));
        continue;
      }
      SystemEvent event(input.kind == Input::Action ? SystemEventType::GameActionInput
                                                    : SystemEventType::CursorPos);
      event.code = static_cast<std::int32_t>(input.action);
      event.x = input.cursorX;
      event.y = 0;
      core.GetSystemEventQueue().PostSystemEvent(event);
    }
    // Taken before the frame runs, so the inputs queued just above have had no effect yet. Setting
    // peak anew forgets earlier heights: in the double jump row the rise counts from the height
    // the robot has at frame 32.
    if (frame == row.from) {
      measureStart = {body->GetPosition().x, body->GetPosition().y};
      peak = measureStart.y;
    }
    core.Frame();
    // Cooldown events wait in the global queue until this call; without it gui would stay empty.
    core.DispatchGlobalEvents();
    if (frame >= row.from) peak = std::max(peak, body->GetPosition().y);
  }

  actor::MoveStateMachineContext* context = movement->GetMoveContext();
  EXPECT_EQ(context->GetMoveStateName(), row.moveState);
  EXPECT_EQ(context->GetJumpStateName(), row.jumpState);
  EXPECT_EQ(movement->GetViewContext()->GetStateMachine().GetActiveState()->GetName(),
            row.viewState);
  switch (row.measure) {
    case Measure::None:
      break;
    case Measure::PeakRise:
      // The highest point counts, not the last one, so the short jumps can be measured although
      // the robot is back on the floor by then.
      EXPECT_NEAR(peak - measureStart.y, row.expected, row.tolerance);
      break;
    case Measure::DistanceX:
      EXPECT_NEAR(body->GetPosition().x - measureStart.x, row.expected, row.tolerance);
      break;
    case Measure::VelocityX:
      EXPECT_NEAR(body->GetLinearVelocity().x, row.expected, row.tolerance);
      break;
    case Measure::VelocityY:
      EXPECT_NEAR(body->GetLinearVelocity().y, row.expected, row.tolerance);
      break;
  }
  for (const auto& [id, times] : row.sounds) {
    const auto played =
        std::count_if(sounds.events.begin(), sounds.events.end(),
                      [id = id](const WWisePlayEvent& e) { return e.eventId == id; });
    EXPECT_EQ(played, times) << std::hex << "sound 0x" << id;
  }
  // A refused dash shows no cooldown: with presses at frames 10, 40 and 100 the second comes 0.5 s
  // after the first, inside the 1 s cooldown, and the third 1.5 s after it, so two are shown.
  EXPECT_EQ(static_cast<int>(gui.items.size()), row.dashCooldownsShown);
  for (const GuiItemTriggered& item : gui.items) {
    EXPECT_EQ(item.itemId, "ActorDash");
    EXPECT_EQ(item.cooldown, 1.0f);
  }
  // Every fixture collides with what it did at the start; after a dash, with
  // enemies, their sensors and their bullets as well.
  std::vector<std::uint16_t> masks = spawnMasks;
  // Describes a body whose dash is over; the rows with a dash run for 30 frames or more from the
  // last one.
  if (row.dashCooldownsShown > 0) {
    for (std::uint16_t& mask : masks) mask |= kDashBits;
  }
  EXPECT_EQ(Masks(body), masks);
}

// Far enough that the robot does not pass the cursor, which would turn it round: the longest way
// measured, 9.33 m in the dash row, is about 597 px.
constexpr float kRight = 5000.0f;  // cursor far right of the robot
constexpr float kLeft = -5000.0f;
using GA = GameAction;

// Facing and direction together set the speed: 6 m/s forwards, 3 backwards. A full jump rises 3 m
// and the second adds 1.5; the third press in that row brings no further jump sound. The two wall
// jump rows differ in when JUMP comes: 4 frames after the key towards the wall is let go it is a
// wall jump, 22 frames after it a plain one. The dash row measures from frame 10 to the end, so
// its 9.33 m cover two dashes of about 4.67 m. With controls off, the zero counts show that
// neither jump nor dash got through.
INSTANTIATE_TEST_SUITE_P(
    Rows, MovementScenarios,
    ::testing::Values(
        Scenario{"run_right_facing_right",
                 Level::Floor,
                 {0, 0},
                 {AimAt(0, kRight), Press(10, GA::MOVE_RIGHT_START)},
                 70,
                 "move_right",
                 "default",
                 "look_right",
                 Measure::VelocityX,
                 0,
                 6.0f,
                 0.01f,
                 {{sound::kLand, 1}},
                 0},
        Scenario{"run_left_backwards_is_slower",
                 Level::Floor,
                 {0, 0},
                 {AimAt(0, kRight), Press(10, GA::MOVE_LEFT_START)},
                 70,
                 "move_left",
                 "default",
                 "look_right",
                 Measure::VelocityX,
                 0,
                 -3.0f,
                 0.01f,
                 {},
                 0},
        Scenario{"run_left_facing_left",
                 Level::Floor,
                 {0, 0},
                 {AimAt(0, kLeft), Press(10, GA::MOVE_LEFT_START)},
                 70,
                 "move_left",
                 "default",
                 "look_left",
                 Measure::VelocityX,
                 0,
                 -6.0f,
                 0.01f,
                 {},
                 0},
        Scenario{"run_then_release_stops",
                 Level::Floor,
                 {0, 0},
                 {AimAt(0, kRight), Press(5, GA::MOVE_RIGHT_START), Press(60, GA::MOVE_RIGHT_STOP)},
                 100,
                 "idle",
                 "default",
                 "look_right",
                 Measure::VelocityX,
                 0,
                 0.0f,
                 0.0f,
                 {},
                 0},
        Scenario{"long_jump_press_reaches_jump_height",
                 Level::Floor,
                 {0, 0},
                 {Press(10, GA::JUMP)},
                 40,
                 "float_in_air",
                 "jump_1",
                 "look_right",
                 Measure::PeakRise,
                 10,
                 3.0f,
                 0.15f,
                 {{sound::kJump, 1}},
                 0},
        Scenario{"short_jump_press_is_cut",
                 Level::Floor,
                 {0, 0},
                 {Press(10, GA::JUMP), Press(15, GA::JUMP_STOP)},
                 40,
                 "idle",
                 "default",
                 "look_right",
                 Measure::PeakRise,
                 10,
                 1.36f,
                 0.15f,
                 {},
                 0},
        // A key pressed and released within one frame: the release cuts the
        // jump at once, to 0.3 of its launch speed and 0.09 of its height.
        Scenario{"jump_tapped_within_one_frame_is_cut_at_once",
                 Level::Floor,
                 {0, 0},
                 {Press(10, GA::JUMP), Press(10, GA::JUMP_STOP)},
                 40,
                 "idle",
                 "default",
                 "look_right",
                 Measure::PeakRise,
                 10,
                 0.27f,
                 0.05f,
                 {{sound::kJump, 1}},
                 0},
        Scenario{"jump_lands_again",
                 Level::Floor,
                 {0, 0},
                 {Press(10, GA::JUMP), Press(12, GA::JUMP_STOP)},
                 120,
                 "idle",
                 "default",
                 "look_right",
                 Measure::None,
                 0,
                 0,
                 0,
                 {{sound::kJump, 1}, {sound::kLand, 2}},
                 0},
        Scenario{"double_jump_adds_half_height_once",
                 Level::Floor,
                 {0, 0},
                 {Press(10, GA::JUMP), Press(32, GA::JUMP), Press(50, GA::JUMP)},
                 60,
                 "float_in_air",
                 "jump_2",
                 "look_right",
                 Measure::PeakRise,
                 32,
                 1.5f,
                 0.15f,
                 {{sound::kJump, 1}, {sound::kDoubleJump, 1}},
                 0},
        Scenario{"wall_slide_brakes_the_fall",
                 Level::RightWall,
                 {40, 1600},
                 {AimAt(0, kRight), Press(0, GA::MOVE_RIGHT_START)},
                 90,
                 "slide_right",
                 "default",
                 "disable",
                 Measure::VelocityY,
                 0,
                 -43.0f / 15.0f,
                 0.3f,
                 {{sound::kSlideStart, 1}},
                 0},
        Scenario{"wall_jump_within_the_delay",
                 Level::RightWall,
                 {40, 1600},
                 {AimAt(0, kRight), Press(0, GA::MOVE_RIGHT_START), Press(58, GA::MOVE_RIGHT_STOP),
                  Press(60, GA::MOVE_LEFT_START), Press(62, GA::JUMP)},
                 70,
                 "move_left_in_air",
                 "jump_1",
                 "look_right",
                 Measure::DistanceX,
                 62,
                 -0.7f,
                 0.1f,
                 {{sound::kWallJump, 1}, {sound::kJump, 1}},
                 0},
        Scenario{"jump_after_the_delay_is_no_wall_jump",
                 Level::RightWall,
                 {40, 1600},
                 {AimAt(0, kRight), Press(0, GA::MOVE_RIGHT_START), Press(58, GA::MOVE_RIGHT_STOP),
                  Press(60, GA::MOVE_LEFT_START), Press(80, GA::JUMP)},
                 88,
                 "move_left_in_air",
                 "jump_1",
                 "look_right",
                 Measure::None,
                 0,
                 0,
                 0,
                 {{sound::kWallJump, 0}, {sound::kJump, 1}},
                 0},
        Scenario{"dash_towards_aim_then_cooldown",
                 Level::Floor,
                 {0, 0},
                 {AimAt(0, kRight), Press(10, GA::DASH), Press(40, GA::DASH), Press(100, GA::DASH)},
                 130,
                 "idle",
                 "default",
                 "look_right",
                 Measure::DistanceX,
                 10,
                 9.33f,
                 0.1f,
                 {{sound::kDash, 2}},
                 2},
        // The bottom sensor meets the enemy once the dash is over: a landing.
        Scenario{"dash_onto_an_enemy_lands_on_it",
                 Level::EnemyOnFloor,
                 {0, 0},
                 {AimAt(0, kRight), Press(10, GA::JUMP), Press(30, GA::DASH)},
                 100,
                 "idle",
                 "default",
                 "look_right",
                 Measure::None,
                 0,
                 0,
                 0,
                 {{sound::kLand, 2}, {sound::kDash, 1}},
                 1},
        Scenario{"controls_disabled_keep_the_robot_still",
                 Level::Floor,
                 {0, 0},
                 {AimAt(0, kRight), NoControls(5), Press(10, GA::MOVE_RIGHT_START),
                  Press(12, GA::JUMP), Press(14, GA::DASH)},
                 60,
                 "idle",
                 "default",
                 "look_right",
                 Measure::DistanceX,
                 5,
                 0.0f,
                 0.001f,
                 {{sound::kJump, 0}, {sound::kDash, 0}},
                 0}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

}  // namespace
}  // namespace vantorq
