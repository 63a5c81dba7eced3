/*
 * Keeps two maps in step: the grid, where each covered cell holds the object with a copy of its
 * box, and bbLookup_, which holds the box the object was last hashed with. Adding turns a box into
 * a range of columns and rows and writes both maps; removing rebuilds that range from the stored
 * box, so the object may have moved in the meantime. Queries test the stored boxes too, so a moved
 * object is found at its old place until ObjectChanged re-hashes it.
 */
#include "game/gameobject/gameobjectspatialhash.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

#include "common/log/log.h"
#include "common/platform/assert.h"
#include "common/profiler/profiler.h"
#include "game/gameobject/gameobject.h"

namespace vantorq {

namespace {

bool HasNaN(const AABB& box) {
  return std::isnan(box.min.x) || std::isnan(box.min.y) || std::isnan(box.max.x) ||
         std::isnan(box.max.y);
}

// Truncated toward zero; false when the cell index would not fit 32 bits.
bool CellIndex(float coordinate, std::uint32_t size, std::int32_t& index) {
  const double cell = std::trunc(static_cast<double>(coordinate) / size);
  // The limit leaves 2147483646 as the largest index, so the loops that step a column or row one
  // past the end of a range cannot overflow.
  if (!(std::fabs(cell) < 2147483647.0)) return false;  // NaN fails too
  index = static_cast<std::int32_t>(cell);
  return true;
}
}  // namespace

GameObjectSpatialHash::GameObjectSpatialHash(std::uint32_t cellWidth, std::uint32_t cellHeight)
    : cellWidth_(cellWidth), cellHeight_(cellHeight) {}

// Stops at the first index that does not fit and may leave the rest unset, so the range is usable
// only after true.
bool GameObjectSpatialHash::Range_(const AABB& box, CellRange& range) const {
  return CellIndex(box.min.x, cellWidth_, range.minColumn) &&
         CellIndex(box.max.x, cellWidth_, range.maxColumn) &&
         CellIndex(box.min.y, cellHeight_, range.minRow) &&
         CellIndex(box.max.y, cellHeight_, range.maxRow);
}

std::int64_t GameObjectSpatialHash::CellCount(const AABB& box) const {
  CellRange range{};
  if (!Range_(box, range)) return -1;
  // Both ends count: with cells 2048 wide, x from -100 to 2100 gives columns 0 to 1, so 2.
  // Widening before the subtraction keeps far-apart indices from overflowing 32 bits.
  const std::int64_t columns = std::int64_t{range.maxColumn} - range.minColumn + 1;
  const std::int64_t rows = std::int64_t{range.maxRow} - range.minRow + 1;
  if (columns <= 0 || rows <= 0) return 0;
  return columns * rows;
}

bool GameObjectSpatialHash::CanHash(const AABB& box) const {
  if (box.IsEmpty()) return false;
  const std::int64_t cells = CellCount(box);
  return cells > 0 && cells <= kMaxCells;
}

void GameObjectSpatialHash::Add(GameObject* object) { Add_(object, object->GetAABB()); }

void GameObjectSpatialHash::Add_(GameObject* object, const AABB& aabb) {
  VANTORQ_PROFILE_BLOCK("vantorq::GameObjectSpatialHash::Add", 0xFF9E9E9E);
  VANTORQ_ASSERT_AS(!aabb.IsEmpty(), "!aabb.isNull()", "unable to hash empty aabb");
  // A box the grid cannot take is reported once, as that and not as empty.
  if (!aabb.IsEmpty()) {
    VANTORQ_ASSERT_AS(CanHash(aabb), "CanHash(aabb)", "unable to hash unbounded aabb");
  }
  // A box that cannot be hashed leaves both maps untouched, so Contains does not start to report
  // the object.
  if (!CanHash(aabb)) return;
  bbLookup_[object] = aabb;
  CellRange range{};
  Range_(aabb, range);
  // Only a warning, the object is hashed all the same. A box over 3 by 3 cells counts 9, above the
  // limit of 8.
  if (CellCount(aabb) > kLargeObjectCells && object->GetType() != "<system>") {
    VANTORQ_LOG_WARN("very large object, check bounding box. name: '"
                     << object->GetName() << "', type: '" << object->GetType() << "', aabb: [{"
                     << aabb.min.x << ", " << aabb.min.y << "}, {" << aabb.max.x << ", "
                     << aabb.max.y << "}]");
  }
  for (std::int32_t column = range.minColumn; column <= range.maxColumn; ++column) {
    for (std::int32_t row = range.minRow; row <= range.maxRow; ++row) {
      grid_[Key_(column, row)][object] = aabb;
    }
  }
}

// The object must be in bbLookup_, as the iterator is used unchecked; both callers test for it
// first.
void GameObjectSpatialHash::Remove_(GameObject* object) {
  auto it = bbLookup_.find(object);
  // Copied because the erase below destroys the entry, while the box is still needed to find the
  // cells.
  const AABB aabb = it->second;
  bbLookup_.erase(it);
  CellRange range{};
  Range_(aabb, range);
  for (std::int32_t column = range.minColumn; column <= range.maxColumn; ++column) {
    for (std::int32_t row = range.minRow; row <= range.maxRow; ++row) {
      auto cell = grid_.find(Key_(column, row));
      if (cell != grid_.end()) cell->second.erase(object);
    }
  }
}

void GameObjectSpatialHash::Remove(GameObject* object) {
  VANTORQ_PROFILE_BLOCK("vantorq::GameObjectSpatialHash::Remove", 0xFF9E9E9E);
  VANTORQ_ASSERT_AS(bbLookup_.find(object) != bbLookup_.end(),
                    "bbLookup.find(object) != bbLookup.end()", "object not in grid");
  if (bbLookup_.find(object) == bbLookup_.end()) return;
  Remove_(object);
}

void GameObjectSpatialHash::ObjectChanged(GameObject* object) {
  ObjectChanged(object, object->GetAABB());
}

void GameObjectSpatialHash::ObjectChanged(GameObject* object, const AABB& bounds) {
  VANTORQ_PROFILE_BLOCK("vantorq::GameObjectSpatialHash::ObjectChanged", 0xFF9E9E9E);
  VANTORQ_ASSERT_AS(bbLookup_.find(object) != bbLookup_.end(),
                    "bbLookup.find(object) != bbLookup.end()", "object not in grid");
  if (bbLookup_.find(object) == bbLookup_.end()) return;
  // Removal comes first because it finds the old cells through the box in bbLookup_, which Add_
  // overwrites. If the new bounds cannot be hashed, the object ends up out of the grid.
  Remove_(object);
  Add_(object, bounds);
}

void GameObjectSpatialHash::QueryAABB(const AABB& box, std::vector<GameObject*>& result) {
  VANTORQ_PROFILE_BLOCK("vantorq::GameObjectSpatialHash::QueryAABB", 0xFF9E9E9E);
  // HasNaN lets infinite edges through: their cell count is -1, which leads to the walk over
  // bbLookup_ below.
  if (!box.IsEmpty() && !HasNaN(box)) {
    const std::int64_t cells = CellCount(box);
    if (cells > 0 && cells <= kMaxCells) {
      CellRange range{};
      Range_(box, range);
      for (std::int32_t column = range.minColumn; column <= range.maxColumn; ++column) {
        for (std::int32_t row = range.minRow; row <= range.maxRow; ++row) {
          // A query makes the cells it touches, as an addition does.
          for (const auto& [object, bounds] : grid_[Key_(column, row)]) {
            // Sharing a cell only makes an object a candidate, as a cell is usually much larger
            // than the overlap asked about.
            if (box.Overlaps(bounds)) result.push_back(object);
          }
        }
      }
    } else {
      // A box over too many cells (or not finite): a walk over every object
      // costs less than the cells would.
      for (const auto& [object, bounds] : bbLookup_) {
        if (box.Overlaps(bounds)) result.push_back(object);
      }
    }
  }
  // An object that spans several visited cells was appended once for each. Sorting puts equal
  // pointers side by side, which std::unique needs to drop them.
  std::sort(result.begin(), result.end(), std::less<GameObject*>());
  result.erase(std::unique(result.begin(), result.end()), result.end());
}

void GameObjectSpatialHash::Clear() {
  for (auto& [key, cell] : grid_) cell.clear();
  bbLookup_.clear();
}

}  // namespace vantorq
