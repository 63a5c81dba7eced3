#pragma once
// Collision categories and the table of which categories collide. Every
// fixture the game creates takes its filter from here: its category bit and
// the mask of categories it collides with, read once from
// "assets/config/collisiontable.csv".

#include <box2d/b2_fixture.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace vantorq {

// The value is the category bit.
enum class CollisionLayers : std::uint32_t {
  Unused = 0,
  Wall = 1,
  NpcBoundary = 2,
  Actor = 4,
  ActorBullet = 8,
  ActorBulletNoWall = 16,
  ActorSensor = 32,
  Npc = 64,
  NpcBullet = 128,
  NpcBulletNoWall = 256,
  NpcSensor = 512,
  NpcNoWall = 1024,
  Shells = 2048,
  SolidObject = 4096,
  Object = 8192,
  ObjectSensor = 16384,
};

// Name (exact, case-sensitive) to category.
const std::map<std::string, CollisionLayers>& CollisionLayersNameMap();

// The collision table: category to the mask of categories it collides with.
class CollisionFilters {
 public:
  // Parses the table: lines split at "\n" or "\r\n", cells at ";", square,
  // row 0 the header and column 0 the row names; "x" in a cell or in its
  // mirrored cell marks a colliding pair. Throws RuntimeError
  // "invalid collision file, row and columns must match" for a ragged table.
  explicit CollisionFilters(const std::string& text);

  // The process's table, read from the config folder on the first call; a
  // failed read throws and the next call tries again.
  static CollisionFilters& Instance();
  // Drops the process's table; the next Instance() reads the file again.
  static void ResetForTests();

  // The category's mask; a category without a row gets (and keeps) mask 0.
  std::uint32_t GetMask(std::uint32_t category);
  std::uint32_t GetMask(CollisionLayers layer) {
    return GetMask(static_cast<std::uint32_t>(layer));
  }

  const std::map<std::uint32_t, std::uint32_t>& Masks() const { return masks_; }

 private:
  std::map<std::uint32_t, std::uint32_t> masks_;
};

namespace physics {
// The filter of a fixture of this layer: category, the table's mask, group 0.
// Box2D keeps 16-bit filter fields; every layer fits in the low 15 bits.
b2Filter MakeFilter(CollisionLayers layer);
}  // namespace physics

}  // namespace vantorq
