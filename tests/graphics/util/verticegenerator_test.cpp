/*
 * Checks the vertex lists built by the shape generators, which append triangles to a vector, and
 * by the quad generators, which return a fixed set of six vertices. Most tests compare exact
 * positions at known indices or the bounding box of the whole list, so they depend on the order in
 * which triangles are written: the fill comes first and a falloff border after it. Refused input
 * is reported through the log, so those tests put a LogCapture in place before the call and search
 * it for the message.
 */
#include <cmath>

#include <functional>

#include <gtest/gtest.h>
#include <glm/common.hpp>

#include "graphics/util/vertice/quadgenerator.h"
#include "graphics/util/vertice/verticegenerator.h"
#include "logcapture.h"

namespace vantorq::vertice {
namespace {

const Color kRed{255, 0, 0, 200};

// Starts inside out, so the first vertex replaces both corners. For an empty list it stays that
// way, with min above max.
struct Box {
  glm::vec2 min{1e9f}, max{-1e9f};
};
Box Bounds(const std::vector<Vertice>& v, std::size_t from = 0) {
  Box b;
  for (std::size_t i = from; i < v.size(); ++i) {
    b.min = glm::min(b.min, v[i].position);
    b.max = glm::max(b.max, v[i].position);
  }
  return b;
}

// Needed beside Bounds, which works by comparing: comparisons with NaN are false, so a NaN vertex
// could go unnoticed there.
bool AllFinite(const std::vector<Vertice>& v) {
  for (const Vertice& x : v) {
    if (!std::isfinite(x.position.x) || !std::isfinite(x.position.y)) return false;
  }
  return true;
}

void ExpectNear(glm::vec2 a, glm::vec2 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
}

// The counts are whole triangles. A circle's 192 vertices are 64 triangles, and its outline's 384
// are two triangles for each of 64 segments. A quad has 6, and a border adds 6 for each of its
// four sides, giving 30. The falloff at which a border appears differs by shape: at 1 the quad and
// the polygon have one, while the ellipse still has its 96 vertices and gains a border by 2, with
// 96 + 32 * 6 = 288.
TEST(VerticeGeneratorTest, AppendingGeneratorsReturnTheirCounts) {
  struct Case {
    const char* name;
    std::function<std::size_t(std::vector<Vertice>&)> generate;
    std::size_t count;
  };
  const std::vector<glm::vec2> box = {{0, 0}, {0, 40}, {60, 40}, {60, 0}};
  // Wide enough that the ellipse gets more segments than the 32 of the smaller box: 37, or 111
  // vertices.
  const std::vector<glm::vec2> wide = {{0, 0}, {0, 40}, {300, 40}, {300, 0}};
  const Case cases[] = {
      {"rect",
       [](auto& v) {
         return GenerateRect(v, {1, 2}, {3, 4}, kRed);
       },
       6},
      {"line",
       [](auto& v) {
         return GenerateLine(v, {0, 0}, {10, 0}, 2, kRed);
       },
       6},
      {"circle",
       [](auto& v) {
         return GenerateCircle(v, {0, 0}, 5, kRed);
       },
       192},
      {"rect outline",
       [](auto& v) {
         return GenerateRectOutline(v, {0, 0}, {5, 5}, kRed);
       },
       24},
      {"circle outline",
       [](auto& v) {
         return GenerateCircleOutline(v, {0, 0}, 5, kRed);
       },
       384},
      {"quad falloff 0.5", [&](auto& v) { return GenerateQuadWithFalloff(v, box, 0.5f, kRed); }, 6},
      {"quad falloff 1", [&](auto& v) { return GenerateQuadWithFalloff(v, box, 1.0f, kRed); }, 30},
      {"ellipse 32", [&](auto& v) { return GenerateEllipseWithFalloff(v, box, 0, kRed); }, 96},
      {"ellipse falloff 1", [&](auto& v) { return GenerateEllipseWithFalloff(v, box, 1, kRed); },
       96},
      {"ellipse border", [&](auto& v) { return GenerateEllipseWithFalloff(v, box, 2, kRed); }, 288},
      {"ellipse 37", [&](auto& v) { return GenerateEllipseWithFalloff(v, wide, 0, kRed); }, 111},
      {"square polygon",
       [&](auto& v) {
         return static_cast<std::size_t>(
             GeneratePolygonWithFalloff(v, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0.5f, kRed));
       },
       6},
      {"square polygon falloff 1",
       [&](auto& v) {
         return static_cast<std::size_t>(
             GeneratePolygonWithFalloff(v, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1.0f, kRed));
       },
       30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Vertice> v(3);  // appended after what is there
    EXPECT_EQ(c.generate(v), c.count);
    // A generator that cleared the vector first would leave c.count here instead of 3 more.
    EXPECT_EQ(v.size(), 3 + c.count);
    EXPECT_TRUE(AllFinite(v));
  }
}

TEST(VerticeGeneratorTest, RectAndLineCorners) {
  std::vector<Vertice> v;
  // Position first, then size: the far corner is (1 + 3, 2 + 4) = (4, 6). Both triangles share the
  // diagonal from (1, 6) to (4, 2).
  GenerateRect(v, {1, 2}, {3, 4}, kRed);
  const glm::vec2 positions[] = {{1, 2}, {1, 6}, {4, 2}, {1, 6}, {4, 6}, {4, 2}};
  const glm::vec2 uvs[] = {{0, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(v[i].position, positions[i]);
    EXPECT_EQ(v[i].uv, uvs[i]);
    EXPECT_EQ(v[i].color.rgba[0], 255);
    EXPECT_EQ(v[i].color.rgba[3], 200);
  }

  v.clear();
  GenerateLine(v, {0, 0}, {10, 0}, 2, kRed);
  // The width is split evenly over both sides of the line, so a width of 2 reaches from y -1 to 1,
  // and the ends are not extended.
  EXPECT_EQ(Bounds(v).min, glm::vec2(0, -1));
  EXPECT_EQ(Bounds(v).max, glm::vec2(10, 1));

  v.clear();  // equal ends: a 5 x 5 square 2 below and left of the point
  GenerateLine(v, {10, 10}, {10, 10}, 5, kRed);
  EXPECT_EQ(Bounds(v).min, glm::vec2(8, 8));
  EXPECT_EQ(Bounds(v).max, glm::vec2(13, 13));
}

TEST(VerticeGeneratorTest, CircleStartsAtTheRightAndClosesTheRim) {
  std::vector<Vertice> v;
  // The list starts with the centre and the rim point at angle 0. The last vertex must come back
  // to that rim point, or a gap would stay open in the circle; it is compared with a tolerance.
  GenerateCircle(v, {5, 5}, 10, kRed);
  EXPECT_EQ(v[0].position, glm::vec2(5, 5));
  EXPECT_EQ(v[1].position, glm::vec2(15, 5));
  ExpectNear(v.back().position, {15, 5}, 1e-3f);
  ExpectNear(Bounds(v).min, {-5, -5}, 1e-3f);
  ExpectNear(Bounds(v).max, {15, 15}, 1e-3f);
}

TEST(VerticeGeneratorTest, QuadFalloffBorderFadesOutward) {
  std::vector<Vertice> v;
  GenerateQuadWithFalloff(v, {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 3, kRed);
  // Each corner moves out by the falloff along both axes: 0 - 3 = -3 and 10 + 3 = 13.
  EXPECT_EQ(Bounds(v).min, glm::vec2(-3, -3));
  EXPECT_EQ(Bounds(v).max, glm::vec2(13, 13));
  // (a, a', b'): inner in the colour, outer transparent
  EXPECT_EQ(v[6].position, glm::vec2(0, 0));
  EXPECT_EQ(v[6].color.rgba[3], 200);
  EXPECT_EQ(v[7].position, glm::vec2(-3, -3));
  EXPECT_EQ(v[7].color.rgba[3], 0);
  // Only the alpha drops to 0. The outer vertex keeps its red, so the colour does not shift across
  // the border as it is interpolated.
  EXPECT_EQ(v[7].color.rgba[0], 255);

  test::LogCapture log;
  v.clear();
  // Two points are no quad: the call logs, returns 0 and leaves the vector as it was.
  EXPECT_EQ(GenerateQuadWithFalloff(v, {{0, 0}, {0, 1}}, 3, kRed), 0u);
  EXPECT_TRUE(log.Contains("invalid point count"));
  EXPECT_TRUE(v.empty());
}

TEST(VerticeGeneratorTest, EllipseSpansItsBoxAndBorder) {
  std::vector<Vertice> v;
  // The box has its centre at (30, 20) and radii of 30 and 20; the border of 5 widens it on every
  // side, to -5 and 65 across and -5 and 45 up.
  GenerateEllipseWithFalloff(v, {{0, 0}, {0, 40}, {60, 40}, {60, 0}}, 5, kRed);
  ExpectNear(Bounds(v).min, {-5, -5}, 1e-3f);
  ExpectNear(Bounds(v).max, {65, 45}, 1e-3f);
  EXPECT_EQ(v[1].position, glm::vec2(60, 20));  // P(0) = centre + (rx, 0)
  test::LogCapture log;
  EXPECT_EQ(GenerateEllipseWithFalloff(v, {}, 5, kRed), 0u);
  EXPECT_TRUE(log.Contains("invalid point count"));
}

TEST(VerticeGeneratorTest, PolygonBorderIsMitred) {
  std::vector<Vertice> v;
  GeneratePolygonWithFalloff(v, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 10, kRed);
  // The outer corner is where the two shifted edges cross, 10 away along each axis. A point only
  // 10 away along the diagonal would lie near (-7.07, -7.07) and make the border thinner along the
  // edges.
  ExpectNear(Bounds(v).min, {-10, -10});
  ExpectNear(Bounds(v).max, {20, 20});
  // first border triangle: (p0, o0, p1)
  ExpectNear(v[6].position, {0, 0});
  ExpectNear(v[7].position, {-10, -10});
  EXPECT_EQ(v[7].color.rgba[3], 0);
  ExpectNear(v[8].position, {10, 0});
}

// A repeated point makes an edge of no length, which has no direction, and the two edges at a
// straight corner have no single crossing point. Either could put NaN or infinite values into the
// border. The list also ends on its first point again, which makes another such edge.
TEST(VerticeGeneratorTest, PolygonBorderSurvivesRepeatedAndCollinearPoints) {
  test::LogCapture log;
  std::vector<Vertice> v;
  // a repeated corner and a straight corner at (5, 0)
  const std::uint64_t count = GeneratePolygonWithFalloff(
      v, {{0, 0}, {5, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 2, kRed);
  EXPECT_TRUE(AllFinite(v)) << "no NaN or infinite vertex";
  EXPECT_EQ(count, v.size());
  EXPECT_TRUE(log.Contains("lines do not intersect, how?"));
  // The straight corner's outer point is its plain offset, so the border stays closed.
  ExpectNear(Bounds(v).min, {-2, -2});
  ExpectNear(Bounds(v).max, {12, 12});
}

// Two points enclose no area. The test asks only for the warning and for the call to return; it
// does not fix what is appended.
TEST(VerticeGeneratorTest, PolygonThatCannotBeCutWarnsAndGoesOn) {
  test::LogCapture log;
  std::vector<Vertice> v;
  GeneratePolygonWithFalloff(v, {{0, 0}, {1, 1}}, 0, kRed);
  EXPECT_TRUE(log.Contains("unable to triangulate polygon"));
}

// The call passes a centre but no size, so the half extent of 37.5 is the generator's own. Y
// points up here: the first quarter covers x from -37.5 to 0 and y from 0 to 37.5 around the
// centre.
TEST(VerticeGeneratorTest, RadialProgressSweepsCounterClockwiseFromTheTop) {
  struct Case {
    float progress;
    std::size_t count;
    glm::vec2 min, max;
  };
  // quarter: top centre to the upper-left corner and down to the left centre
  const Case cases[] = {
      {0.0f, 0, {}, {}},
      {0.25f, 12, {-37.5f, 0.0f}, {0.0f, 37.5f}},
      {1.0f, 30, {-37.5f, -37.5f}, {37.5f, 37.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress);
    std::vector<Vertice> v;
    GenerateRadialProgressQuad(v, {100, 100}, c.progress, kRed);
    ASSERT_EQ(v.size(), c.count);
    // Bounds of an empty list is the inside out start box, which would not match the zeros of this
    // case.
    if (c.count == 0) continue;
    ExpectNear(Bounds(v).min, glm::vec2(100, 100) + c.min, 1e-3f);
    ExpectNear(Bounds(v).max, glm::vec2(100, 100) + c.max, 1e-3f);
  }
}

TEST(VerticeGeneratorTest, TriangleFan) {
  const std::vector<glm::vec2> points = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  std::vector<Vertice> v;
  // Every triangle starts at the first point: (p0, p1, p2), then (p0, p2, p3), so n points give n
  // - 2 triangles.
  GenerateTriangleFan(v, points.begin(), points.end(), kRed);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[3].position, glm::vec2(0, 0));
  EXPECT_EQ(v[4].position, glm::vec2(1, 1));
  EXPECT_EQ(v[5].position, glm::vec2(0, 1));
  test::LogCapture log;
  GenerateTriangleFan(v, points.begin(), points.begin() + 2, kRed);
  EXPECT_TRUE(log.Contains("must supply at least three vertices"));
  // The refused call appends nothing; these are still the six vertices of the first fan.
  EXPECT_EQ(v.size(), 6u);
}

TEST(QuadGeneratorTest, CornersAndUvs) {
  // Size first, then position, the reverse of GenerateRect. The far corner is (1 + 4, 1 + 2) = (5,
  // 3).
  const Quad q = GenerateQuadFromSize({4, 2}, {1, 1}, kRed);
  // A, B, D, B, C, D
  const glm::vec2 positions[] = {{1, 1}, {1, 3}, {5, 1}, {1, 3}, {5, 3}, {5, 1}};
  const glm::vec2 uvs[] = {{0, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(q[i].position, positions[i]);
    EXPECT_EQ(q[i].uv, uvs[i]);
  }
  EXPECT_EQ(GenerateFullscreenQuad(kRed)[0].position, glm::vec2(-1, -1));
  EXPECT_EQ(GenerateFullscreenQuad(kRed)[4].position, glm::vec2(1, 1));
  // The first argument is half the size: (10 - 2, 10 - 3) = (8, 7). In all these quads index 0 is
  // the low corner and index 4 the one opposite.
  EXPECT_EQ(GenerateQuadFromCenter({2, 3}, {10, 10}, kRed)[0].position, glm::vec2(8, 7));
  EXPECT_EQ(GenerateQuadFromBounds({1, 2}, {3, 4}, kRed)[4].position, glm::vec2(3, 4));
}

TEST(QuadGeneratorTest, ChecksItsArguments) {
  const struct {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[] {
         GenerateQuadFromBounds({1, 1}, {1, 1}, kRed);
       },
       "x edge must be positive and > 0"},
      {[] {
         GenerateQuadFromBounds({1, 1}, {2, 1}, kRed);
       },
       "y edge must be positive and > 0"},
      {[] {
         GenerateQuadFromCenter({0, 1}, {0, 0}, kRed);
       },
       "halfSize must be > 0"},
      {[] {
         GenerateQuadFromSize({1, -1}, {0, 0}, kRed);
       },
       "size must be > 0"},
      {[] {
         // These corners run counter-clockwise with y up. The order the generators use, seen in
         // CornersAndUvs, goes up the left side first and so runs clockwise.
         MakeQuad(MakeVertice({0, 0}, {}, kRed), MakeVertice({1, 0}, {}, kRed),
                  MakeVertice({1, 1}, {}, kRed), MakeVertice({0, 1}, {}, kRed));
       },
       "invalid winding order"},
  };
  for (const auto& c : cases) {
    // A fresh capture for each case, so a message from an earlier call cannot satisfy a later one.
    test::LogCapture log;
    c.call();
    EXPECT_TRUE(log.Contains(c.message)) << c.message;
  }
  test::LogCapture log;
  // The x edge is 0 but the y edge is 1, so only the axis at fault may be named.
  GenerateQuadFromBounds({1, 1}, {1, 2}, kRed);
  EXPECT_TRUE(log.Contains("x edge"));
  EXPECT_FALSE(log.Contains("y edge"));
}

TEST(QuadGeneratorTest, AtlasFrameQuadsPutThePivotOnTheOrigin) {
  rendering::TextureAtlasFrame frame;
  frame.size = {10, 20};
  frame.paddedSize = {12, 22};
  frame.pivot = {0.5f, 0.0f};
  // Each corner gets its own UV, so a vertex that takes the wrong corner's value shows up.
  for (int i = 0; i < 4; ++i) {
    frame.uvs[i] = glm::vec2(0.1f * i, 0.2f);
    frame.paddedUvs[i] = glm::vec2(0.3f, 0.1f * i);
  }
  const Quad exact = GenerateQuadFromAtlasFrameSize(frame, kRed);
  // The quad is shifted by -pivot * size: (-0.5 * 10, 0 * 20) = (-5, 0).
  EXPECT_EQ(exact[0].position, glm::vec2(-5, 0));
  EXPECT_EQ(exact[4].position, glm::vec2(5, 20));
  EXPECT_EQ(exact[4].uv, frame.uvs[2]);
  const Quad padded = GenerateQuadFromAtlasFrame(frame, kRed);
  // The padding adds one unit around the exact quad, and the pivot still counts in the unpadded
  // size. Taken on the padded 12 by 22 it would start at (-6, 0), and the image would shift
  // against the exact quad.
  EXPECT_EQ(padded[0].position, glm::vec2(-6, -1));
  EXPECT_EQ(padded[4].position, glm::vec2(6, 21));
  EXPECT_EQ(padded[1].uv, frame.paddedUvs[1]);
  const Quad unit = GenerateUnitQuadWithUVs(frame, kRed);
  // The unit quad ignores the frame's size and pivot and spans -1 to 1. Index 2 is the fourth
  // corner, D, so it carries uvs[3].
  EXPECT_EQ(unit[2].position, glm::vec2(1, -1));
  EXPECT_EQ(unit[2].uv, frame.uvs[3]);
}

}  // namespace
}  // namespace vantorq::vertice
