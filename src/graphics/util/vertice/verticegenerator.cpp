/*
 * Appends coloured shapes as triangle lists to the caller's vector and keeps what is already in
 * it, so several shapes can share one vector. Outlines are chains of GenerateLine, and the shapes
 * with falloff surround a solid core with a ring that fades to alpha 0. Except for
 * GenerateRadialProgressQuad, the generators return how many vertices they added, so that number
 * must stay in step with the pushes.
 */
#include "graphics/util/vertice/verticegenerator.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include "common/log/log.h"
#include "common/math/geometry.h"

namespace vantorq::vertice {
namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr int kCircleSegments = 64;

// Keeping the rgb part means that interpolating from core to rim changes the opacity alone.
Color Falloff(Color color) { return {color.r, color.g, color.b, 0}; }

void Push(std::vector<Vertice>& vertices, glm::vec2 position, Color color) {
  vertices.push_back(MakeVertice(position, {0.0f, 0.0f}, color));
}

// The 64 rim offsets of a circle, rotated step by step from (radius, 0).
template <typename Fn>
void ForEachRimSegment(float radius, Fn&& fn) {
  // Sine and cosine are computed once, and each point is the previous one turned counterclockwise
  // (y up). Rounding adds up, so the last point may miss the first by a trace.
  const float step = kTwoPi / kCircleSegments;
  const float c = std::cos(step);
  const float s = std::sin(step);
  glm::vec2 current{radius, 0.0f};
  for (int i = 0; i < kCircleSegments; ++i) {
    const glm::vec2 next{current.x * c - current.y * s, current.x * s + current.y * c};
    fn(current, next);
    current = next;
  }
}

// Intersection of the line through p1, p2 with the line through p3, p4; false
// when they are (nearly) parallel.
bool IntersectLines(glm::vec2 p1, glm::vec2 p2, glm::vec2 p3, glm::vec2 p4, glm::vec2& out) {
  // The lines are endless, so the hit may lie outside both pairs of points. For (0,0), (2,0) and
  // (1,-1), (1,1): det = 4, a = 0, b = 2, and out is (1, 0).
  const float det = (p1.x - p2.x) * (p3.y - p4.y) - (p1.y - p2.y) * (p3.x - p4.x);
  if (std::fabs(det) < 1e-4f) return false;
  const float a = p1.x * p2.y - p1.y * p2.x;
  const float b = p3.x * p4.y - p3.y * p4.x;
  out = {(a * (p3.x - p4.x) - (p1.x - p2.x) * b) / det,
         (a * (p3.y - p4.y) - (p1.y - p2.y) * b) / det};
  return true;
}

}  // namespace

Vertice MakeVertice(glm::vec2 position, glm::vec2 uv, Color color) {
  Vertice v;
  v.position = position;
  v.uv = uv;
  v.color.rgba[0] = color.r;
  v.color.rgba[1] = color.g;
  v.color.rgba[2] = color.b;
  v.color.rgba[3] = color.a;
  return v;
}

std::size_t GenerateRect(std::vector<Vertice>& vertices, glm::vec2 p, glm::vec2 s, Color color) {
  vertices.push_back(MakeVertice(p, {0.0f, 0.0f}, color));
  vertices.push_back(MakeVertice(p + glm::vec2(0.0f, s.y), {0.0f, 1.0f}, color));
  vertices.push_back(MakeVertice(p + glm::vec2(s.x, 0.0f), {1.0f, 0.0f}, color));
  vertices.push_back(MakeVertice(p + glm::vec2(0.0f, s.y), {0.0f, 1.0f}, color));
  vertices.push_back(MakeVertice(p + s, {1.0f, 1.0f}, color));
  vertices.push_back(MakeVertice(p + glm::vec2(s.x, 0.0f), {1.0f, 0.0f}, color));
  return 6;
}

std::size_t GenerateLine(std::vector<Vertice>& vertices, glm::vec2 a, glm::vec2 b,
                         std::uint32_t width, Color color) {
  // Equal ends give no direction and a division by zero below, so a square is drawn. Its half is
  // rounded down: width 5 reaches from a - 2 to a + 3, width 1 from a to a + 1.
  if (a == b) {
    const float half = static_cast<float>(width >> 1);
    const float side = static_cast<float>(width);
    return GenerateRect(vertices, a - glm::vec2(half, half), {side, side}, color);
  }
  const float half = static_cast<float>(width) * 0.5f;
  const glm::vec2 d = b - a;
  // Perpendicular to the line and half the width long: from (0,0) to (10,0) with width 4, n is
  // (0,-2) and the strip covers y from -2 to 2.
  const glm::vec2 n = half * glm::vec2(d.y, -d.x) / glm::length(d);
  vertices.push_back(MakeVertice(a + n, {0.0f, 0.0f}, color));
  vertices.push_back(MakeVertice(a - n, {0.0f, 1.0f}, color));
  vertices.push_back(MakeVertice(b + n, {1.0f, 0.0f}, color));
  vertices.push_back(MakeVertice(a - n, {0.0f, 1.0f}, color));
  vertices.push_back(MakeVertice(b - n, {1.0f, 1.0f}, color));
  vertices.push_back(MakeVertice(b + n, {1.0f, 0.0f}, color));
  return 6;
}

std::size_t GenerateCircle(std::vector<Vertice>& vertices, glm::vec2 center, float radius,
                           Color color) {
  // The triangles run counterclockwise with y up, opposite to those of GenerateRect.
  ForEachRimSegment(radius, [&](glm::vec2 current, glm::vec2 next) {
    Push(vertices, center, color);
    Push(vertices, center + current, color);
    Push(vertices, center + next, color);
  });
  return 3 * kCircleSegments;
}

std::size_t GenerateRectOutline(std::vector<Vertice>& vertices, glm::vec2 p, glm::vec2 s,
                                Color color) {
  std::size_t count = 0;
  // The lines are centred on the edges and reach half a unit outside. A side of length 0 still
  // adds six vertices, so the total stays 24.
  count += GenerateLine(vertices, p, p + glm::vec2(0.0f, s.y), 1, color);
  count += GenerateLine(vertices, p + glm::vec2(0.0f, s.y), p + s, 1, color);
  count += GenerateLine(vertices, p + s, p + glm::vec2(s.x, 0.0f), 1, color);
  count += GenerateLine(vertices, p + glm::vec2(s.x, 0.0f), p, 1, color);
  return count;
}

std::size_t GenerateCircleOutline(std::vector<Vertice>& vertices, glm::vec2 center, float radius,
                                  Color color) {
  std::size_t count = 0;
  ForEachRimSegment(radius, [&](glm::vec2 current, glm::vec2 next) {
    count += GenerateLine(vertices, center + current, center + next, 1, color);
  });
  return count;
}

std::size_t GenerateQuadWithFalloff(std::vector<Vertice>& vertices,
                                    const std::vector<glm::vec2>& points, float f, Color color) {
  // The points must come as lower left, upper left, upper right, lower right, because the offsets
  // below push each corner outward by its place in that order.
  VANTORQ_ASSERT(points.size() == 4, "invalid point count");
  if (points.size() != 4) return 0;
  const glm::vec2 a = points[0], b = points[1], c = points[2], d = points[3];
  Push(vertices, a, color);
  Push(vertices, b, color);
  Push(vertices, d, color);
  Push(vertices, b, color);
  Push(vertices, c, color);
  Push(vertices, d, color);
  if (f < 1.0f) return 6;

  const Color outer = Falloff(color);
  const glm::vec2 ao = a + glm::vec2(-f, -f);
  const glm::vec2 bo = b + glm::vec2(-f, f);
  const glm::vec2 co = c + glm::vec2(f, f);
  const glm::vec2 dout = d + glm::vec2(f, -f);
  const auto triangle = [&](glm::vec2 p0, Color c0, glm::vec2 p1, Color c1, glm::vec2 p2,
                            Color c2) {
    Push(vertices, p0, c0);
    Push(vertices, p1, c1);
    Push(vertices, p2, c2);
  };
  // Two triangles per side, 24 vertices on top of the core's 6.
  triangle(a, color, ao, outer, bo, outer);
  triangle(a, color, bo, outer, b, color);
  triangle(b, color, bo, outer, co, outer);
  triangle(b, color, co, outer, c, color);
  triangle(c, color, co, outer, dout, outer);
  triangle(c, color, dout, outer, d, color);
  triangle(d, color, dout, outer, ao, outer);
  triangle(d, color, ao, outer, a, color);
  return 30;
}

std::size_t GenerateEllipseWithFalloff(std::vector<Vertice>& vertices,
                                       const std::vector<glm::vec2>& points, float f, Color color) {
  VANTORQ_ASSERT(points.size() == 4, "invalid point count");
  if (points.size() != 4) return 0;
  // Takes the points in the quad's order: 0 to 3 is the width, 0 to 1 the height. The ellipse lies
  // along the axes even if the points are turned.
  const float rx = glm::length(points[3] - points[0]) / 2.0f;
  const float ry = glm::length(points[1] - points[0]) / 2.0f;
  const glm::vec2 center = (points[0] + points[2]) / 2.0f;
  // 32 segments up to radius 100, then one more for each 10 units begun: 105 gives 33, 250 gives
  // 47.
  const int m =
      static_cast<int>(std::ceil(std::max(0.0f, (std::max(rx, ry) - 100.0f) / 10.0f) + 32.0f));
  const float step = kTwoPi / static_cast<float>(m);
  // The ring needs f above 1 here, while the quad and the polygon draw theirs from exactly 1 on.
  const bool border = f > 1.0f;
  const Color outer = Falloff(color);

  glm::vec2 previousInner = center + glm::vec2(rx, 0.0f);
  glm::vec2 previousOuter = center + glm::vec2(rx + f, 0.0f);
  for (int k = 1; k <= m; ++k) {
    const float angle = static_cast<float>(k) * step;
    const float cosA = std::cos(angle);
    const float sinA = std::sin(angle);
    const glm::vec2 inner = center + glm::vec2(cosA * rx, sinA * ry);
    Push(vertices, center, color);
    Push(vertices, previousInner, color);
    Push(vertices, inner, color);
    if (border) {
      const glm::vec2 outerPoint = center + glm::vec2(cosA * (rx + f), sinA * (ry + f));
      Push(vertices, previousInner, color);
      Push(vertices, inner, color);
      Push(vertices, previousOuter, outer);
      Push(vertices, inner, color);
      Push(vertices, outerPoint, outer);
      Push(vertices, previousOuter, outer);
      previousOuter = outerPoint;
    }
    previousInner = inner;
  }
  return static_cast<std::size_t>(border ? 9 * m : 3 * m);
}

std::uint64_t GeneratePolygonWithFalloff(std::vector<Vertice>& vertices,
                                         const std::vector<glm::vec2>& points, float f,
                                         Color color) {
  std::vector<glm::vec2> triangles;
  // A failure is logged without returning: the triangles delivered so far are still pushed and the
  // border is still built.
  if (!TriangulatePolygon(points, triangles)) {
    VANTORQ_LOG_WARN("unable to triangulate polygon");
  }
  for (const glm::vec2& p : triangles) Push(vertices, p, color);
  std::uint64_t count = triangles.size();
  // The negated test also ends here for a NaN f.
  if (!(f >= 1.0f) || points.empty()) return count;

  // Repeated consecutive points would make zero-length edges without a
  // direction; the border runs along the distinct corners only.
  std::vector<glm::vec2> corners;
  corners.reserve(points.size());
  // A, B, B, C, A becomes A, B, C; the loop after this one drops the closing repeat.
  for (const glm::vec2& p : points) {
    if (corners.empty() || corners.back() != p) corners.push_back(p);
  }
  while (corners.size() > 1 && corners.back() == corners.front()) corners.pop_back();
  const std::size_t n = corners.size();
  // A single corner would be its own neighbour, and the edge length divided by below would be 0.
  if (n < 2) return count;

  std::vector<glm::vec2> outerPoints(n);
  for (std::size_t i = 0; i < n; ++i) {
    const glm::vec2 prev = corners[(i + n - 1) % n];
    const glm::vec2 cur = corners[i];
    const glm::vec2 next = corners[(i + 1) % n];
    // The normals point to the right of the direction of travel, which is outside for points
    // running counterclockwise with y up. In the square (0,0), (10,0), (10,10), (0,10) with f = 2,
    // corner (10,0) has na = (0,-2) and nb = (2,0), and the shifted edges meet at (12,-2).
    const glm::vec2 na = f * glm::vec2(cur.y - prev.y, prev.x - cur.x) / glm::length(cur - prev);
    const glm::vec2 nb = f * glm::vec2(next.y - cur.y, cur.x - next.x) / glm::length(next - cur);
    if (!IntersectLines(prev + na, cur + na, cur + nb, next + nb, outerPoints[i])) {
      VANTORQ_LOG_WARN("lines do not intersect, how?");
      // Parallel edges: the plain offset of the corner closes the border.
      outerPoints[i] = cur + na;
    }
  }
  const Color outer = Falloff(color);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    Push(vertices, corners[i], color);
    Push(vertices, outerPoints[i], outer);
    Push(vertices, corners[j], color);
    Push(vertices, outerPoints[i], outer);
    Push(vertices, outerPoints[j], outer);
    Push(vertices, corners[j], color);
    count += 6;
  }
  return count;
}

// Draws the part of a 70 by 70 square outline that progress, from 0 to 1, has covered. The outline
// is cut where a ray at the progress angle crosses it, the pieces before the cut are kept, and a
// quarter turn makes them start at the top and run counterclockwise with y up.
void GenerateRadialProgressQuad(std::vector<Vertice>& vertices, glm::vec2 center, float progress,
                                Color color) {
  struct Segment {
    glm::vec2 from;
    glm::vec2 to;
  };
  // The right side is split at (35, 0), where the angle wraps to 0, so no piece spans the wrap.
  // All run clockwise, which makes `to` the end reached first by the growing angle; the filter
  // below relies on that.
  const Segment outline[] = {{{-35.0f, -35.0f}, {-35.0f, 35.0f}},
                             {{-35.0f, 35.0f}, {35.0f, 35.0f}},
                             {{35.0f, 35.0f}, {35.0f, 0.0f}},
                             {{35.0f, 0.0f}, {35.0f, -35.0f}},
                             {{35.0f, -35.0f}, {-35.0f, -35.0f}}};
  const float theta = progress * kTwoPi;
  // 70 exceeds the roughly 49.5 from the centre to a corner, so the ray crosses the outline at any
  // angle.
  const glm::vec2 ray = 70.0f * glm::vec2(std::cos(theta), std::sin(theta));

  std::vector<Segment> segments;
  for (const Segment& s : outline) {
    const glm::vec2 d = s.to - s.from;
    const float denom = d.x * ray.y - d.y * ray.x;
    bool split = false;
    if (denom != 0.0f && progress != 0.0f && progress != 1.0f) {
      // from + t * d == u * ray
      const float t = (ray.x * s.from.y - ray.y * s.from.x) / denom;
      const float u = (d.x * s.from.y - d.y * s.from.x) / denom;
      // u >= 0 rules out the opposite side. At progress 0.25 the ray points up, and the top side
      // gives t = 0.5, u = 0.5 and the cut (0, 35).
      if (t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f) {
        const glm::vec2 hit = s.from + t * d;
        segments.push_back({s.from, hit});
        segments.push_back({hit, s.to});
        split = true;
      }
    }
    if (!split) segments.push_back(s);
  }

  std::vector<Vertice> lines;
  for (const Segment& s : segments) {
    float angle = std::atan2(s.to.y, s.to.x);
    if (angle < 0.0f) angle += kTwoPi;
    // The piece ending at the cut has about the angle theta, and the margin drops it despite
    // rounding. At progress 0 nothing passes, at 1 all five sides do.
    if (angle < theta - 0.001f) GenerateLine(lines, s.from, s.to, 5, color);
  }
  // The rotation acts first and the shift second, so the square turns about its own centre.
  // Collecting in `lines` keeps the caller's earlier vertices out of this transform.
  const glm::mat4 transform = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(center, 0.0f)),
                                          1.5707964f, glm::vec3(0.0f, 0.0f, 1.0f));
  for (Vertice v : lines) {
    const glm::vec4 p = transform * glm::vec4(v.position, 0.0f, 1.0f);
    v.position = {p.x, p.y};
    vertices.push_back(v);
  }
}

}  // namespace vantorq::vertice
