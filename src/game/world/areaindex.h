#pragma once
// The spatial index of level areas: axis-aligned boxes in pixels to the kind
// of area they are. Filled when a world is built, queried by game objects.
// The tree behind it lives in areaindex.cpp, so that the many files reaching
// this header do not parse and instantiate it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "common/math/geometry.h"

namespace vantorq {

// The kinds the world builder enters.
inline constexpr std::int32_t kAirSpawnArea = 1;
inline constexpr std::int32_t kGroundSpawnArea = 2;

struct Area {
  AABB box;
  std::int32_t kind = 0;
};

class AreaIndex {
 public:
  AreaIndex();
  ~AreaIndex();
  AreaIndex(const AreaIndex&) = delete;
  AreaIndex& operator=(const AreaIndex&) = delete;

  // Adds one area. False, and nothing added, for an empty (inverted) box or
  // one with a corner that is no number: the tree asserts on those.
  bool Insert(const AABB& box, std::int32_t kind);

  bool IsEmpty() const;
  // Every area, in no particular order.
  std::vector<Area> GetAreas() const;
  // Up to `count` areas of the kind, those nearest to the point (by the
  // distance to their box), in no particular order.
  std::vector<Area> FindNearest(glm::vec2 at, std::int32_t kind, std::size_t count) const;

 private:
  struct Tree;
  std::unique_ptr<Tree> tree_;
};

}  // namespace vantorq
