#pragma once
// A uniform grid over the world that answers which game objects may overlap a
// box. Cell columns and rows are the coordinate divided by the cell size and
// truncated toward zero, so cell 0 spans (-size, size). Cells are made when
// an addition or a query first touches them, and stay.
//
// Boxes that are not finite or would cover more than kMaxCells cells cannot be
// hashed (CanHash); the object list keeps such objects out of the grid.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "common/math/geometry.h"

namespace vantorq {

class GameObject;

class GameObjectSpatialHash {
 public:
  static constexpr std::int64_t kMaxCells = 1024;
  // More cells than this is most likely a wrong bounding box and is reported.
  static constexpr std::int64_t kLargeObjectCells = 8;

  explicit GameObjectSpatialHash(std::uint32_t cellWidth = 2048, std::uint32_t cellHeight = 2048);

  // Hashes the object with its current bounds, which must be hashable.
  void Add(GameObject* object);
  void Remove(GameObject* object);
  // Re-hashes the object with its current bounds.
  void ObjectChanged(GameObject* object);
  // The same with its current bounds given: the caller has just measured
  // them, and measuring costs.
  void ObjectChanged(GameObject* object, const AABB& bounds);
  // Appends the hashed objects whose bounds overlap the box (touching counts),
  // then sorts the whole result by address and drops repeats.
  void QueryAABB(const AABB& box, std::vector<GameObject*>& result);
  // Forgets every object (the cells stay).
  void Clear();

  bool CanHash(const AABB& box) const;
  // Columns times rows of the box; -1 when the box is not finite or a cell
  // index would not fit 32 bits.
  std::int64_t CellCount(const AABB& box) const;
  bool Contains(GameObject* object) const { return bbLookup_.count(object) != 0; }
  std::size_t Size() const { return bbLookup_.size(); }
  std::size_t CellsMade() const { return grid_.size(); }

 private:
  using Cell = std::unordered_map<GameObject*, AABB>;
  struct CellRange {
    std::int32_t minColumn, maxColumn, minRow, maxRow;
  };
  bool Range_(const AABB& box, CellRange& range) const;
  static std::uint64_t Key_(std::int32_t column, std::int32_t row) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(column)) << 32) |
           static_cast<std::uint32_t>(row);
  }
  void Remove_(GameObject* object);
  void Add_(GameObject* object, const AABB& aabb);

  std::uint32_t cellWidth_;
  std::uint32_t cellHeight_;
  std::unordered_map<std::uint64_t, Cell> grid_;
  std::unordered_map<GameObject*, AABB> bbLookup_;
};

}  // namespace vantorq
