#pragma once
// The spatial index of level areas: axis-aligned boxes in pixels to the kind
// of area they are. Filled when a world is built, queried by game objects.

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <utility>

namespace vantorq {

using AreaPoint = boost::geometry::model::point<float, 2, boost::geometry::cs::cartesian>;
using AreaBox = boost::geometry::model::box<AreaPoint>;
using AreaEntry = std::pair<AreaBox, int>;  // box, area kind

class AreaIndex {
 public:
  using Tree = boost::geometry::index::rtree<AreaEntry, boost::geometry::index::quadratic<16>>;

  Tree& GetTree() { return tree_; }
  const Tree& GetTree() const { return tree_; }

 private:
  Tree tree_;
};

}  // namespace vantorq
