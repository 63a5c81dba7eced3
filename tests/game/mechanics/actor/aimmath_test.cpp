/*
 * Checks the aiming arithmetic with plain numbers, without a game object or a window. Mouse aim
 * turns shoulder and cursor positions into a shoulder rotation, and game pad aim does the same
 * from a stick direction. StickState builds that direction from single axis events, and
 * GamePadCursorPoint turns a position and a direction into whole pixels. Input that yields no
 * usable result is expected back as an empty optional, so callers have to test for a value before
 * using it.
 */
#include "game/mechanics/actor/aimmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vantorq::aim {
namespace {

// NaN compares unequal even to itself, so the rows using it expect an empty optional rather than a
// NaN result.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Takes y before x, like atan2. Degrees(16, 100) is about 9.09.
float Degrees(float y, float x) { return std::atan2(y, x) * kRadiansToDegrees; }

// The expected angle is that of the line from the offset start to the cursor, minus the parent's
// rotation, and negated when mirrored. Facing left with the cursor at (-100, 0), the line is
// (-100, 16), about 170.91 degrees, so the row expects -170.91. With the parent turned by 10 it is
// -(170.91 - 10) = -160.91.
struct MouseRow {
  std::string name;
  glm::vec2 shoulder;
  glm::vec2 cursor;
  bool mirrored;
  float parent;
  std::optional<float> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MouseRow. Without it a failure would show the row as raw bytes.
void PrintTo(const MouseRow& row, std::ostream* os) { *os << row.name; }

class MouseRows : public ::testing::TestWithParam<MouseRow> {};

TEST_P(MouseRows, ShoulderRotation) {
  const MouseRow& row = GetParam();
  const std::optional<float> rotation =
      MouseAimRotation(row.shoulder, row.cursor, kSideOffset, row.mirrored, row.parent);
  // An assertion that ends the test, because the comparison below dereferences the rotation
  // whenever the row expects a value.
  ASSERT_EQ(rotation.has_value(), row.expected.has_value());
  if (row.expected) {
    EXPECT_NEAR(*rotation, *row.expected, 1e-4f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MouseRows,
    ::testing::Values(
        // 100 px right, facing right: the line starts 16 px below the shoulder.
        MouseRow{"right_facing_right", {0, 0}, {100, 0}, false, 0, Degrees(16, 100)},
        MouseRow{"right_facing_right_parent_turned",
                 {10, 20},
                 {110, 20},
                 false,
                 30,
                 Degrees(16, 100) - 30},
        // 100 px left, facing left: the offset is negated, the angle mirrored.
        MouseRow{"left_facing_left", {0, 0}, {-100, 0}, true, 0, -Degrees(16, -100)},
        MouseRow{"left_facing_left_parent_turned",
                 {5, 5},
                 {-95, 5},
                 true,
                 10,
                 -(Degrees(16, -100) - 10)},
        MouseRow{"straight_up_facing_right", {0, 0}, {0, 100}, false, 0, Degrees(100, -16)},
        MouseRow{"straight_down_facing_left", {0, 0}, {0, -100}, true, 0, -Degrees(-100, -16)},
        // No direction exists: the previous rotation is kept.
        MouseRow{"cursor_on_the_shoulder", {0, 0}, {0, 0}, false, 0, std::nullopt},
        MouseRow{"cursor_on_an_off_pixel_shoulder",
                 {12.5f, 40.25f},
                 {12.5f, 40.25f},
                 true,
                 15,
                 std::nullopt},
        MouseRow{"shoulder_not_a_number", {kNaN, 0}, {10, 10}, false, 0, std::nullopt},
        MouseRow{"parent_not_a_number", {0, 0}, {100, 0}, false, kNaN, std::nullopt}),
    [](const ::testing::TestParamInfo<MouseRow>& info) { return info.param.name; });

// The cursor is 0.01 px from the shoulder, far less than the side offset, yet it still counts as a
// direction; the rows above refuse exact coincidence.
TEST(MouseAim, ANearbyCursorStillGivesAFiniteAngle) {
  const auto rotation = MouseAimRotation({3, 4}, {3.01f, 4}, kSideOffset, false, 0);
  ASSERT_TRUE(rotation.has_value());
  EXPECT_TRUE(std::isfinite(*rotation));
}

TEST(GamePadAim, RotationFollowsTheStickAndTheMirror) {
  // atan2(0.8, 0.6) is 53.13 degrees. A parent turned by 20 leaves 33.13, and the mirror negates
  // the result after that subtraction, giving -33.13 and not -73.13.
  EXPECT_NEAR(*GamePadAimRotation({0.6f, 0.8f}, false, 0), 53.130102f, 1e-4f);
  EXPECT_NEAR(*GamePadAimRotation({0.6f, 0.8f}, false, 20), 33.130102f, 1e-4f);
  EXPECT_NEAR(*GamePadAimRotation({0.6f, 0.8f}, true, 20), -33.130102f, 1e-4f);
  EXPECT_NEAR(*GamePadAimRotation({-1, 0}, true, 0), -180.0f, 1e-4f);
  EXPECT_FALSE(GamePadAimRotation({1, 0}, false, kNaN).has_value());
}

struct AxisEvent {
  int axis;
  float value;
};

// Events are applied in order to one fresh StickState. The direction starts at (1, 0) and is kept
// while y is 0, so x alone changes just the raw stick. With -3 and 4 the length is 5, giving
// (-0.6, 0.8).
struct StickRow {
  std::string name;
  std::vector<AxisEvent> events;
  glm::vec2 direction;
  glm::vec2 raw;
};

void PrintTo(const StickRow& row, std::ostream* os) { *os << row.name; }

class StickRows : public ::testing::TestWithParam<StickRow> {};

TEST_P(StickRows, DirectionAndRawStick) {
  StickState stick;
  for (const AxisEvent& e : GetParam().events) stick.OnAxis(e.axis, e.value);
  EXPECT_FLOAT_EQ(stick.direction.x, GetParam().direction.x);
  EXPECT_FLOAT_EQ(stick.direction.y, GetParam().direction.y);
  // Raw values are stored as they arrive, so they compare exactly, while the direction went
  // through a division and gets a tolerance.
  EXPECT_EQ(stick.raw, GetParam().raw);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StickRows,
    ::testing::Values(
        StickRow{"untouched", {}, {1, 0}, {0, 0}},
        StickRow{"x_only_keeps_direction", {{2, 0.5f}}, {1, 0}, {0.5f, 0}},
        StickRow{"both_axes_set_it", {{2, 0.6f}, {3, 0.8f}}, {0.6f, 0.8f}, {0.6f, 0.8f}},
        StickRow{"normalised", {{2, -3}, {3, 4}}, {-0.6f, 0.8f}, {-3, 4}},
        StickRow{"released_stick_keeps_the_last",
                 {{2, 0.6f}, {3, 0.8f}, {3, 0}, {2, 0}},
                 {0.6f, 0.8f},
                 {0, 0}},
        StickRow{"left_stick_stores_nothing", {{0, 0.7f}, {1, -0.7f}}, {1, 0}, {0, 0}},
        // Its length underflows to 0: no direction, not an infinite one.
        StickRow{"vanishing_stick_gives_no_direction",
                 {{2, 1e-30f}, {3, 1e-30f}},
                 {1, 0},
                 {1e-30f, 1e-30f}}),
    [](const ::testing::TestParamInfo<StickRow>& info) { return info.param.name; });

// The numbers fit a reach of 250 px: 100.7 + 0.6 * 250 = 250.7 becomes 250. Truncation goes
// towards zero, so -10.5 - 250 = -260.5 becomes -260, where rounding down would give -261. 3e9
// does not fit a 32-bit int, and converting it would be undefined, so no point is returned.
TEST(GamePadCursor, PointIsTruncatedAndRefusedWhenItCannotBeOne) {
  EXPECT_EQ(GamePadCursorPoint({100.7f, 50.2f}, {0.6f, 0.8f}), glm::ivec2(250, 250));
  EXPECT_EQ(GamePadCursorPoint({-10.5f, 3.9f}, {-1, 0}), glm::ivec2(-260, 3));
  EXPECT_FALSE(GamePadCursorPoint({kNaN, 0}, {1, 0}).has_value());
  EXPECT_FALSE(GamePadCursorPoint({3e9f, 0}, {1, 0}).has_value());
}

}  // namespace
}  // namespace vantorq::aim
