/*
 * Tests the wall sensor at two levels: contact events posted by hand to check the counting, and a
 * simulated box that lands, slides and is lifted away. In the counting cases and in the simulated
 * run, recorders on the box's own queue collect the touch and leave events, while HasContact is
 * asked for the state. The recorders have to be connected before the first contact, since they
 * only hear what reaches the queue afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/platform/runtimeerror.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/components/physics/wallsensoreventcomponent.h"
#include "recorder.h"
#include "testcore.h"

namespace vantorq {
namespace {

using test::EventRecorder;
using test::TestCore;
namespace fixtures = test::fixtures;

// The counting cases add no walls and run no frames after this, so the contacts they post by hand
// are the only ones counted.
GameObject* SpawnSensing(TestCore& core, glm::vec2 position) {
  return core.Spawn("box",
                    {{"@PhysicsBodyComponent", fixtures::ActorBody()},
                     {"@PhysicsContactHandler", {}},
                     {"@WallSensorEventComponent", {}}},
                    position);
}

// Contact events fed straight into the object's queue: the counting rules alone.
struct Step {
  // True posts a begin event and false an end event, both with the same pair of fixture ids.
  bool begin;
  FixtureID own;
  FixtureID other;
};
struct SensorCase {
  const char* name;
  std::vector<Step> steps;
  // Touches and leaves are totals over the whole sequence, while hasContact is the answer for the
  // one side after the last step.
  int touches;
  int leaves;
  BoxBodySensorSides side;
  bool hasContact;
};

class WallSensorCounting : public ::testing::TestWithParam<SensorCase> {};

TEST_P(WallSensorCounting, TouchAndLeaveOnFirstAndLastContact) {
  TestCore core;
  GameObject* box = SpawnSensing(core, {0, 1000});
  EventRecorder<SensorTouchWall> touches(box);
  EventRecorder<SensorLeaveWall> leaves(box);
  for (const Step& step : GetParam().steps) {
    if (step.begin) {
      BeginContactDetailEvent event;
      event.own.fixtureId = step.own;
      event.other.fixtureId = step.other;
      box->PostEvent(event);
    } else {
      EndContactDetailEvent event;
      event.own.fixtureId = step.own;
      event.other.fixtureId = step.other;
      box->PostEvent(event);
    }
  }
  EXPECT_EQ(static_cast<int>(touches.events.size()), GetParam().touches);
  EXPECT_EQ(static_cast<int>(leaves.events.size()), GetParam().leaves);
  EXPECT_EQ(box->GetComponent<WallSensorEventComponent>()->HasContact(GetParam().side),
            GetParam().hasContact);
}

constexpr auto B = FixtureID::SENSOR_BOTTOM;
constexpr auto L = FixtureID::SENSOR_LEFT;
constexpr auto W = FixtureID::WALL;
constexpr auto N = FixtureID::NPC;
// A touch is expected when a side gains its first contact and a leave when it loses its last: in
// leaveBoth the first of two begins gives the touch and the second of two ends the leave. An NPC
// counts for these events but not for HasContact, so enemyThenWall has one touch, no leave and
// still a wall. An end with no begin before it still sends a leave, and a contact of the ACTOR
// fixture sends nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, WallSensorCounting,
    ::testing::Values(
        SensorCase{"twoTilesOneTouch",
                   {{true, B, W}, {true, B, W}},
                   1,
                   0,
                   BoxBodySensorSides::Bottom,
                   true},
        SensorCase{"leaveOneTileNothing",
                   {{true, B, W}, {true, B, W}, {false, B, W}},
                   1,
                   0,
                   BoxBodySensorSides::Bottom,
                   true},
        SensorCase{"leaveBoth",
                   {{true, B, W}, {true, B, W}, {false, B, W}, {false, B, W}},
                   1,
                   1,
                   BoxBodySensorSides::Bottom,
                   false},
        SensorCase{"enemyIsNoWall", {{true, L, N}}, 1, 0, BoxBodySensorSides::Left, false},
        SensorCase{"enemyThenWall",
                   {{true, L, N}, {true, L, W}, {false, L, N}},
                   1,
                   0,
                   BoxBodySensorSides::Left,
                   true},
        SensorCase{"endOnEmptyLeavesAgain", {{false, L, W}}, 0, 1, BoxBodySensorSides::Left, false},
        SensorCase{"mainFixtureNoEvents",
                   {{true, FixtureID::ACTOR, W}},
                   0,
                   0,
                   BoxBodySensorSides::Bottom,
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WallSensor, InvalidSidesWarnAndAnswerFalse) {
  TestCore core;
  GameObject* box = SpawnSensing(core, {0, 1000});
  test::LogCapture log;
  auto* sensor = box->GetComponent<WallSensorEventComponent>();
  // Neither 0 nor 5 is a valid side; each query must answer false and log its own warning, hence
  // the count of two.
  EXPECT_FALSE(sensor->HasContact(static_cast<BoxBodySensorSides>(0)));
  EXPECT_FALSE(sensor->HasContact(static_cast<BoxBodySensorSides>(5)));
  EXPECT_EQ(log.Count("invalid box body side"), 2u);
}

// A box falls onto a floor, slides into a wall, then is lifted off both.
TEST(WallSensor, SidesOfABoxLandingTouchingAWallAndLeaving) {
  TestCore core;
  // The floor's top is at y = 0 and the wall's left face at x = 100, so a box dropped at x = 0
  // meets the floor first and the wall only once it slides right.
  core.AddWall({{-500, -20}, {500, 0}});
  core.AddWall({{100, 0}, {140, 300}});
  GameObject* box = SpawnSensing(core, {0, 200});
  auto* sensor = box->GetComponent<WallSensorEventComponent>();
  EventRecorder<SensorTouchWall> touches(box);
  EventRecorder<SensorLeaveWall> leaves(box);
  core.Frames(90);
  EXPECT_TRUE(sensor->HasContact(BoxBodySensorSides::Bottom));
  EXPECT_FALSE(sensor->HasContact(BoxBodySensorSides::Right));
  // The number of touches is left open; only the first is pinned to the floor.
  ASSERT_GE(touches.events.size(), 1u);
  EXPECT_EQ(touches.events.front().side, BoxBodySensorSides::Bottom);
  EXPECT_EQ(touches.events.front().other, FixtureID::WALL);

  SetLinearVelocityEvent slide;
  slide.velocity = {3, 0};
  // The speed is posted again before each frame. The limit of 60 frames makes a box that never
  // arrives fail the check below instead of looping for ever.
  for (int i = 0; i < 60 && !sensor->HasContact(BoxBodySensorSides::Right); ++i) {
    box->PostEvent(slide);
    core.Frame();
  }
  EXPECT_TRUE(sensor->HasContact(BoxBodySensorSides::Right));
  EXPECT_TRUE(sensor->HasContact(BoxBodySensorSides::Bottom));

  SetObjecPositionEvent lift;
  // 400 above the floor and 300 left of the wall, so a single frame has to end both contacts.
  lift.position = {-200, 400};
  box->PostEvent(lift);
  core.Frame();
  EXPECT_FALSE(sensor->HasContact(BoxBodySensorSides::Bottom));
  EXPECT_FALSE(sensor->HasContact(BoxBodySensorSides::Right));
  // The order in which the two sides are left does not matter, so the events are searched for
  // each.
  bool leftBottom = false, leftRight = false;
  for (const auto& event : leaves.events) {
    leftBottom |= event.side == BoxBodySensorSides::Bottom;
    leftRight |= event.side == BoxBodySensorSides::Right;
  }
  EXPECT_TRUE(leftBottom && leftRight);
}

}  // namespace
}  // namespace vantorq
