#pragma once
// The spatial index of level areas: axis-aligned boxes in pixels to the kind
// of area they are. Filled when a world is built, queried by game objects.

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <cmath>
#include <cstdint>
#include <utility>

#include "common/math/geometry.h"

namespace vantorq {

using AreaPoint = boost::geometry::model::point<float, 2, boost::geometry::cs::cartesian>;
using AreaBox = boost::geometry::model::box<AreaPoint>;
using AreaEntry = std::pair<AreaBox, int>;  // box, area kind

// The kinds the world builder enters.
inline constexpr std::int32_t kAirSpawnArea = 1;
inline constexpr std::int32_t kGroundSpawnArea = 2;

class AreaIndex {
 public:
  using Tree = boost::geometry::index::rtree<AreaEntry, boost::geometry::index::quadratic<16>>;

  // Adds one area. False, and nothing added, for an empty (inverted) box or
  // one with a corner that is no number: the tree asserts on those.
  bool Insert(const AABB& box, std::int32_t kind) {
    if (!(box.min.x <= box.max.x && box.min.y <= box.max.y)) return false;
    if (!std::isfinite(box.max.x - box.min.x) || !std::isfinite(box.max.y - box.min.y)) {
      return false;
    }
    tree_.insert(
        AreaEntry{AreaBox(AreaPoint(box.min.x, box.min.y), AreaPoint(box.max.x, box.max.y)), kind});
    return true;
  }

  Tree& GetTree() { return tree_; }
  const Tree& GetTree() const { return tree_; }

 private:
  Tree tree_;
};

}  // namespace vantorq
