/*
 * Checks how polygons are cut into triangles by ear clipping. The output is a flat list of points,
 * three to a triangle, appended to whatever the vector already holds. Small polygons are compared
 * point by point, larger ones by triangle count, orientation and area, and polygons that cannot be
 * cut by what is left in the output. The last test covers TriangulatePolygon, which also logs an
 * error for clockwise input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/log/log.h"
#include "common/math/geometry.h"
#include "common/math/triangulation.h"
#include "logcapture.h"

namespace vantorq {
namespace {

using Points = std::vector<glm::vec2>;

// Sums the cross products of neighbouring points. Starting p at the last point brings in the
// closing edge, and fabs makes the result the same for both orientations.
float PolygonArea(const Points& polygon) {
  float area = 0;
  for (std::size_t p = polygon.size() - 1, q = 0; q < polygon.size(); p = q++)
    area += polygon[p].x * polygon[q].y - polygon[q].x * polygon[p].y;
  return std::fabs(area) / 2;
}

// Keeps its sign, unlike PolygonArea: positive for counter-clockwise, zero for flat. For (0,0),
// (1,0), (0,1) it gives 0.5.
float TriangleArea(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c) {
  return ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
}

TEST(TriangulationTest, ExactTrianglesOfSmallPolygons) {
  struct Case {
    const char* name;
    Points polygon;
    Points triangles;
  };
  // The order of triangles and of the points in them is pinned too, so another valid cut would
  // fail here. The clockwise square still yields counter-clockwise triangles, as (0,0), (1,0),
  // (1,1) shows.
  const std::vector<Case> cases = {
      {"triangle", {{0, 0}, {1, 0}, {0, 1}}, {{0, 1}, {0, 0}, {1, 0}}},
      {"square ccw",
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
       {{0, 1}, {0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {"square cw",
       {{0, 0}, {0, 1}, {1, 1}, {1, 0}},
       {{0, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}, {0, 0}}},
      {"L hexagon",
       {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}},
       {{0, 0},
        {2, 0},
        {2, 1},
        {1, 1},
        {1, 2},
        {0, 2},
        {0, 0},
        {2, 1},
        {1, 1},
        {1, 1},
        {0, 2},
        {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Points out;
    EXPECT_TRUE(TriangulateEarClipping(c.polygon, out));
    EXPECT_EQ(out, c.triangles);
  }
}

// Any simple polygon, either orientation: n - 2 counter-clockwise triangles whose
// areas sum to the polygon's.
TEST(TriangulationTest, TrianglesCoverSimplePolygons) {
  struct Case {
    const char* name;
    Points polygon;
  };
  const std::vector<Case> cases = {
      {"convex hexagon", {{2, 0}, {4, 1}, {4, 3}, {2, 4}, {0, 3}, {0, 1}}},
      {"U shape", {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}},
      {"comb", {{0, 0}, {5, 0}, {5, 2}, {4, 1}, {3, 2}, {2, 1}, {1, 2}, {0, 1}}},
      {"arrow", {{0, 1}, {3, 1}, {3, 0}, {5, 2}, {3, 4}, {3, 3}, {0, 3}}},
      {"collinear edge points", {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {1, 2}, {0, 2}}},
      {"map-sized square", {{0, 0}, {640, 0}, {640, 320}, {0, 320}}},
  };
  for (const Case& c : cases) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.name << (reversed ? " reversed" : ""));
      Points polygon = c.polygon;
      if (reversed) std::reverse(polygon.begin(), polygon.end());
      // The point already there shifts the triangles by one, hence the 1 in the size check and the
      // start at index 1. A hexagon gives 1 + 3 * 4 = 13 points.
      Points out{{9, 9}};  // appended to, never cleared
      ASSERT_TRUE(TriangulateEarClipping(polygon, out));
      ASSERT_EQ(out.size(), 1 + 3 * (polygon.size() - 2));
      float sum = 0;
      for (std::size_t i = 1; i < out.size(); i += 3) {
        const float area = TriangleArea(out[i], out[i + 1], out[i + 2]);
        EXPECT_GT(area, 0) << "triangle " << i / 3 << " is counter-clockwise and not flat";
        sum += area;
      }
      // The right sum, with each area positive, rules out flipped triangles making up for others.
      // The tolerance scales with the polygon, as float error does: 204.8 for the map-sized
      // square's area of 204800.
      EXPECT_NEAR(sum, PolygonArea(polygon), 1e-3f * PolygonArea(polygon));
    }
  }
}

TEST(TriangulationTest, PolygonsThatCannotBeCut) {
  struct Case {
    const char* name;
    Points polygon;
    std::size_t pointsAppended;
  };
  // A failed cut does not roll back. Ears cut before it got stuck stay in the output, so 3 points
  // mean one triangle, and a caller that gets false cannot take the vector as untouched.
  const std::vector<Case> cases = {
      {"repeated point", {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}, 3},
      {"bow tie", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, 3},  // one ear, then none
      {"collinear", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 0},
      {"two points", {{0, 0}, {1, 0}}, 0},
      {"empty", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Points out;
    EXPECT_FALSE(TriangulateEarClipping(c.polygon, out));
    EXPECT_EQ(out.size(), c.pointsAppended);
  }
}

TEST(TriangulationTest, TriangulatePolygonWantsCounterClockwiseInput) {
  const Points ccw{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  {
    // Each block has its own capture, so the error expected from the clockwise run cannot mix with
    // the records of this one.
    test::LogCapture capture;
    Points out;
    EXPECT_TRUE(TriangulatePolygon(ccw, out));
    EXPECT_EQ(out.size(), 6u);
    EXPECT_TRUE(capture.AtLevel(logging::kError).empty());
  }
  {
    test::LogCapture capture;
    const Points cw(ccw.rbegin(), ccw.rend());
    Points out;
    EXPECT_TRUE(TriangulatePolygon(cw, out)) << "reported, and still cut correctly";
    EXPECT_EQ(out.size(), 6u);
    EXPECT_EQ(capture.Count("invalid polygon winding order"), 1u);
    // The record also quotes the failed condition, so the error comes from the check of the
    // winding order and not from the cutting.
    EXPECT_EQ(capture.Count("GetWindingOrder(polygon) == WindingOrder::CCW"), 1u);
  }
}

}  // namespace
}  // namespace vantorq
