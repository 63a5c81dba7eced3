/*
 * Keeps boxes with their kind in a Boost R-tree and finds those nearest to a point. Insert turns
 * away boxes the tree cannot take, and ToArea turns stored entries back into Area values for both
 * queries.
 */
#include "game/world/areaindex.h"

#include <cmath>
#include <iterator>
#include <utility>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>

namespace vantorq {

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

using TreePoint = bg::model::point<float, 2, bg::cs::cartesian>;
using TreeBox = bg::model::box<TreePoint>;
using TreeEntry = std::pair<TreeBox, std::int32_t>;  // box, area kind

Area ToArea(const TreeEntry& entry) {
  Area area;
  area.box.min = {entry.first.min_corner().get<0>(), entry.first.min_corner().get<1>()};
  area.box.max = {entry.first.max_corner().get<0>(), entry.first.max_corner().get<1>()};
  area.kind = entry.second;
  return area;
}

}  // namespace

struct AreaIndex::Tree {
  bgi::rtree<TreeEntry, bgi::quadratic<16>> rtree;
};

AreaIndex::AreaIndex() : tree_(std::make_unique<Tree>()) {}

// Defaulted here because unique_ptr needs the complete Tree to delete it.
AreaIndex::~AreaIndex() = default;

bool AreaIndex::Insert(const AABB& box, std::int32_t kind) {
  // Written as a negated "in order" test so that NaN, which fails every comparison, is refused
  // too.
  if (!(box.min.x <= box.max.x && box.min.y <= box.max.y)) return false;
  // An infinite corner makes the difference infinite or NaN; finite corners too far apart for a
  // float difference are refused as well.
  if (!std::isfinite(box.max.x - box.min.x) || !std::isfinite(box.max.y - box.min.y)) {
    return false;
  }
  tree_->rtree.insert(
      TreeEntry{TreeBox(TreePoint(box.min.x, box.min.y), TreePoint(box.max.x, box.max.y)), kind});
  return true;
}

bool AreaIndex::IsEmpty() const { return tree_->rtree.empty(); }

std::vector<Area> AreaIndex::GetAreas() const {
  std::vector<Area> areas;
  areas.reserve(tree_->rtree.size());
  for (const TreeEntry& entry : tree_->rtree) areas.push_back(ToArea(entry));
  return areas;
}

std::vector<Area> AreaIndex::FindNearest(glm::vec2 at, std::int32_t kind, std::size_t count) const {
  std::vector<Area> found;
  if (count == 0 || tree_->rtree.empty()) return found;
  std::vector<TreeEntry> entries;
  // The kind is tested inside the query, so other kinds do not use up the count: if the nearest
  // boxes are of kinds 1, 2, 1, asking for two of kind 1 gives the first and third.
  tree_->rtree.query(
      bgi::satisfies([kind](const TreeEntry& entry) { return entry.second == kind; }) &&
          bgi::nearest(TreePoint(at.x, at.y), static_cast<unsigned>(count)),
      std::back_inserter(entries));
  found.reserve(entries.size());
  for (const TreeEntry& entry : entries) found.push_back(ToArea(entry));
  return found;
}

}  // namespace vantorq
