#include "game/mechanics/fightsystem/interpolatecurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantorq {
namespace {

struct CurveCase {
  float value;
  std::vector<glm::vec2> points;
  float expected;
};

TEST(InterpolateCurve, LooksUpThePairThatEnclosesTheClampedValue) {
  const std::vector<glm::vec2> curve{{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 3.0f}};
  const CurveCase cases[] = {
      {0.25f, curve, 0.5f},
      {0.5f, curve, 1.0f},  // the first enclosing pair wins
      {0.75f, curve, 2.0f},
      {-2.0f, curve, 0.0f},                                 // clamped to 0
      {7.0f, curve, 3.0f},                                  // clamped to 1
      {std::nanf(""), {{0.0f, 5.0f}, {1.0f, 9.0f}}, 5.0f},  // NaN counts as 0
      {-std::numeric_limits<float>::infinity(), curve, 0.0f},
      {std::numeric_limits<float>::infinity(), curve, 3.0f},
      {0.5f, {{0.6f, 1.0f}, {1.0f, 2.0f}}, 0.0f},  // nothing encloses it
      {0.5f, {{0.0f, 4.0f}}, 0.0f},                // fewer than two points
      {0.5f, {}, 0.0f},
      {0.5f, {{0.5f, 2.0f}, {0.5f, 9.0f}}, 2.0f},  // a vertical step gives its left value
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(InterpolateCurve(c.value, c.points), c.expected) << "value " << c.value;
  }
  // (1 - t) x left + t x right in single precision: 1.04399991, where
  // left + t x (right - left) gives 1.04400003.
  EXPECT_EQ(InterpolateCurve(0.044f, {{0.0f, 1.0f}, {1.0f, 2.0f}}), 1.04399991f);
}

}  // namespace
}  // namespace vantorq
