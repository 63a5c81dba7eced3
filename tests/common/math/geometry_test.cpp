/*
 * Checks boxes, winding order, convexity and angle differences against results worked out by hand.
 * Most tests walk a table of inputs and expected results, so a new case is one more row. Box makes
 * the inputs and ExpectBoxNear compares boxes that went through a matrix, where exact equality
 * would be too strict. Degenerate input (empty boxes, single points, flat polygons, half turns)
 * has a fixed answer here that callers may come to rely on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/vec2.hpp>

#include "common/log/log.h"
#include "common/math/geometry.h"
#include "graphics/scenegraph/transform.h"
#include "logcapture.h"

namespace vantorq {
namespace {

constexpr float kPi = 3.14159265f;

// The first pair becomes min and the second max. Nothing sorts them, so the lower left corner has
// to come first.
AABB Box(float x0, float y0, float x1, float y1) { return AABB{{x0, y0}, {x1, y1}}; }

// The tolerance is for rotations: the cosine of a float kPi / 2 is not exactly zero, so corners
// land a tiny step off whole numbers.
void ExpectBoxNear(const AABB& actual, const AABB& expected) {
  EXPECT_NEAR(actual.min.x, expected.min.x, 1e-5f);
  EXPECT_NEAR(actual.min.y, expected.min.y, 1e-5f);
  EXPECT_NEAR(actual.max.x, expected.max.x, 1e-5f);
  EXPECT_NEAR(actual.max.y, expected.max.y, 1e-5f);
}

TEST(GeometryTest, BoxRelations) {
  // The relation is read from a's side: kInside means that b lies in a. Swapping the two can
  // change the answer: (2,2)-(8,8) as b in (0,0)-(10,10) is kInside, the other way round it is
  // only kOverlap.
  struct Case {
    AABB a, b;
    int relation;
  };
  const AABB empty;
  const std::vector<Case> cases = {
      {Box(0, 0, 10, 10), Box(10, 10, 20, 20), AABB::kOverlap},  // corners touch
      {Box(0, 0, 10, 10), Box(10, 0, 20, 10), AABB::kOverlap},   // edges touch
      {Box(0, 0, 10, 10), Box(2, 2, 8, 8), AABB::kInside},
      {Box(0, 0, 10, 10), Box(0, 0, 10, 10), AABB::kInside},
      {Box(2, 2, 8, 8), Box(0, 0, 10, 10), AABB::kOverlap},  // this one lies inside the other
      {Box(0, 0, 10, 10), Box(5, 5, 15, 15), AABB::kOverlap},
      {Box(0, 0, 10, 10), Box(11, 0, 12, 1), AABB::kApart},
      {Box(0, 0, 10, 10), Box(0, -5, 10, -0.5f), AABB::kApart},
      {Box(0, 0, 10, 10), empty, AABB::kApart},
      {empty, Box(0, 0, 10, 10), AABB::kApart},
      {empty, empty, AABB::kApart},
      {Box(3, 3, 3, 3), Box(3, 3, 3, 3), AABB::kInside},  // a point is not empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.a.min.x << "," << c.a.min.y << "-" << c.a.max.x << "," << c.a.max.y << " vs "
                 << c.b.min.x << "," << c.b.min.y << "-" << c.b.max.x << "," << c.b.max.y);
    EXPECT_EQ(c.a.GetRelation(c.b), c.relation);
  }
}

TEST(GeometryTest, ExtendAndCalculate) {
  AABB box;
  EXPECT_TRUE(box.IsEmpty());
  // The first point put into an empty box becomes both corners. After that each axis grows on its
  // own: adding (1, 5) lowers min.x to 1 and raises max.y to 5, while min.y stays 4 and max.x
  // stays 3.
  box.Extend({3, 4});
  EXPECT_EQ(box.min, glm::vec2(3, 4));
  EXPECT_EQ(box.max, glm::vec2(3, 4));
  box.Extend({1, 5});
  EXPECT_EQ(box.min, glm::vec2(1, 4));
  EXPECT_EQ(box.max, glm::vec2(3, 5));

  EXPECT_TRUE(CalculateAABB({}).IsEmpty());
  // The corners need not be points of the input: min takes -1 from the first point and -3 from the
  // second.
  const AABB all = CalculateAABB({{-1, 2}, {4, -3}, {0, 0}});
  EXPECT_EQ(all.min, glm::vec2(-1, -3));
  EXPECT_EQ(all.max, glm::vec2(4, 2));
}

TEST(GeometryTest, TransformedBoxes) {
  // A quarter turn counter-clockwise sends (x, y) to (-y, x). The far corner (2, 1) goes to (-1,
  // 2), so the box around the turned corners is (-1, 0)-(0, 2), with min and max sorted anew.
  const glm::mat4 rotate90 = glm::rotate(glm::mat4(1.0f), kPi / 2, glm::vec3(0, 0, 1));
  ExpectBoxNear(TransformAABB(Box(0, 0, 2, 1), rotate90), Box(-1, 0, 0, 2));
  const glm::mat4 move = glm::translate(glm::mat4(1.0f), glm::vec3(5, -1, 0));
  ExpectBoxNear(TransformAABB(Box(0, 0, 2, 1), move), Box(5, -1, 7, 0));
  const AABB empty;
  // Compared exactly: an empty box has to come back with its own corner values, not shifted by (5,
  // -1), or it could stop counting as empty.
  const AABB stillEmpty = TransformAABB(empty, move);
  EXPECT_EQ(stillEmpty.min, empty.min);
  EXPECT_EQ(stillEmpty.max, empty.max);
}

// The child's turn and the parent's offset together send (x, y) to (100 - y, x), so (2, 1) lands
// on (99, 2). No update is asked for beforehand: the call has to bring the matrix up to date
// itself, which the IsDirty check confirms. The later SetPosition shows that a matrix already
// computed once is not reused when stale.
TEST(GeometryTest, BoxToWorldUsesTheUpToDateWorldMatrix) {
  rendering::Transform parent;
  parent.SetPosition({100, 0});
  rendering::Transform& child = *parent.CreateChild();
  child.SetAngle(kPi / 2);
  ExpectBoxNear(TransformAABBToWorld(Box(0, 0, 2, 1), child), Box(99, 0, 100, 2));
  EXPECT_FALSE(child.IsDirty());
  child.SetPosition({0, 10});
  ExpectBoxNear(TransformAABBToWorld(Box(0, 0, 2, 1), child), Box(99, 10, 100, 12));
}

TEST(GeometryTest, WindingOrder) {
  struct Case {
    std::vector<glm::vec2> polygon;
    WindingOrder expected;
  };
  // Only a polygon with positive signed area is CCW. A flat line or a single point has area zero
  // and falls to CW, so CW alone does not prove a usable polygon.
  const std::vector<Case> cases = {
      {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, WindingOrder::CCW},
      {{{0, 1}, {1, 1}, {1, 0}, {0, 0}}, WindingOrder::CW},
      {{{0, 0}, {1, 1}, {2, 2}}, WindingOrder::CW},  // zero area
      {{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, WindingOrder::CCW},
      {{{5, 5}}, WindingOrder::CW},
  };
  for (const Case& c : cases) EXPECT_EQ(GetWindingOrderOfPolygon(c.polygon), c.expected);

  const std::vector<glm::ivec2> integerSquare{{0, 0}, {64, 0}, {64, 64}, {0, 64}};
  EXPECT_EQ(GetWindingOrder(integerSquare.begin(), integerSquare.end()), WindingOrder::CCW);
  // Reverse iterators walk the same square backwards, which flips the sign of its area without a
  // second set of points.
  EXPECT_EQ(GetWindingOrder(integerSquare.rbegin(), integerSquare.rend()), WindingOrder::CW);
}

TEST(GeometryTest, WindingOrderOfAnEmptyRangeIsReportedAndClockwise) {
  test::LogCapture capture;
  const std::vector<glm::vec2> none;
  EXPECT_EQ(GetWindingOrderOfPolygon(none), WindingOrder::CW);
  // This has to be an ASSERT, since the next lines index the first record.
  ASSERT_EQ(capture.AtLevel(logging::kError).size(), 1u);
  EXPECT_NE(capture.Records()[0].message.find("'end > begin'"), std::string::npos);
  EXPECT_NE(capture.Records()[0].message.find("invalid range"), std::string::npos);
}

TEST(GeometryTest, Convexity) {
  struct Case {
    std::vector<glm::vec2> polygon;
    bool convex;
  };
  // Convex means that every corner turns the same way, whichever way that is. A straight corner,
  // as (0,0), (1,0), (2,0), turns by zero and already disqualifies the polygon. The bow tie turns
  // twice one way and twice the other.
  const std::vector<Case> cases = {
      {{{0, 0}, {5, 1}, {-3, 7}}, true},
      {{{0, 0}, {-3, 7}, {5, 1}}, true},
      {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
      {{{0, 1}, {1, 1}, {1, 0}, {0, 0}}, true},
      {{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, false},  // L shape
      {{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}}, false},          // straight corner
      {{{0, 0}, {1, 1}, {1, 0}, {0, 1}}, false},                  // bow tie
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(IsConvexPolygon(cases[i].polygon), cases[i].convex);
  }
}

TEST(GeometryTest, ShortestAngleDelta) {
  struct Case {
    float from, to, expected;
  };
  // The difference is brought into half a turn by adding or taking off a full one: 3 to -3 is -6,
  // and -6 + 2 pi = 0.2831853. At exactly half a turn both directions are equally short, and the
  // result has the opposite sign to the plain difference.
  const std::vector<Case> cases = {
      {0, 3 * kPi / 2, -kPi / 2},
      {3, -3, 0.2831853f},
      {kPi, 0, kPi},   // d = -pi: the other candidate of equal size
      {0, kPi, -kPi},  // d = pi
      {0, 1, 1},
      {1, 0, -1},
      {-3, 3, -0.2831853f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
    EXPECT_NEAR(ShortestAngleDelta(c.from, c.to), c.expected, 1e-5f);
  }
}

}  // namespace
}  // namespace vantorq
