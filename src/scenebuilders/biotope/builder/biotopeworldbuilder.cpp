/*
 * Builds the running level out of a laid-out world. The free function BuildWorld registers the
 * tilesets, then runs the builder's three steps in the order they need: validate, collect, build.
 * Collecting finds the actor and gathers merchants and champions from all maps, sorted by x, as
 * pointers into the maps, which therefore must stay in place until the build is done. Building
 * then makes the actor, the collision, the areas and the map contents before it picks from the two
 * lists. Merchants follow from the world's seed, while champions are rolled on the thread's random
 * engine.
 */
#include "scenebuilders/biotope/builder/biotopeworldbuilder.h"

#include <pcg_random.hpp>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <set>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "config/configloader.h"
#include "coreinterface/coreinterface.h"
#include "game/gameobject/globalobjectregistry.h"
#include "game/world/areaindex.h"
#include "graphics/systems/tileset/tilesetstore.h"
#include "scenebuilders/biotope/builder/biotopemapbuilder.h"
#include "scenebuilders/biotope/builder/tiledentitybuilder.h"
#include "scenebuilders/biotope/builder/tmxcollisionbuilder.h"
#include "scenebuilders/biotope/helper/tiledobjectproperties.h"
#include "util/random/easyrandom.h"
#include "util/random/uniformindexdraw.h"

namespace vantorq {

namespace {

// Stands in for the map path and the group name wherever this builder makes something itself.
constexpr const char* kSystemName = "<system>";
// The one world that may lack an actor without a warning.
constexpr const char* kMenuWorld = "menu_world";

// The types that mean something for the whole world; the map builder never
// makes entities of them.
std::set<std::string> SkippedTypes() {
  // The actor, merchants, champions and spawn areas are handled in this file; if the map builder
  // did not skip them, it would try to make them a second time.
  return {"Actor",          "physics_wall",        "npc_boundary",          "Merchant",
          "Spawn_Champion", "GenericSpawnAreaAir", "GenericSpawnAreaGround"};
}

glm::vec2 AsFloats(glm::ivec2 offset) {
  return {static_cast<float>(offset.x), static_cast<float>(offset.y)};
}

}  // namespace

namespace biotope {

// Walks the world in random steps and takes the placement near each stop. With placements at x
// 100, 900 and 2000, a length of 2500 and draws of 800, 300, 1000 and 500, the stops are 800, 1100
// and 2100. The first takes index 1, the second finds it used, the third takes index 2, and 2600
// ends the walk: the result is 1, 2.
std::vector<std::size_t> ChooseMerchantPlacements(const std::vector<ObjectPlacement>& placements,
                                                  std::uint64_t seed, std::uint32_t minDist,
                                                  std::uint32_t maxDist, std::int32_t worldLength) {
  std::vector<std::size_t> chosen;
  // Besides meaning "take all", this keeps the loop below from running forever, as draws of 0
  // would never move the distance on.
  if (minDist == 0 && maxDist == 0) {
    for (std::size_t i = 0; i < placements.size(); ++i) chosen.push_back(i);
    return chosen;
  }
  pcg32 engine(seed);
  // 64 bits: the running distance must not wrap back below the length. A
  // negative length has no place for a merchant.
  const std::uint64_t length = worldLength > 0 ? static_cast<std::uint64_t>(worldLength) : 0;
  // The first stop is already one draw away from the start of the world, so the minimum distance
  // holds there too.
  std::uint64_t distance = random::UniformIndexDraw(engine, minDist, maxDist);
  std::vector<bool> used(placements.size(), false);
  // The distance only grows and the placements are sorted by x: the closest
  // one never moves back, so the search goes on from the last.
  std::size_t closest = 0;
  while (distance < length) {
    if (!placements.empty()) {
      const auto away = [&](std::size_t i) {
        // Widened to 64 bits because the distance can exceed an int before the loop ends.
        return std::llabs(static_cast<long long>(placements[i].position.x) -
                          static_cast<long long>(distance));
      };
      while (closest + 1 < placements.size() && away(closest + 1) < away(closest)) ++closest;
      // Two stops may share a placement. The second one then adds nothing, and the walk simply
      // goes on.
      if (!used[closest]) {
        used[closest] = true;
        chosen.push_back(closest);
      }
    }
    distance += random::UniformIndexDraw(engine, minDist, maxDist);
  }
  return chosen;
}

void BuildWorld(CoreInterface* core, const layout::World& world, TilesetStore& tilesets) {
  std::vector<const TMXMap*> maps;
  for (const layout::WorldMap& entry : world.maps) maps.push_back(entry.map);
  // Must precede the build: the tile layer objects get their data from this store.
  tilesets.AddTilesets(maps);
  BiotopeWorldBuilder builder(core, world, tilesets);
  builder.ValidateWorld();
  builder.CollectBuildData();
  builder.BuildWorld();
}

namespace {
// Truncated; beyond 32 bits (a floor object far out on a map far along) the
// conversion would be undefined: the floor reaches as far as an int does.
std::int32_t WholePixels(float value) {
  // The bound is 2 to the 31st, which a float holds exactly; the largest int itself has no exact
  // float and would round up to it.
  if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  // Written as a negation so that NaN ends up here as well and never reaches the cast.
  if (!(value > -2147483648.0f)) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}
}  // namespace

// Bounds from (0, -64.5) to (1920, 0) give x 0, y -64, width 1920 and height 64, as the cast cuts
// toward zero.
TMXObject GroundFloorObject(const AABB& floorBounds) {
  TMXObject floor;
  floor.type = "physics_ground_floor";
  floor.shape = TMXObjectShapeType::Rect;
  floor.x = WholePixels(floorBounds.min.x);
  floor.y = WholePixels(floorBounds.min.y);
  // Empty bounds have no meaningful extent, so the size is left as a new TMXObject has it.
  if (!floorBounds.IsEmpty()) {
    floor.width = WholePixels(floorBounds.max.x - floorBounds.min.x);
    floor.height = WholePixels(floorBounds.max.y - floorBounds.min.y);
  }
  return floor;
}

// A spawn chance of 0.25 with a bonus of 0.5 gives 0.75; 0.75 with 0.5 is held at 1.
float ChampionChance(float spawnChance, float bonus) {
  const float chance = spawnChance + bonus;
  if (!(chance > 0.0f)) return 0.0f;  // NaN too
  return chance >= 1.0f ? 1.0f : chance;
}

}  // namespace biotope

BiotopeWorldBuilder::BiotopeWorldBuilder(CoreInterface* core, const biotope::layout::World& world,
                                         TilesetStore& tilesets)
    : core_(core), world_(world), worldLength_(world.length), tilesets_(tilesets) {}

void BiotopeWorldBuilder::ValidateWorld() const {
  // With no maps the later steps would loop over nothing and end without an error, leaving a level
  // with no content.
  if (world_.maps.empty()) VANTORQ_THROW("unable to build world from empty map list");
}

// Appends to the merchant and champion lists without clearing them, so it may run only once per
// builder. It has to run before BuildWorld, which otherwise finds no actor and empty lists.
void BiotopeWorldBuilder::CollectBuildData() {
  worldLength_ = world_.length;
  for (const biotope::layout::WorldMap& entry : world_.maps) {
    const auto [object, group] = entry.map->FindFirstObjectOfType("Actor");
    // Maps are searched in world order; the first one with an actor wins and actors on later maps
    // are ignored.
    if (object == nullptr) continue;
    actorObject_ = object;
    actorGroup_ = group;
    actorMapPath_ = entry.path;
    actorMapOffset_ = entry.offset;
    actorMap_ = entry.map;
    break;
  }
  // A missing actor is no error: BuildWorld then leaves out the player and builds the rest.
  if (actorObject_ == nullptr && world_.name != kMenuWorld) {
    VANTORQ_LOG_WARN(
        "no map in the whole layout has an actor spawn, unable to find game start. world: '"
        << world_.name << "'");
  }

  for (const biotope::layout::WorldMap& entry : world_.maps) {
    const TMXMap& map = *entry.map;
    for (const TMXObjectGroup& group : map.objectGroups) {
      if (!group.visible) continue;
      for (const TMXObject& object : group.objects) {
        const bool merchant = object.visible && object.type == "Merchant";
        // A champion's own visibility is not looked at, only its group's.
        const bool champion = object.type == "Spawn_Champion";
        if (!merchant && !champion) continue;
        // Offsets and positions are in range of a level; wrap rather than overflow.
        const glm::ivec2 position(
            static_cast<std::int32_t>(static_cast<std::uint32_t>(entry.offset.x) +
                                      static_cast<std::uint32_t>(object.x)),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(entry.offset.y) +
                                      static_cast<std::uint32_t>(object.y)));
        // The position, such as 2220 for an object at 300 on a map at 1920, serves the sorting,
        // the merchant distances and the log. The entity is built from the object and the map
        // offset instead, so both are kept.
        biotope::ObjectPlacement placement{&object, position, entry.offset, FindLayer(map, group)};
        (merchant ? merchants_ : champions_).push_back(placement);
      }
    }
  }
  // Stable: equal x keep map order, so that one seed places the same merchants.
  const auto byX = [](const biotope::ObjectPlacement& a, const biotope::ObjectPlacement& b) {
    return a.position.x < b.position.x;
  };
  // ChooseMerchantPlacements searches forward only and depends on this order.
  std::stable_sort(merchants_.begin(), merchants_.end(), byX);
  // The order matters here too: the bonus for misses builds up from left to right across the whole
  // world.
  std::stable_sort(champions_.begin(), champions_.end(), byX);
}

// Carries identifiers down the stack as CollectLayers does and stops at the first entry with the
// group's name, so the upper of two equal names decides. Below "deco <Mobs>", a group "npcs
// <Actor>" gets Actor.
rendering::DrawLayer BiotopeWorldBuilder::FindLayer(const TMXMap& map,
                                                    const TMXObjectGroup& group) {
  rendering::DrawLayer current = rendering::DrawLayer::LAST;
  for (auto entry = map.layerOrder.rbegin(); entry != map.layerOrder.rend(); ++entry) {
    const biotope::LayerIdentifier id = biotope::GetLayerIdentifier(entry->name);
    if (id.layer != rendering::DrawLayer::LAST) current = id.layer;
    // An object group's entry counts only if its name has an identifier, in line with
    // CollectLayers, which ignores groups without one.
    if ((id.present || entry->kind != TMXLayerKind::ObjectGroup) && entry->name == group.name) {
      return current;
    }
  }
  // Champion groups come through here as well and then also land on the Merchant layer.
  VANTORQ_LOG_WARN("no valid layer for merchant object '" << group.name << "' on map '" << map.path
                                                          << "'");
  return rendering::DrawLayer::Merchant;
}

// The collision and entity builders are shared by all maps; the collision builder gathers the
// floor bounds of the whole world this way.
void BiotopeWorldBuilder::BuildWorld() {
  TmxCollisionBuilder collision;
  TiledEntityBuilder entities(core_, world_.seed);
  BiotopeMapBuilder maps(core_, SkippedTypes());

  if (actorObject_ != nullptr) {
    // A factory that refuses it has logged why.
    GameObject* actor = entities.BuildEntityInternal(kSystemName, kSystemName, *actorObject_,
                                                     AsFloats(actorMapOffset_),
                                                     rendering::DrawLayer::Actor, {}, false);
    // The actor comes first so that this failure stops the build before any collision, area or map
    // content exists.
    if (actor == nullptr) VANTORQ_THROW("unable to create actor object");
    GlobalObjectRegistry& registry = GlobalObjectRegistry::Get();
    // The registry is global and may still watch the player of an earlier world.
    registry.player.Reset();
    registry.player.Watch(actor);
  }

  physics::PhysicsWorld& physics = core_->GetPhysicsWorld();
  for (const biotope::layout::WorldMap& entry : world_.maps) {
    collision.BuildCollision(physics, *entry.map, static_cast<std::uint32_t>(entry.offset.x));
  }

  // Has to follow the loop, since the floor bounds are complete only after the last map. The
  // offset is 0 because the bounds already span the maps at their places in the world.
  collision.BuildCollisionByTmxObject(
      physics, biotope::GroundFloorObject(collision.GetFloorBounds()), 0, kSystemName);

  BuildSpawnAreas();

  for (const biotope::layout::WorldMap& entry : world_.maps) {
    maps.BuildMap(*entry.map, static_cast<std::uint32_t>(entry.offset.x), entities, tilesets_);
  }

  // The indices refer to merchants_, which must not change between the choice and its use.
  for (const std::size_t index : biotope::ChooseMerchantPlacements(
           merchants_, world_.seed, world_.merchantMinDist, world_.merchantMaxDist, worldLength_)) {
    const biotope::ObjectPlacement& placement = merchants_[index];
    entities.BuildEntityInternal(kSystemName, kSystemName, *placement.object,
                                 AsFloats(placement.mapOffset), placement.layer, {}, true);
  }

  // Carried from one champion to the next, also across maps. With spawn chances of 0.25 and an
  // increase of 0.125, the rolls go 0.25, 0.375, 0.5 until one succeeds; the next starts at 0.25
  // again.
  float bonus = 0.0f;
  // Not seeded from the world here, so the seed that fixes the merchants does not fix the
  // champions.
  random::Engine& engine = random::GetThreadEngine();
  for (const biotope::ObjectPlacement& placement : champions_) {
    const float chance = biotope::ChampionChance(biotope::GetSpawnChance(*placement.object), bonus);
    if (random::Chance(chance, engine)) {
      entities.BuildEntityInternal(kSystemName, kSystemName, *placement.object,
                                   AsFloats(placement.mapOffset), placement.layer, {}, true);
      VANTORQ_LOG_DEBUG("spawning champ at [" << placement.position.x << ", "
                                              << placement.position.y
                                              << "]. (true at chance: " << chance * 100.0f << "%)");
      // The won roll resets the bonus, whether or not the call above made an entity.
      bonus = 0.0f;
    } else {
      bonus += config::GetValue("game.cvar.champion.random_increase").as<float>();
    }
  }
}

void BiotopeWorldBuilder::BuildSpawnAreas() {
  std::unique_ptr<AreaIndex>& index = core_->GetAreaIndex();
  // An index the core already has is kept, and the areas are added to what it holds.
  if (!index) index = std::make_unique<AreaIndex>();
  for (const biotope::layout::WorldMap& entry : world_.maps) {
    // Hidden groups and objects count: areas are never drawn.
    for (const TMXObjectGroup& group : entry.map->objectGroups) {
      for (const TMXObject& object : group.objects) {
        const bool air = object.type == "GenericSpawnAreaAir";
        if (!air && object.type != "GenericSpawnAreaGround") continue;
        if (object.shape != TMXObjectShapeType::Rect) {
          VANTORQ_LOG_WARN("invalid spawn area, object '"
                           << object.name << "' on layer '" << group.name << "' at map '"
                           << entry.path << "', only rect type is supported");
          continue;
        }
        AABB box;
        box.min = {0.0f, 0.0f};
        box.max = {static_cast<float>(object.width), static_cast<float>(object.height)};
        // Only a box that is not empty moves; an inside-out one goes in as it is.
        if (object.width >= 0 && object.height >= 0) {
          // Summed in 64 bits, as offset plus x could overflow an int. An area 200 wide at x 300
          // on a map at 1920 spans 2220 to 2420.
          const glm::vec2 shift(
              static_cast<float>(std::int64_t{entry.offset.x} + std::int64_t{object.x}),
              static_cast<float>(object.y));
          box.min += shift;
          box.max += shift;
        }
        // The index holds no inside-out box: refused, and said so.
        if (!index->Insert(box, air ? kAirSpawnArea : kGroundSpawnArea)) {
          VANTORQ_LOG_WARN("invalid spawn area, object '"
                           << object.name << "' on layer '" << group.name << "' at map '"
                           << entry.path << "', its width and height must not be negative");
        }
      }
    }
  }
}

}  // namespace vantorq
