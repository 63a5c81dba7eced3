/*
 * Computes bounding boxes, polygon orientation and convexity, and angle differences. Boxes are
 * grown point by point from the empty box through AABB::Extend, which both TransformAABB and
 * CalculateAABB rely on, so no points give an empty box. Triangulation is handed on to the ear
 * clipper.
 */
#include "common/math/geometry.h"

#include <cmath>

#include <glm/common.hpp>
#include <glm/vec4.hpp>

#include "common/math/triangulation.h"

namespace vantorq {

void AABB::Extend(const glm::vec2& point) {
  // The empty box's corners are markers, not points: without this branch, extending by (5, 5)
  // would give a box from (1, 1) to (5, 5).
  if (IsEmpty()) {
    min = point;
    max = point;
    return;
  }
  min = glm::min(min, point);
  max = glm::max(max, point);
}

int AABB::GetRelation(const AABB& other) const {
  if (IsEmpty() || other.IsEmpty()) return kApart;
  if (max.x < other.min.x || min.x > other.max.x || max.y < other.min.y || min.y > other.max.y)
    return kApart;
  // Only this direction is tested: when this box lies strictly within a larger other, the result
  // is kOverlap.
  if (min.x <= other.min.x && max.x >= other.max.x && min.y <= other.min.y && max.y >= other.max.y)
    return kInside;
  return kOverlap;
}

AABB TransformAABB(const AABB& box, const glm::mat4& matrix) {
  if (box.IsEmpty()) return box;
  // All four corners are needed because a rotation can make any of them the extreme: a square from
  // -1 to 1 turned by 45 degrees reaches about 1.41 each way.
  const glm::vec2 corners[] = {{box.min.x, box.min.y},
                               {box.min.x, box.max.y},
                               {box.max.x, box.max.y},
                               {box.max.x, box.min.y}};
  AABB result;
  for (const glm::vec2& corner : corners) {
    const glm::vec4 transformed = matrix * glm::vec4(corner, 0.0f, 1.0f);
    result.Extend(glm::vec2(transformed.x, transformed.y));
  }
  return result;
}

AABB CalculateAABB(const std::vector<glm::vec2>& points) {
  AABB box;
  for (const glm::vec2& point : points) box.Extend(point);
  return box;
}

WindingOrder GetWindingOrderOfPolygon(const std::vector<glm::vec2>& polygon) {
  return GetWindingOrder(polygon.begin(), polygon.end());
}

bool TriangulatePolygon(const std::vector<glm::vec2>& polygon, std::vector<glm::vec2>& out) {
  // Hides the iterator template of the same name, so the assertion can take the whole polygon.
  const auto GetWindingOrder = [](const std::vector<glm::vec2>& p) {
    return GetWindingOrderOfPolygon(p);
  };
  VANTORQ_ASSERT(GetWindingOrder(polygon) == WindingOrder::CCW, "invalid polygon winding order");
  // Ear clipping copes with either orientation, so a clockwise polygon still
  // gets a correct result after the report.
  return TriangulateEarClipping(polygon, out);
}

bool IsConvexPolygon(const std::vector<glm::vec2>& polygon) {
  const std::size_t n = polygon.size();
  if (n < 4) return true;
  bool previous = false;
  for (std::size_t i = 0; i < n; ++i) {
    const glm::vec2& a = polygon[i];
    const glm::vec2& b = polygon[(i + 1) % n];
    const glm::vec2& c = polygon[(i + 2) % n];
    // Cross product at b, positive for a left turn: (0,0), (1,0), (1,1) gives 1. Convex means that
    // each corner turns to the same side as the first.
    const double turn = (static_cast<double>(a.y) - b.y) * (static_cast<double>(c.x) - b.x) -
                        (static_cast<double>(c.y) - b.y) * (static_cast<double>(a.x) - b.x);
    const bool left = turn > 0.0;
    if (i > 0 && left != previous) return false;
    previous = left;
  }
  return true;
}

float ShortestAngleDelta(float from, float to) {
  constexpr float kTwoPi = 6.2831855f;
  const float d = to - from;
  const float up = d + kTwoPi;
  const float down = d - kTwoPi;
  // From 3.0 to -3.0, d is -6 and up about 0.28, so up is returned. At exactly half a turn the
  // strict comparison fails and the sign flips: pi gives -pi.
  if (std::fabs(d) < std::fabs(up) && std::fabs(d) < std::fabs(down)) return d;
  if (std::fabs(up) < std::fabs(down) && std::fabs(up) <= std::fabs(d)) return up;
  return down;
}

}  // namespace vantorq
