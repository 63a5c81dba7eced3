/*
 * Checks the helpers that set a Box2D body's velocity for walking, braking and jumping. Each row
 * makes a body in a real world, calls one helper through a stored function and compares the
 * velocity right afterwards. The world is not stepped, so gravity enters through the helper's own
 * calculation alone. Rows with bad data expect an unchanged velocity and a warning; a last test
 * covers sleeping and static bodies.
 */
#include "game/mechanics/actor/velocityhelpers.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "logcapture.h"

namespace vantorq::physics {
namespace {

// A real world with gravity (0, -10) and one 1 m box of the row's type.
class VelocityTest : public ::testing::Test {
 protected:
  // SetAsBox takes half extents, so 0.5 gives a 1 m box, and density 2 makes a dynamic one weigh 2
  // kg. A helper that mixed up impulse and velocity would be off by that factor. The world owns
  // the body, so the pointer is valid as long as the fixture and is not deleted by the tests.
  b2Body* MakeBody(b2BodyType type, b2Vec2 velocity, float gravityScale = 1.0f) {
    b2BodyDef def;
    def.type = type;
    def.linearVelocity = velocity;
    def.gravityScale = gravityScale;
    b2Body* body = world.CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    body->CreateFixture(&box, 2.0f);
    return body;
  }

  b2World world{b2Vec2(0.0f, -10.0f)};
};

// Before and after are whole velocities, so a row also shows that the component a helper should
// not touch is kept. The gravity scale multiplies the world's -10.
struct HelperRow {
  std::string name;
  b2BodyType type;
  float gravityScale;
  b2Vec2 before;
  std::function<void(b2Body*)> call;
  b2Vec2 after;
  std::string warning;  // empty: none expected
};

void PrintTo(const HelperRow& row, std::ostream* os) { *os << row.name; }

class HelperRows : public VelocityTest, public ::testing::WithParamInterface<HelperRow> {};

TEST_P(HelperRows, NewVelocity) {
  const HelperRow& row = GetParam();
  b2Body* body = MakeBody(row.type, row.before, row.gravityScale);
  // Starts after the body is made, so it captures messages from the helper call and not from the
  // setup.
  test::LogCapture log;
  row.call(body);
  const b2Vec2 v = body->GetLinearVelocity();
  EXPECT_FLOAT_EQ(v.x, row.after.x);
  EXPECT_FLOAT_EQ(v.y, row.after.y);
  // The helpers must not make the body spin, which an impulse applied away from its centre would
  // do.
  EXPECT_EQ(body->GetAngularVelocity(), 0.0f);
  if (row.warning.empty()) {
    EXPECT_TRUE(log.AtLevel(30000).empty());
  } else {
    // A part of the message is enough, so several rows name just the bracketed value.
    EXPECT_TRUE(log.Contains(row.warning));
  }
}

// maxSpeed 5 throughout; accelerationTime 0.5 and dt 0.05 give a step of 0.5,
// accelerationTime 0.25 a step of 1.
auto Accel(int direction, float time = 0.5f) {
  // Captures by value, because the lambda is stored in a row and runs long after this function's
  // parameters are gone.
  return [=](b2Body* b) { AccelerateHorizontally(b, direction, time, 5.0f, 0.05f); };
}
auto Decel(float time, float maxSpeed = 5.0f) {
  // The maximum speed is a parameter here so that a row can make the step negative: -5 * 0.05 /
  // 0.5 = -0.5, which counts as 0 and leaves the speed at 3.
  return [=](b2Body* b) { DecelerateHorizontally(b, time, maxSpeed, 0.05f); };
}
// The launch speed is sqrt(2 * gravity * height): height 2 gives sqrt(40), and at half gravity
// sqrt(20). It replaces the old vertical velocity, so a jump while falling at -8 starts just as
// fast.
auto Jump(float height) {
  return [=](b2Body* b) { JumpToHeight(b, height); };
}
constexpr b2BodyType kD = b2_dynamicBody;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Within the limit a step is added and clamped: 4.8 + 0.5 = 5.3 becomes 5. Beyond it the speed
// falls by one step towards the limit whichever way is pushed, so -10 becomes -9.5 and 5.1 with a
// step of 1 becomes 4.1. Braking stops at 0, as 0.2 - 0.5 would reverse the motion. A NaN time
// must be refused as well, which a check for values at or below 0 would miss. Upward gravity would
// put a negative number under the jump's root.
INSTANTIATE_TEST_SUITE_P(
    Rows, HelperRows,
    ::testing::Values(
        HelperRow{"accel_right_keeps_vertical", kD, 1, {0, 2}, Accel(1), {0.5f, 2}, ""},
        HelperRow{"accel_left", kD, 1, {1, -3}, Accel(-1), {0.5f, -3}, ""},
        HelperRow{"accel_direction_0_stops_dead", kD, 1, {3, 1}, Accel(0), {0, 1}, ""},
        HelperRow{"accel_other_direction_stops_dead", kD, 1, {-3, 1}, Accel(2), {0, 1}, ""},
        HelperRow{"accel_at_max_stays", kD, 1, {5, 0}, Accel(1), {5, 0}, ""},
        HelperRow{"accel_clamped_to_max", kD, 1, {4.8f, 0}, Accel(1), {5, 0}, ""},
        HelperRow{"accel_clamped_to_min", kD, 1, {-4.8f, 0}, Accel(-1), {-5, 0}, ""},
        HelperRow{"beyond_max_comes_back_one_step",
                  kD,
                  1,
                  {5.1f, 0},
                  Accel(1, 0.25f),
                  {5.1f - 1.0f, 0},
                  ""},
        HelperRow{"flung_left_pushing_right", kD, 1, {-10, 0}, Accel(1), {-9.5f, 0}, ""},
        HelperRow{"flung_left_pushing_left_also_slows", kD, 1, {-10, 0}, Accel(-1), {-9.5f, 0}, ""},
        HelperRow{"beyond_max_without_direction_stops", kD, 1, {9, 4}, Accel(0), {0, 4}, ""},
        HelperRow{"decel_one_step", kD, 1, {3, 1}, Decel(0.5f), {2.5f, 1}, ""},
        HelperRow{"decel_left_one_step", kD, 1, {-3, 1}, Decel(0.5f), {-2.5f, 1}, ""},
        HelperRow{"decel_overshoot_ends_at_zero", kD, 1, {0.2f, 1}, Decel(0.5f), {0, 1}, ""},
        HelperRow{"decel_overshoot_left_ends_at_zero", kD, 1, {-0.2f, 1}, Decel(0.5f), {0, 1}, ""},
        HelperRow{
            "decel_negative_step_counts_as_zero", kD, 1, {3, 1}, Decel(0.5f, -5.0f), {3, 1}, ""},
        HelperRow{"jump_from_rest", kD, 1, {1, 0}, Jump(2), {1, std::sqrt(40.0f)}, ""},
        HelperRow{
            "jump_while_falling_rises_as_far", kD, 1, {1, -8}, Jump(2), {1, std::sqrt(40.0f)}, ""},
        HelperRow{"jump_with_half_gravity", kD, 0.5f, {0, 3}, Jump(2), {0, std::sqrt(20.0f)}, ""},
        HelperRow{"jump_without_gravity_only_stops", kD, 0, {2, -3}, Jump(2), {2, 0}, ""},
        HelperRow{"jump_kinematic_only_stops_vertical",
                  b2_kinematicBody,
                  1,
                  {1, -8},
                  Jump(2),
                  {1, 0},
                  ""},
        HelperRow{"jump_static_does_nothing", b2_staticBody, 1, {0, 0}, Jump(2), {0, 0}, ""},
        // Bad data: the body keeps its velocity instead of turning NaN.
        HelperRow{
            "accel_zero_time",
            kD,
            1,
            {1, 2},
            Accel(1, 0.0f),
            {1, 2},
            "acceleration time must be above 0, velocity left unchanged [accelerationTime: 0]"},
        HelperRow{"accel_negative_time",
                  kD,
                  1,
                  {1, 2},
                  Accel(-1, -1.0f),
                  {1, 2},
                  "[accelerationTime: -1]"},
        HelperRow{
            "accel_nan_time", kD, 1, {1, 2}, Accel(1, kNaN), {1, 2}, "[accelerationTime: nan]"},
        HelperRow{
            "decel_zero_time",
            kD,
            1,
            {3, 1},
            Decel(0.0f),
            {3, 1},
            "deceleration time must be above 0, velocity left unchanged [decelerationTime: 0]"},
        HelperRow{
            "decel_negative_time", kD, 1, {3, 1}, Decel(-0.5f), {3, 1}, "[decelerationTime: -0.5]"},
        HelperRow{"jump_zero_height",
                  kD,
                  1,
                  {1, -8},
                  Jump(0.0f),
                  {1, -8},
                  "jump height must be above 0, velocity left unchanged [height: 0]"},
        HelperRow{"jump_negative_height", kD, 1, {1, -8}, Jump(-2.0f), {1, -8}, "[height: -2]"},
        HelperRow{"jump_gravity_upwards",
                  kD,
                  -1,
                  {1, -8},
                  Jump(2.0f),
                  {1, -8},
                  "a jump needs gravity that pulls downwards, velocity left unchanged [gravity: "
                  "-10, gravityScale: -1]"}),
    [](const ::testing::TestParamInfo<HelperRow>& info) { return info.param.name; });

TEST_F(VelocityTest, ANonZeroVelocityWakesTheBodyAndStaticBodiesStayPut) {
  b2Body* sleeper = MakeBody(b2_dynamicBody, {0, 0});
  // Putting a Box2D body to sleep also zeroes its velocity, so both helpers start from rest.
  // Setting a velocity other than zero is what wakes it; a body left asleep would not move in the
  // next step.
  sleeper->SetAwake(false);
  AccelerateHorizontally(sleeper, 1, 0.5f, 5.0f, 0.05f);
  EXPECT_TRUE(sleeper->IsAwake());
  sleeper->SetAwake(false);
  JumpToHeight(sleeper, 1.0f);
  EXPECT_TRUE(sleeper->IsAwake());

  // Box2D ignores a new velocity on a static body, so the helpers can be called on one without a
  // check by the caller.
  b2Body* wall = MakeBody(b2_staticBody, {0, 0});
  AccelerateHorizontally(wall, 1, 0.5f, 5.0f, 0.05f);
  DecelerateHorizontally(wall, 0.5f, 5.0f, 0.05f);
  EXPECT_EQ(wall->GetLinearVelocity(), b2Vec2(0, 0));
}

}  // namespace
}  // namespace vantorq::physics
