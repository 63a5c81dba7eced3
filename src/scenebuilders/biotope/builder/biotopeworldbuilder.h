#pragma once
// Turns a laid-out world whose resources have loaded into the running level,
// in this order: the player's robot from the first visible "Actor" object,
// the static collision of every map, one ground floor under the whole world,
// the spawn areas in the core's area index, every map's tile layers and
// entities, the merchants at seeded distances along the world and the
// champions by a chance that grows after each miss. Maps lie side by side at
// their x offsets; positions are pixels, y up.
//
// One builder per build, main thread only. What outlives it: the objects
// (queued in the object list; the caller applies the additions and then
// tells every object that the build is complete), the static bodies, the
// areas and the registry's player.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "common/enums/drawlayer.h"
#include "common/math/geometry.h"
#include "scenebuilders/biotope/layouter/world.h"
#include "util/tmxloader/tmxtypes.h"

namespace vantorq {

class CoreInterface;
class TilesetStore;

namespace biotope {

// One merchant or champion object.
struct ObjectPlacement {
  const TMXObject* object = nullptr;  // in the TMX store
  glm::ivec2 position{0, 0};          // map offset plus object position
  glm::ivec2 mapOffset{0, 0};
  rendering::DrawLayer layer = rendering::DrawLayer::Merchant;
};

// The placements (sorted by x) that get a merchant, in the order chosen. Both
// distances 0: all of them. Otherwise a pcg32 seeded like the layout's draws
// distances in [minDist, maxDist]; at each running sum L below the world's
// length the placement closest to L (the smaller x on a tie) is taken, once.
std::vector<std::size_t> ChooseMerchantPlacements(const std::vector<ObjectPlacement>& placements,
                                                  std::uint64_t seed, std::uint32_t minDist,
                                                  std::uint32_t maxDist, std::int32_t worldLength);

// The chance of the next champion roll: the object's spawn chance plus the
// bonus of earlier misses, within [0, 1].
float ChampionChance(float spawnChance, float bonus);

// The rectangle laid under the whole world: the floor bounds' lower corner
// and size in whole pixels (truncated, held to the int range), of size 0 at
// (1, 1) when no floor object was seen.
TMXObject GroundFloorObject(const AABB& floorBounds);

// The whole build: the maps' tilesets registered in the store, then the
// world validated, its data collected and built (see BiotopeWorldBuilder).
// Throws RuntimeError.
void BuildWorld(CoreInterface* core, const layout::World& world, TilesetStore& tilesets);

}  // namespace biotope

class BiotopeWorldBuilder {
 public:
  // Core, world and store must outlive the builder.
  BiotopeWorldBuilder(CoreInterface* core, const biotope::layout::World& world,
                      TilesetStore& tilesets);

  // Throws RuntimeError "unable to build world from empty map list".
  void ValidateWorld() const;
  // Finds the actor object and collects the merchant and champion placements.
  void CollectBuildData();
  // Throws RuntimeError "unable to create actor object" when the actor's
  // entity is not made (its roll failed, or the factory refused it and said
  // why); nothing else is built then. What the map builder throws passes.
  void BuildWorld();

  // The draw layer of an object group found by its name in the map's layer
  // stack; Merchant, with a warning, when none is found.
  static rendering::DrawLayer FindLayer(const TMXMap& map, const TMXObjectGroup& group);

  const TMXObject* GetActorObject() const { return actorObject_; }
  const std::vector<biotope::ObjectPlacement>& GetMerchantPlacements() const { return merchants_; }
  const std::vector<biotope::ObjectPlacement>& GetChampionPlacements() const { return champions_; }

 private:
  void BuildSpawnAreas();

  CoreInterface* core_;
  const biotope::layout::World& world_;
  std::int32_t worldLength_;
  const TMXObject* actorObject_ = nullptr;
  const TMXObjectGroup* actorGroup_ = nullptr;
  std::string actorMapPath_;
  glm::ivec2 actorMapOffset_{0, 0};
  const TMXMap* actorMap_ = nullptr;
  std::vector<biotope::ObjectPlacement> merchants_;
  std::vector<biotope::ObjectPlacement> champions_;
  TilesetStore& tilesets_;
};

}  // namespace vantorq
