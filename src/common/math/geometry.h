#pragma once
// Small 2D geometry. Points are glm::vec2 in world pixels unless said otherwise;
// y grows upward, so counter-clockwise is mathematically positive. Polygons are
// closed implicitly: the last point connects to the first.

#include <cstdint>
#include <iterator>
#include <type_traits>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "common/platform/assert.h"

namespace vantorq {

struct AABB {
  // The empty box every computation starts from.
  glm::vec2 min{1.0f, 1.0f};
  glm::vec2 max{-1.0f, -1.0f};

  bool IsEmpty() const { return min.x > max.x || min.y > max.y; }
  void Extend(const glm::vec2& point);
  // kInside: other lies inside this box (equal boxes too); kOverlap; kApart: apart
  // or either box empty. Boxes that only touch overlap.
  int GetRelation(const AABB& other) const;
  bool Overlaps(const AABB& other) const { return GetRelation(other) != kApart; }

  static constexpr int kInside = 0;
  static constexpr int kOverlap = 1;
  static constexpr int kApart = 2;
};

enum class WindingOrder : std::int32_t { CW = 0, CCW = 1 };

// Bounding box of the four corners multiplied by the matrix (no perspective divide).
AABB TransformAABB(const AABB& box, const glm::mat4& matrix);
AABB CalculateAABB(const std::vector<glm::vec2>& points);

// Orientation of the polygon in [begin, end); a polygon of zero area counts as
// clockwise, and so does an empty range (reported as an error).
template <typename Iterator>
WindingOrder GetWindingOrder(Iterator begin, Iterator end) {
  VANTORQ_ASSERT(end > begin, "invalid range");
  if (!(end > begin)) return WindingOrder::CW;
  using Point = typename std::iterator_traits<Iterator>::value_type;
  using Coordinate = std::remove_cv_t<decltype(Point{}.x)>;
  float sum = 0.0f;
  for (Iterator i = begin; i != end; ++i) {
    Iterator j = std::next(i);
    if (j == end) j = begin;
    if constexpr (std::is_integral_v<Coordinate>) {
      const std::int32_t product =
          (static_cast<std::int32_t>(j->x) - static_cast<std::int32_t>(i->x)) *
          (static_cast<std::int32_t>(j->y) + static_cast<std::int32_t>(i->y));
      sum += static_cast<float>(product);
    } else {
      sum += (static_cast<float>(j->x) - static_cast<float>(i->x)) *
             (static_cast<float>(j->y) + static_cast<float>(i->y));
    }
  }
  return sum < 0.0f ? WindingOrder::CCW : WindingOrder::CW;
}

WindingOrder GetWindingOrderOfPolygon(const std::vector<glm::vec2>& polygon);

// Appends the triangles (three points each) of a counter-clockwise polygon to out.
// False when it has fewer than 3 points or cannot be cut (see TriangulateEarClipping).
bool TriangulatePolygon(const std::vector<glm::vec2>& polygon, std::vector<glm::vec2>& out);

// Either winding is accepted; a straight corner counts as a right turn.
bool IsConvexPolygon(const std::vector<glm::vec2>& polygon);

// Signed shortest rotation in radians from one angle to the other; in [-pi, pi]
// for inputs within one turn of each other.
float ShortestAngleDelta(float from, float to);

}  // namespace vantorq
