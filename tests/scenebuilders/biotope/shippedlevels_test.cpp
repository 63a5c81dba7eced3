// The shipped levels: world.toml, the maps scripts/make_maps.py wrote and the
// record it kept of them (data/shipped_maps.json), read back through the game's
// own readers; and the resource group files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/log/log.h"
#include "game/entityfactory/compiler/entityblueprint.h"
#include "game/entityfactory/entityfactory.h"
#include "game/valueparsing/valueconverter.h"
#include "graphics/systems/tileset/tilesetstore.h"
#include "graphics/util/texturelookup.h"
#include "logcapture.h"
#include "scenebuilders/biotope/builder/biotopeworldbuilder.h"
#include "scenebuilders/biotope/helper/biotoperesourceloadadder.h"
#include "scenebuilders/biotope/helper/tmxstore.h"
#include "scenebuilders/biotope/layouter/biotopelayouter.h"
#include "scenebuilders/biotope/parser/biotopeworldparser.h"
#include "util/image/imageiofunctions.h"
#include "util/tmxloader/tmxparser.h"
#include "util/tomlhelperfunctions/tomlhelperfunctions.h"

namespace vantorq {
namespace {

using nlohmann::json;

class ShippedLevels : public ::testing::Test {
 protected:
  ShippedLevels() {
    for (const char* shipped :
         {"assets/maps", "assets/config/world.toml", "assets/textures/tilesets/levels.png"}) {
      dir.CopyFromSource(shipped);
    }
    record = json::parse(test::ReadWholeFile(test::SourceDir() /
                                             "tests/scenebuilders/biotope/data/shipped_maps.json"));
  }

  // Every shipped map through the store, warnings counted.
  void LoadAll() {
    for (const auto& [path, expected] : record["maps"].items()) store.AddMap(path);
  }

  std::vector<std::string> Warnings() const {
    std::vector<std::string> texts;
    for (const auto& r : log.Records()) {
      if (r.level >= logging::kWarn) texts.push_back(r.message);
    }
    return texts;
  }

  test::TempWorkdir dir;
  test::LogCapture log;
  json record;
  TmxStore store;
};

TEST_F(ShippedLevels, TheWorldDescriptionReadsWithoutAWarningAndNamesEveryShippedMap) {
  std::ifstream file("assets/config/world.toml");
  ASSERT_TRUE(file);
  const BiotopeWorldParser parser(file);
  EXPECT_EQ(Warnings(), std::vector<std::string>{});

  std::set<std::string> worlds;
  for (const auto& world : parser.GetWorldDefinitions()) worlds.insert(world.name);
  EXPECT_EQ(worlds, (std::set<std::string>{"default", "firstrun", "menu_world"}));

  std::set<std::string> named;
  for (const auto& definition : parser.GetBiotopeDefinitions()) {
    named.insert(definition.maps.begin(), definition.maps.end());
  }
  for (const auto& transition : parser.GetTransitions()) named.insert(transition.map);
  std::set<std::string> shipped;
  for (const auto& [path, expected] : record["maps"].items()) shipped.insert(path);
  EXPECT_EQ(named, shipped);

  // Each game world needs a way in and out of every group it can meet.
  for (const auto& world : parser.GetWorldDefinitions()) {
    const auto needed = parser.GetNeededWorldTransitions(world);
    EXPECT_EQ(needed.empty(), world.name == "menu_world") << world.name;
    for (const auto& transition : needed) EXPECT_TRUE(shipped.count(transition.map));
  }
}

TEST_F(ShippedLevels, MapsHoldWhatTheScriptWrote) {
  LoadAll();
  EXPECT_EQ(Warnings(), std::vector<std::string>{});
  const json& tileset = record["tileset"];
  const auto image = LoadImage(tileset["image"].get<std::string>());
  EXPECT_EQ(image.width, tileset["width"].get<int>());
  EXPECT_EQ(image.height, tileset["height"].get<int>());

  for (const auto& [path, expected] : record["maps"].items()) {
    SCOPED_TRACE(path);
    const TMXMap& map = *store.GetMap(path);
    EXPECT_EQ(map.width, expected["width"].get<int>());
    EXPECT_EQ(map.height, expected["height"].get<int>());
    EXPECT_EQ(map.tileWidth, expected["tileWidth"].get<int>());
    EXPECT_EQ(map.tileHeight, map.tileWidth);

    ASSERT_EQ(map.tilesets.size(), 1u);
    const TMXTileset& used = map.tilesets[0];
    EXPECT_EQ(std::filesystem::path(map.path).parent_path() / used.imageSource,
              std::filesystem::path("assets/maps/../textures/tilesets/levels.png"));
    EXPECT_EQ(used.imageWidth, image.width);
    EXPECT_EQ(used.imageHeight, image.height);
    EXPECT_EQ(used.tileCount, tileset["tileCount"].get<int>());

    std::vector<std::string> layers;
    for (const auto& info : map.layerOrder) layers.push_back(info.name);
    EXPECT_EQ(layers, expected["layers"].get<std::vector<std::string>>());
    for (const TMXTileLayer& layer : map.tileLayers) {
      int cells = 0;
      for (std::uint32_t tile : layer.tiles) {
        const std::uint32_t id = tile & kTMXIdMask;
        if (id == 0) continue;
        ++cells;
        EXPECT_LT(id, static_cast<std::uint32_t>(used.firstGid + used.tileCount)) << layer.name;
      }
      EXPECT_EQ(cells, expected["cells"][layer.name].get<int>()) << layer.name;
    }
    std::map<std::string, int> objects;
    for (const TMXObjectGroup& group : map.objectGroups) {
      for (const TMXObject& object : group.objects) ++objects[object.type];
    }
    EXPECT_EQ(objects, (expected["objects"].get<std::map<std::string, int>>()));
  }
}

// A game world lays out whole whatever its seed: no stretch of a biotope runs
// out of maps before its length, no point of interest runs out of fill. And
// every merchant and champion of the shipped maps finds its draw layer.
TEST_F(ShippedLevels, GameWorldsLayOutWithoutAWarningWhateverTheSeedAndPlacementsHaveALayer) {
  std::ifstream file("assets/config/world.toml");
  const BiotopeWorldParser parser(file);
  std::size_t layouts = 0;
  for (const auto& world : parser.GetWorldDefinitions()) {
    if (world.name == "menu_world") continue;
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
      auto seeded = world;
      // A world with a seed of its own is laid out with it alone.
      if (world.seed == 0) seeded.seed = seed;
      biotope::layout::BiotopeLayouter(parser, seeded, store).BuildWorld();
      ++layouts;
      ASSERT_EQ(Warnings(), std::vector<std::string>{}) << world.name << " seed " << seeded.seed;
      if (world.seed != 0) break;
    }
  }
  EXPECT_EQ(layouts, 301u);

  for (const auto& [path, expected] : record["maps"].items()) {
    if (!store.HasMap(path)) store.AddMap(path);
  }
  std::size_t placements = 0;
  for (const auto& [path, map] : store.GetMaps()) {
    for (const TMXObjectGroup& group : map.objectGroups) {
      const auto placed = std::count_if(group.objects.begin(), group.objects.end(), [](auto& o) {
        return o.type == "Merchant" || o.type == "Spawn_Champion";
      });
      if (placed == 0) continue;
      placements += static_cast<std::size_t>(placed);
      BiotopeWorldBuilder::FindLayer(map, group);
      EXPECT_EQ(Warnings(), std::vector<std::string>{}) << path;
      log.Clear();
    }
  }
  EXPECT_GE(placements, 5u);
}

// The collision is exactly what the terrain draws, maps join at the common
// ground height, and whatever stands in a map stands on its ground.
class ShippedGeometry : public ShippedLevels {
 protected:
  ShippedGeometry() {
    const json& tiles = record["tileset"]["tiles"];
    full = tiles["full"].get<std::set<std::uint32_t>>();
    platform = tiles["platform"].get<std::set<std::uint32_t>>();
    slope = tiles["slope"].get<std::set<std::uint32_t>>();
    thickness = record["tileset"]["platformThickness"].get<float>();
  }

  // Solid as drawn: whole cells, platform tops and the solid half of slopes.
  bool DrawnSolidAt(const TMXMap& map, glm::vec2 p) const {
    const TMXTileLayer& terrain = map.tileLayers.at(1);
    const float size = static_cast<float>(map.tileWidth);
    const int column = static_cast<int>(std::floor(p.x / size));
    const int row = static_cast<int>(std::floor(p.y / size));
    if (column < 0 || column >= map.width || row < 0 || row >= map.height) return false;
    const std::uint32_t cell =
        terrain.tiles[static_cast<std::size_t>((map.height - 1 - row) * map.width + column)];
    const std::uint32_t id = cell & kTMXIdMask;
    float x = p.x - static_cast<float>(column) * size, y = p.y - static_cast<float>(row) * size;
    if (full.count(id)) return true;
    if (platform.count(id)) return y >= size - thickness;
    if (!slope.count(id)) return false;
    // The slope rises to the right, solid below the diagonal, before flips.
    if (cell & kTMXFlipHorizontal) x = size - x;
    if (cell & kTMXFlipVertical) y = size - y;
    return y < x;
  }

  static bool CollisionAt(const TMXMap& map, glm::vec2 p) {
    bool inside = false;
    map.ForEachObjectOfType("physics_wall", [&](const TMXObject* o, const TMXObjectGroup*) {
      if (o->shape == TMXObjectShapeType::Rect) {
        inside = p.x > o->x && p.x < o->x + o->width && p.y > o->y && p.y < o->y + o->height;
      } else {
        // Crossings of a ray to the right with the polygon's edges.
        const auto& pts = o->points;
        for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
          const glm::vec2 a(o->x + pts[i].x, o->y + pts[i].y), b(o->x + pts[j].x, o->y + pts[j].y);
          if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
          }
        }
      }
      return inside;
    });
    return inside;
  }

  // A column open to the sky: a row above the ground with neither terrain
  // nor back wall, where the sky shows.
  static bool OpenToTheSky(const TMXMap& map, int column) {
    constexpr int kGround = 4;  // tiles
    const TMXTileLayer& back = map.tileLayers.at(0);
    const TMXTileLayer& terrain = map.tileLayers.at(1);
    for (int row = kGround; row < map.height; ++row) {
      const std::size_t cell =
          static_cast<std::size_t>((map.height - 1 - row) * map.width + column);
      if (back.tiles[cell] == 0 && terrain.tiles[cell] == 0) return true;
    }
    return false;
  }

  // What the camera shows beside the robot on a 1920 px screen: half of it,
  // and the mouse pulls it a quarter of that further. The robot meets a
  // gate with its front, this far from its middle.
  static constexpr float kView = 1200.0f;
  static constexpr float kFront = 24.0f;

  std::set<std::uint32_t> full, platform, slope;
  float thickness = 0;
};

TEST_F(ShippedGeometry, CollisionMatchesTheDrawnTerrainEverywhere) {
  LoadAll();
  // Sixteen points in every cell, none on a slope's diagonal either way round.
  const float xs[] = {8, 24, 40, 56}, ys[] = {12, 28, 44, 60};
  for (const auto& [path, expected] : record["maps"].items()) {
    const TMXMap& map = *store.GetMap(path);
    ASSERT_EQ(map.tileLayers.size(), 3u) << path;
    int mismatches = 0;
    for (int column = 0; column < map.width; ++column) {
      for (int row = 0; row < map.height; ++row) {
        for (float dx : xs) {
          for (float dy : ys) {
            const glm::vec2 p(column * map.tileWidth + dx, row * map.tileHeight + dy);
            if (DrawnSolidAt(map, p) != CollisionAt(map, p) && ++mismatches <= 3) {
              ADD_FAILURE() << path << ": drawn " << DrawnSolidAt(map, p) << ", collision "
                            << CollisionAt(map, p) << " at " << p.x << ", " << p.y;
            }
          }
        }
      }
    }
  }
}

TEST_F(ShippedGeometry, MapsJoinAtTheGroundHeightAndThingsStandOnTheGround) {
  LoadAll();
  constexpr int kGround = 4;  // tiles
  for (const auto& [path, expected] : record["maps"].items()) {
    SCOPED_TRACE(path);
    const TMXMap& map = *store.GetMap(path);
    const float size = static_cast<float>(map.tileWidth);
    for (const char* side : {"left", "right"}) {
      if (!expected["joins"][side].get<bool>()) continue;
      const float x = std::string(side) == "left" ? 1.0f : map.width * size - 1.0f;
      EXPECT_TRUE(CollisionAt(map, {x, kGround * size - 1})) << side;
      // Room for the robot to walk on into the next map.
      for (float y = kGround * size + 1; y < (kGround + 2) * size; y += 16) {
        EXPECT_FALSE(CollisionAt(map, {x, y})) << side << " at " << y;
      }
    }
    const std::set<std::string> floating = {"GenericSpawnAreaAir", "GenericSpawnAreaGround",
                                            "DrHover", "Odin", "Quarrow",
                                            // It hovers over its spots so that its
                                            // lasers' downward ray meets the floor.
                                            "Voice", "VoiceSpot", "physics_wall", "npc_boundary",
                                            "physics_ground_floor", "Lift", "DroneSpawnPoint",
                                            // Where a boss hall's camera looks.
                                            "HallView"};
    for (const TMXObjectGroup& group : map.objectGroups) {
      for (const TMXObject& o : group.objects) {
        if (floating.count(o.type)) continue;
        const float middle = o.x + o.width / 2.0f;
        EXPECT_TRUE(CollisionAt(map, {middle, o.y - 4.0f})) << o.type << " " << o.name;
        EXPECT_FALSE(CollisionAt(map, {middle, o.y + o.height / 2.0f})) << o.type << " " << o.name;
      }
    }
  }
}

// A boss's hall wakes its boss by a trigger the robot cannot pass over: it
// reaches from the floor to the ceiling, so that a jump from a platform does
// not carry the robot past it, the boss asleep and the doors open.
TEST_F(ShippedGeometry, BossWakeUpTriggersReachFromTheFloorToTheCeiling) {
  LoadAll();
  int triggers = 0;
  for (const auto& [path, expected] : record["maps"].items()) {
    const TMXMap& map = *store.GetMap(path);
    map.ForEachObjectOfType(
        "Trigger", [&, &path = path](const TMXObject* o, const TMXObjectGroup*) {
          const std::string suffix = "_wakeup";
          if (o->name.size() < suffix.size() ||
              o->name.compare(o->name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            return false;
          }
          ++triggers;
          for (float x : {o->x + 1.0f, o->x + o->width / 2.0f, o->x + o->width - 1.0f}) {
            EXPECT_TRUE(CollisionAt(map, {x, o->y - 4.0f})) << path << " " << o->name << " floor";
            EXPECT_TRUE(CollisionAt(map, {x, o->y + o->height + 4.0f}))
                << path << " " << o->name << " ceiling";
          }
          return false;  // on to the next
        });
  }
  EXPECT_EQ(triggers, 4) << "the halls of the guardian, the quarrow, the league boss and the voice";
}

// No enemy that chased the robot follows it into a boss's hall: in every
// game world, outside each door of a hall an npc boundary (which the
// enemies' bodies meet and the robot's passes) closes the opening from the
// floor up to the wall over the door, at the edge of the hall's map or of
// the map beside it.
TEST_F(ShippedGeometry, NoEnemyCanFollowTheRobotIntoABossHall) {
  LoadAll();
  std::ifstream file("assets/config/world.toml");
  const BiotopeWorldParser parser(file);
  constexpr float kTile = 64.0f;
  std::set<std::string> halls;
  for (const auto& definition : parser.GetWorldDefinitions()) {
    if (definition.name == "menu_world") continue;
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
      auto seeded = definition;
      if (definition.seed == 0) seeded.seed = seed;
      const biotope::layout::World world =
          biotope::layout::BiotopeLayouter(parser, seeded, store).BuildWorld();
      // The level's npc boundaries: left, right, bottom, top.
      std::vector<glm::vec4> fences;
      for (const auto& entry : world.maps) {
        entry.map->ForEachObjectOfType(
            "npc_boundary", [&, &entry = entry](const TMXObject* o, const TMXObjectGroup*) {
              const float x = static_cast<float>(entry.offset.x) + o->x;
              if (o->shape == TMXObjectShapeType::Rect)
                fences.emplace_back(x, x + o->width, o->y, o->y + o->height);
              return false;
            });
      }
      for (const auto& entry : world.maps) {
        bool hall = false;
        entry.map->ForEachObjectOfType("Trigger", [&](const TMXObject* o, const TMXObjectGroup*) {
          hall = hall || o->name.ends_with("_wakeup");
          return hall;
        });
        if (!hall) continue;
        halls.insert(entry.path);
        const auto left = static_cast<float>(entry.offset.x);
        const float right = left + static_cast<float>(biotope::layout::MapLength(*entry.map));
        entry.map->ForEachObjectOfType(
            "Door", [&, &entry = entry](const TMXObject* door, const TMXObjectGroup*) {
              const float x0 = left + door->x, x1 = x0 + door->width;
              const bool leftDoor = x0 - left < right - x1;
              SCOPED_TRACE(testing::Message() << world.name << " seed " << world.seed << ": "
                                              << entry.path << (leftDoor ? " left" : " right"));
              EXPECT_TRUE(CollisionAt(
                  *entry.map, {door->x + door->width / 2.0f, door->y + door->height + 4.0f}))
                  << "no wall over the door";
              // Outside the door, at most a tile beyond the hall's edge.
              const float from = leftDoor ? left - kTile : x1, to = leftDoor ? x0 : right + kTile;
              EXPECT_TRUE(std::any_of(fences.begin(), fences.end(), [&](const glm::vec4& f) {
                return f.x >= from && f.y <= to && f.z <= door->y && f.w >= door->y + door->height;
              })) << "the door's opening is open to the enemies";
              return false;  // on to the next
            });
      }
      if (definition.seed != 0) break;
    }
  }
  EXPECT_EQ(halls.size(), 4u) << "the halls of the guardian, the quarrow, the league boss and "
                                 "the voice";
}

// The guardian's summons drop from the fixed world height of 1500 px (maps
// lie on the world's y axis as they are): in its hall that is above the
// floor line its bounds stand on, below the ceiling and clear of every
// platform between the bounds.
TEST_F(ShippedGeometry, TheGuardiansDropHeightLiesInsideItsHall) {
  LoadAll();
  constexpr float kDropHeight = 1500.0f;
  const TMXMap& map = *store.GetMap("assets/maps/arena.tmx");
  std::vector<const TMXObject*> bounds;
  map.ForEachObjectOfType("ArenaBound", [&](const TMXObject* o, const TMXObjectGroup*) {
    bounds.push_back(o);
    return false;
  });
  ASSERT_EQ(bounds.size(), 2u);
  const float left = std::min(bounds[0]->x, bounds[1]->x);
  const float right = std::max(bounds[0]->x, bounds[1]->x);
  for (const TMXObject* bound : bounds) EXPECT_LT(bound->y, kDropHeight) << bound->name;
  EXPECT_LT(kDropHeight, static_cast<float>(map.height * map.tileHeight));
  for (float x = left; x <= right; x += 16.0f)
    EXPECT_FALSE(CollisionAt(map, {x, kDropHeight})) << "at " << x;
}

// The sky of a building, a cave or the arena shows only over open ground,
// where it is wrong: its gate stands where no open column is in view any more,
// whichever way the robot passes it.
TEST_F(ShippedGeometry, TheSkyOfAnInsideChangesOnlyWhereNoOpenSkyIsInView) {
  LoadAll();
  constexpr float kReach = kView + kFront;
  int gates = 0;
  for (const auto& [path, expected] : record["maps"].items()) {
    const TMXMap& map = *store.GetMap(path);
    const float size = static_cast<float>(map.tileWidth);
    for (const char* type : {"SceneryGateFactory", "SceneryGateCaverns", "SceneryGateArena"}) {
      map.ForEachObjectOfType(type, [&, &path = path](const TMXObject* gate,
                                                      const TMXObjectGroup*) {
        ++gates;
        for (int column = 0; column < map.width; ++column) {
          if (!OpenToTheSky(map, column)) continue;
          const float left = static_cast<float>(column) * size, right = left + size;
          const float apart = right <= gate->x ? gate->x - right : left - (gate->x + gate->width);
          EXPECT_GE(apart, kReach) << path << " " << type << " open column " << column;
        }
        return false;  // on to the next
      });
    }
  }
  EXPECT_EQ(gates, 5) << "from the outskirts, between the factory and the caverns, to the arena";
}

// On the way through a transition, left to right as a world runs, the sky up
// is the one of the last gate the robot passed, or the one it came in with:
// its group's before (at a world's start the outskirts'). Wherever open ground
// is in view that must be the outskirts' sky, the ground of the outskirts
// beside the map counted too, and the robot leaves with the sky of the group
// after (at a world's end the outskirts').
TEST_F(ShippedGeometry, OpenGroundOnTheWayThroughATransitionShowsTheOutskirtsSky) {
  LoadAll();
  std::ifstream file("assets/config/world.toml");
  const BiotopeWorldParser parser(file);
  auto sky = [](std::string group) {  // as its gate names it
    if (group.empty()) group = "outskirts";
    group[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(group[0])));
    return group;
  };
  std::size_t walks = 0;
  for (const BiotopeTransition& transition : parser.GetTransitions()) {
    ++walks;
    const std::string way = transition.from + " to " + transition.to + " " + transition.map;
    const TMXMap& map = *store.GetMap(transition.map);
    const float size = static_cast<float>(map.tileWidth);
    // Where the robot's middle is when its front meets a gate, and its sky.
    std::vector<std::pair<float, std::string>> gates;
    for (const char* biotope : {"Outskirts", "Factory", "Caverns", "Arena"}) {
      map.ForEachObjectOfType(std::string("SceneryGate") + biotope,
                              [&](const TMXObject* gate, const TMXObjectGroup*) {
                                gates.emplace_back(gate->x - kFront, biotope);
                                return false;
                              });
    }
    std::sort(gates.begin(), gates.end());
    std::vector<int> open;
    if (transition.from == "outskirts") open.push_back(-1);
    for (int column = 0; column < map.width; ++column) {
      if (OpenToTheSky(map, column)) open.push_back(column);
    }
    if (transition.to == "outskirts") open.push_back(map.width);

    std::set<int> seen;  // one failure a column
    std::string up;
    for (float robot = -kView; robot <= static_cast<float>(map.width) * size + kView; robot += 8) {
      up = sky(transition.from);
      for (const auto& [at, biotope] : gates) {
        if (robot >= at) up = biotope;
      }
      if (up == "Outskirts") continue;
      for (int column : open) {
        const float left = static_cast<float>(column) * size, right = left + size;
        if (left < robot + kView && right > robot - kView && seen.insert(column).second) {
          ADD_FAILURE() << way << ": open column " << column << " in view under the " << up
                        << " sky from " << robot << " px";
        }
      }
    }
    EXPECT_EQ(up, sky(transition.to)) << way;
  }
  EXPECT_EQ(walks, 9u);
}

// The objects of the map that the wiring of its objects names: the targets
// of triggers that look for a name, teleporters' arrival objects and the
// path objects of path followers; and the placeholders of the parallax
// groups in some shipped map. Every map object's type is an entity of the
// shipped definitions, except those whose definitions come with the enemies.
TEST_F(ShippedLevels, MapObjectsNameObjectsOfTheirMapAndShippedEntities) {
  LoadAll();
  EntityFactory factory;
  factory.LoadDefinitions(test::SourceDir() / "assets/config/entity/main.vscm",
                          test::SourceDir() / "assets/config/entity/interfaces.vscm");
  const std::set<std::string> later = {"Brawler",
                                       "DrHover",
                                       "Actor",
                                       "Merchant",
                                       "GenericSpawnAreaGround",
                                       "GenericSpawnAreaAir",
                                       "physics_wall",
                                       "npc_boundary",
                                       "physics_ground_floor"};
  std::set<std::string> everyName;
  std::size_t checked = 0;
  for (const auto& [path, expected] : record["maps"].items()) {
    const TMXMap& map = *store.GetMap(path);
    std::set<std::string> names;
    for (const TMXObjectGroup& group : map.objectGroups) {
      for (const TMXObject& o : group.objects) names.insert(o.name);
    }
    everyName.insert(names.begin(), names.end());
    for (const TMXObjectGroup& group : map.objectGroups) {
      for (const TMXObject& o : group.objects) {
        if (!later.count(o.type)) {
          EXPECT_NE(factory.GetBlueprint(o.type), nullptr) << path << ": " << o.type;
        }
        auto property = [&](const char* key) -> std::string {
          const auto found = o.properties.find(key);
          return found == o.properties.end() ? "" : found->second;
        };
        const std::string scope = property("@TriggerComponent#scope");
        const std::string target = property("@TriggerComponent#targetName");
        if (!target.empty() && scope != "Self" && scope != "User") {
          EXPECT_TRUE(names.count(target)) << path << ": " << o.name << " -> " << target;
          ++checked;
        }
        for (const char* key :
             {"@TeleportToTargetComponent#targetName", "@FollowPathComponent#pathObjectName"}) {
          const std::string named = property(key);
          if (named.empty()) continue;
          EXPECT_TRUE(names.count(named)) << path << ": " << o.name << " -> " << named;
          ++checked;
        }
        // The bosses' arena objects: their bounds and the doors they shut are
        // objects of their own map.
        for (const char* key : {"@GuardianBehaviourComponent#leftAreaBoundaryObject",
                                "@GuardianBehaviourComponent#rightAreaBoundaryObject",
                                "@GuardianBehaviourComponent#boundaryDoorObjectName",
                                "@QuarrowBehaviourComponent#leftAreaBoundaryObject",
                                "@QuarrowBehaviourComponent#rightAreaBoundaryObject"}) {
          const std::string named = property(key);
          if (named.empty()) continue;
          EXPECT_TRUE(names.count(named)) << path << ": " << o.name << " -> " << named;
          ++checked;
        }
        for (const char* key : {"@QuarrowBehaviourComponent#activateOnWakeupObjects",
                                "@LeagueBehaviourComponent#activateOnWakeupObjects"}) {
          const std::string list = property(key);
          if (list.empty()) continue;
          const auto named = ValueConverter<std::vector<std::string>>::Convert(list);
          EXPECT_FALSE(named.empty()) << path << ": " << o.name;
          for (const std::string& name : named) {
            EXPECT_TRUE(names.count(name)) << path << ": " << o.name << " -> " << name;
            ++checked;
          }
        }
        // A voice boss teleports between objects of its own map and shuts its doors.
        const EntityBlueprint* blueprint = factory.GetBlueprint(o.type);
        if (blueprint != nullptr && blueprint->components.count("@VoiceBehaviourComponent")) {
          const auto& voice = blueprint->components.at("@VoiceBehaviourComponent");
          auto setting = [&](const char* key) {
            const std::string own =
                property(("@VoiceBehaviourComponent#" + std::string(key)).c_str());
            return own.empty() ? voice.at(key) : own;
          };
          auto named =
              ValueConverter<std::vector<std::string>>::Convert(setting("activateOnWakeupObjects"));
          named.push_back(ValueConverter<std::string>::Convert(setting("teleportTargetName")));
          for (const std::string& n : named) {
            EXPECT_TRUE(names.count(n)) << path << ": " << o.name << " -> " << n;
            ++checked;
          }
        }
      }
    }
  }
  EXPECT_GE(checked, 3u);
  for (const auto& [name, blueprint] : factory.GetBlueprints()) {
    const auto builder = blueprint.components.find("@ParallaxBuilderComponent");
    if (builder == blueprint.components.end()) continue;
    const auto groups = ValueConverter<std::map<std::string, std::vector<std::string>>>::Convert(
        builder->second.at("parallaxTargetObjectNames"));
    for (const auto& [group, placeholders] : groups) {
      for (const std::string& placeholder : placeholders) {
        EXPECT_TRUE(everyName.count(placeholder)) << name << " " << group << ": " << placeholder;
      }
    }
  }
}

// Chests stand in the maps, with the loot of both chest tables, and one in
// the map every game world begins with; their tables are shipped.
TEST_F(ShippedLevels, ChestsOfBothLootTablesStandInTheMaps) {
  LoadAll();
  EntityFactory factory;
  factory.LoadDefinitions(test::SourceDir() / "assets/config/entity/main.vscm",
                          test::SourceDir() / "assets/config/entity/interfaces.vscm");
  const EntityBlueprint* chest = factory.GetBlueprint("Chest");
  ASSERT_NE(chest, nullptr);
  const std::string lootKey = "@ChestSpawnLootComponent";
  const std::string standard = chest->components.at(lootKey).at("lootSlots");
  const auto spawnTables =
      toml::ParseText(test::ReadWholeFile(test::SourceDir() / "assets/config/spawntable.toml"));
  const std::regex slot(R"re(\{\s*[\d.]+\s*,\s*(\w+)\s*\})re");
  std::map<std::string, std::size_t> byTable;
  std::set<std::string> mapsWithChests;
  for (const auto& [path, expected] : record["maps"].items()) {
    for (const TMXObjectGroup& group : store.GetMap(path)->objectGroups) {
      for (const TMXObject& o : group.objects) {
        if (o.type != "Chest") continue;
        const auto own = o.properties.find(lootKey + "#lootSlots");
        const std::string slots = own == o.properties.end() ? standard : own->second;
        std::smatch match;
        ASSERT_TRUE(std::regex_search(slots, match, slot)) << path << ": " << slots;
        EXPECT_TRUE(spawnTables->contains(match[1])) << path << ": " << match[1];
        ++byTable[match[1]];
        mapsWithChests.insert(path);
      }
    }
  }
  EXPECT_GE(byTable["chest_common"], 3u);
  EXPECT_GE(byTable["chest_rare"], 2u);
  EXPECT_TRUE(mapsWithChests.count("assets/maps/entrance.tmx"));
}

// --- the first game's economy ------------------------------------------------------------

// What one roll of a shipped spawn table throws out: the scrap (coins) and
// circuits (gems) it brings at least and on average.
struct Haul {
  float leastCoins = 0.0f, coins = 0.0f, gems = 0.0f;
};

class Economy {
 public:
  Economy()
      : tables_(toml::ParseText(
            test::ReadWholeFile(test::SourceDir() / "assets/config/spawntable.toml"))) {}

  // "count name weight", "count name", "name weight" or "name"; "(table)"
  // rolls that table.
  Haul Roll(const std::string& table) const {
    Haul haul;
    const auto list = tables_->get_table(table)
                          ? tables_->get_table(table)->get_array_of<std::string>("list")
                          : cpptoml::option<std::vector<std::string>>();
    EXPECT_TRUE(list) << "no spawn table " << table;
    if (!list || list->empty()) return haul;
    float weights = 0.0f;
    haul.leastCoins = std::numeric_limits<float>::infinity();
    for (const std::string& entry : *list) {
      std::istringstream words(entry);
      std::vector<std::string> parts;
      for (std::string word; words >> word;) parts.push_back(word);
      auto number = [](const std::string& text) {
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c)) || c == '.';
        });
      };
      float count = 1.0f, weight = 1.0f;
      std::size_t name = 0;
      if (parts.size() > 1 && number(parts[0])) {
        count = std::stof(parts[0]);
        name = 1;
      }
      if (parts.size() > name + 1) weight = std::stof(parts[name + 1]);
      Haul one;
      const std::string& what = parts[name];
      if (what.front() == '(') {
        one = Roll(what.substr(1, what.size() - 2));
      } else {
        one.leastCoins = one.coins = what == "Coin" ? 1.0f : 0.0f;
        one.gems = what == "Gem" ? 1.0f : 0.0f;
      }
      haul.leastCoins = std::min(haul.leastCoins, count * one.leastCoins);
      haul.coins += weight * count * one.coins;
      haul.gems += weight * count * one.gems;
      weights += weight;
    }
    haul.coins /= weights;
    haul.gems /= weights;
    return haul;
  }

  // What a loot component's slots and tables throw out: each slot by its
  // chance, each table always.
  Haul Loot(const std::unordered_map<std::string, std::string>& loot) const {
    Haul haul;
    const std::regex slot(R"re(\{\s*([\d.]+)\s*,\s*(\w+)\s*\})re");
    for (const char* key : {"lootSlots", "dropSlots"}) {
      const auto found = loot.find(key);
      if (found == loot.end()) continue;
      for (std::sregex_iterator it(found->second.begin(), found->second.end(), slot), end;
           it != end; ++it) {
        const float chance = std::stof((*it)[1]);
        const Haul one = Roll((*it)[2]);
        haul.coins += chance * one.coins;
        haul.gems += chance * one.gems;
        if (chance >= 1.0f) haul.leastCoins += one.leastCoins;
      }
    }
    if (const auto found = loot.find("spawnTables"); found != loot.end()) {
      for (const std::string& table :
           ValueConverter<std::vector<std::string>>::Convert(found->second)) {
        const Haul one = Roll(table);
        haul.coins += one.coins;
        haul.gems += one.gems;
        haul.leastCoins += one.leastCoins;
      }
    }
    return haul;
  }

 private:
  std::shared_ptr<cpptoml::table> tables_;
};

// A value of the shipped configuration file.
float Setting(const std::string& key) {
  const json settings =
      json::parse(test::ReadWholeFile(test::SourceDir() / "assets/config/config.json"));
  for (const json& entry : settings) {
    if (entry.contains(key)) return std::stof(entry[key].get<std::string>());
  }
  ADD_FAILURE() << "no setting " << key;
  return 0.0f;
}

// The first game as the game lays it out, with the shipped entity
// definitions: the merchants it places and what its enemies leave.
class FirstGame : public ShippedLevels {
 protected:
  FirstGame() {
    LoadAll();
    factory.LoadDefinitions(test::SourceDir() / "assets/config/entity/main.vscm",
                            test::SourceDir() / "assets/config/entity/interfaces.vscm");
    std::ifstream file("assets/config/world.toml");
    const BiotopeWorldParser parser(file);
    const auto& worlds = parser.GetWorldDefinitions();
    const auto firstrun = std::find_if(worlds.begin(), worlds.end(),
                                       [](const auto& w) { return w.name == "firstrun"; });
    EXPECT_NE(firstrun, worlds.end());
    if (firstrun != worlds.end())
      world = biotope::layout::BiotopeLayouter(parser, *firstrun, store).BuildWorld();
  }

  // The merchants the game places, from left to right.
  std::vector<biotope::ObjectPlacement> Merchants() const {
    std::vector<biotope::ObjectPlacement> placements;
    for (const auto& entry : world.maps) {
      for (const TMXObjectGroup& group : entry.map->objectGroups) {
        for (const TMXObject& o : group.objects) {
          if (o.type != "Merchant" || !o.visible) continue;
          placements.push_back({&o, {entry.offset.x + o.x, o.y}, entry.offset});
        }
      }
    }
    std::stable_sort(placements.begin(), placements.end(),
                     [](const auto& a, const auto& b) { return a.position.x < b.position.x; });
    std::vector<std::size_t> chosen = biotope::ChooseMerchantPlacements(
        placements, world.seed, world.merchantMinDist, world.merchantMaxDist, world.length);
    std::sort(chosen.begin(), chosen.end());
    std::vector<biotope::ObjectPlacement> placed;
    for (const std::size_t i : chosen) placed.push_back(placements[i]);
    return placed;
  }

  // A merchant's own offers; none when it draws them at random.
  static std::vector<std::string> Offers(const biotope::ObjectPlacement& merchant) {
    const auto own = merchant.object->properties.find("@MerchantComponent#initialItems");
    if (own == merchant.object->properties.end()) return {};
    return ValueConverter<std::vector<std::string>>::Convert(own->second);
  }

  // The guardian's hall's place and the last merchant the game places
  // before it.
  void FindTheLastMerchantBeforeTheHall(float& hall,
                                        std::optional<biotope::ObjectPlacement>& last) const {
    for (const auto& entry : world.maps) {
      if (entry.path == "assets/maps/arena.tmx") hall = static_cast<float>(entry.offset.x);
    }
    ASSERT_GE(hall, 0.0f) << "no guardian's hall in the first game";
    const std::vector<biotope::ObjectPlacement> merchants = Merchants();
    const auto before = std::find_if(merchants.rbegin(), merchants.rend(),
                                     [&](const auto& m) { return m.position.x < hall; });
    ASSERT_NE(before, merchants.rend()) << "no merchant before the hall";
    last = *before;
  }

  // An offer at its dearest price: the price model's formula with its
  // largest roll; what the robot holds nothing of yet is at level 0, a
  // weapon at its next level, 1.
  float DearestPrice(const std::string& offer) const {
    auto dearest = [](float base, float level, const std::string& kind) {
      const float factor = Setting("game.cvar.price." + kind + ".level_factor");
      return ((level * base) * factor + base) *
             (1.0f + Setting("game.cvar.price." + kind + ".deviance"));
    };
    const std::map<std::string, std::pair<const char*, float>> pickups = {
        {"ammo.small", {"ammo", 0.0f}},     {"ammo.medium", {"ammo", 1.0f}},
        {"ammo.large", {"ammo", 2.0f}},     {"healorb.small", {"heal", 0.0f}},
        {"healorb.medium", {"heal", 1.0f}}, {"healorb.large", {"heal", 2.0f}}};
    if (const auto pickup = pickups.find(offer); pickup != pickups.end()) {
      return dearest(Setting("game.cvar.price." + std::string(pickup->second.first) + ".base"),
                     pickup->second.second, pickup->second.first);
    }
    if (const auto item = effects->get_table(offer)) {
      return dearest(static_cast<float>(*item->get_as<std::int64_t>("price")), 0.0f, "item");
    }
    if (const auto weapon = weapons->get_table(offer)) {
      return dearest(static_cast<float>(*weapon->get_as<std::int64_t>("price")), 1.0f, "weapon");
    }
    ADD_FAILURE() << "'" << offer << "' is not sold";
    return std::numeric_limits<float>::infinity();
  }

  // The least scrap the enemies that always stand left of x leave, and how
  // many they are.
  std::pair<float, int> SureScrapBefore(float x) const {
    const Economy economy;
    float coins = 0.0f;
    int enemies = 0;
    for (const auto& entry : world.maps) {
      for (const TMXObjectGroup& group : entry.map->objectGroups) {
        for (const TMXObject& o : group.objects) {
          const EntityBlueprint* blueprint = factory.GetBlueprint(o.type);
          const auto chance = o.properties.find("spawn_chance");
          if (blueprint == nullptr || kBosses.count(o.type) != 0 || entry.offset.x + o.x >= x ||
              (chance != o.properties.end() && std::stof(chance->second) < 1.0f))
            continue;
          const auto loot = blueprint->components.find("@SpawnLootComponent");
          if (loot == blueprint->components.end()) continue;
          coins += economy.Loot(loot->second).leastCoins;
          ++enemies;
        }
      }
    }
    return {coins, enemies};
  }

  inline static const std::set<std::string> kBosses = {"Guardian", "Quarrow", "League", "Voice"};
  EntityFactory factory;
  biotope::layout::World world;
  const std::shared_ptr<cpptoml::table> effects =
      toml::ParseText(test::ReadWholeFile(test::SourceDir() / "assets/config/effects.toml"));
  const std::shared_ptr<cpptoml::table> weapons =
      toml::ParseText(test::ReadWholeFile(test::SourceDir() / "assets/config/weapons.toml"));
};

// The first game, counted from its data: the scrap and circuits its enemies,
// chests and boss throw out (the drop tables and the placements do not change
// with the difficulty, which changes only how hard the kills are), against
// the offers of its first merchant and the upgrade terminal's first levels.
// The robot that kills what stands before the first merchant can pay for the
// cheapest of its offers at its dearest price, and a won first run brings
// circuits enough for a first upgrade level within three runs.
TEST_F(FirstGame, TheFirstGamesFirstMerchantAndUpgradesAreInReach) {
  const std::vector<biotope::ObjectPlacement> merchants = Merchants();
  ASSERT_FALSE(merchants.empty());
  const biotope::ObjectPlacement& first = merchants.front();
  const std::vector<std::string> offers = Offers(first);
  ASSERT_FALSE(offers.empty()) << "the first merchant draws its offers at random";
  float cheapest = std::numeric_limits<float>::infinity();
  for (const std::string& offer : offers) cheapest = std::min(cheapest, DearestPrice(offer));

  // What the level's enemies, chests and boss throw out.
  const Economy economy;
  Haul run, boss;
  int enemies = 0;
  for (const auto& entry : world.maps) {
    for (const TMXObjectGroup& group : entry.map->objectGroups) {
      for (const TMXObject& o : group.objects) {
        const EntityBlueprint* blueprint = factory.GetBlueprint(o.type);
        if (blueprint == nullptr) continue;
        const auto chanceText = o.properties.find("spawn_chance");
        const float chance =
            chanceText == o.properties.end() ? 1.0f : std::stof(chanceText->second);
        Haul haul;
        if (const auto loot = blueprint->components.find("@SpawnLootComponent");
            loot != blueprint->components.end()) {
          haul = economy.Loot(loot->second);
          if (kBosses.count(o.type) != 0) {
            boss = haul;
          } else {
            ++enemies;
          }
        } else if (const auto chest = blueprint->components.find("@ChestSpawnLootComponent");
                   chest != blueprint->components.end()) {
          auto slots = chest->second;
          if (const auto overwrite = o.properties.find("@ChestSpawnLootComponent#lootSlots");
              overwrite != o.properties.end())
            slots["lootSlots"] = overwrite->second;
          haul = economy.Loot(slots);
        }
        run.coins += chance * haul.coins;
        run.gems += chance * haul.gems;
      }
    }
  }
  const auto [beforeMerchant, before] = SureScrapBefore(static_cast<float>(first.position.x));
  float cheapestUpgrade = std::numeric_limits<float>::infinity();
  const auto upgrades =
      toml::ParseText(test::ReadWholeFile(test::SourceDir() / "assets/config/progress.toml"));
  for (const auto& [key, table] : *upgrades) {
    const auto tiers = table->as_table()->get_table_array("tier");
    ASSERT_TRUE(tiers) << key;
    cheapestUpgrade = std::min(
        cheapestUpgrade, static_cast<float>(*(*tiers->begin())->get_as<std::int64_t>("price")));
  }
  std::printf(
      "first game: %d enemies (%d sure ones before the first merchant, at x %d), on average "
      "%.0f scrap and %.1f circuits with the boss's %.0f; at least %.0f scrap at the first "
      "merchant, whose cheapest offer costs at most %.0f; the cheapest upgrade level costs %.0f "
      "circuits\n",
      enemies, before, first.position.x, run.coins, run.gems, boss.gems, beforeMerchant, cheapest,
      cheapestUpgrade);
  std::fflush(stdout);
  EXPECT_GE(before, 1) << "a fight before the first merchant";
  EXPECT_LE(cheapest, beforeMerchant);
  EXPECT_GT(boss.gems, 0.0f) << "the boss pays circuits";
  EXPECT_LE(cheapestUpgrade, 3.0f * (run.gems)) << "a first upgrade level within three won runs";
}

// Before the first game's boss hall the robot can repair what the way cost:
// the last merchant before the hall sells repairs, and the cheapest at its
// dearest price costs no more than the enemies that always stand before that
// merchant leave.
TEST_F(FirstGame, TheLastMerchantBeforeTheBossHallSellsARepairTheRobotCanPayFor) {
  float hall = -1.0f;
  std::optional<biotope::ObjectPlacement> found;
  ASSERT_NO_FATAL_FAILURE(FindTheLastMerchantBeforeTheHall(hall, found));
  const biotope::ObjectPlacement* last = &*found;
  float repair = std::numeric_limits<float>::infinity();
  for (const std::string& offer : Offers(*last)) {
    if (offer.rfind("healorb.", 0) == 0) repair = std::min(repair, DearestPrice(offer));
  }
  const auto [scrap, enemies] = SureScrapBefore(static_cast<float>(last->position.x));
  std::printf(
      "first game: the last merchant before the hall (at x %d of %.0f) repairs for at most "
      "%.0f scrap; %d sure enemies before it leave at least %.0f\n",
      last->position.x, hall, repair, enemies, scrap);
  std::fflush(stdout);
  EXPECT_LT(repair, std::numeric_limits<float>::infinity()) << "it sells no repair";
  EXPECT_LE(repair, scrap);
}

// Whatever the robot bought, repairs lie on its way from the last merchant
// to the guardian's hall: together at least half of its health.
TEST_F(FirstGame, RepairsLieBetweenTheLastMerchantAndTheBossHall) {
  float hall = -1.0f;
  std::optional<biotope::ObjectPlacement> found;
  ASSERT_NO_FATAL_FAILURE(FindTheLastMerchantBeforeTheHall(hall, found));
  const biotope::ObjectPlacement* last = &*found;
  float share = 0.0f;
  for (const auto& entry : world.maps) {
    for (const TMXObjectGroup& group : entry.map->objectGroups) {
      for (const TMXObject& o : group.objects) {
        const float x = static_cast<float>(entry.offset.x + o.x);
        if (!o.visible || x <= static_cast<float>(last->position.x) || x >= hall) continue;
        const EntityBlueprint* blueprint = factory.GetBlueprint(o.type);
        if (blueprint == nullptr) continue;
        const auto pickup = blueprint->components.find("@PickupGeneratorComponent");
        if (pickup == blueprint->components.end()) continue;
        const auto heal = pickup->second.find("healthPickupNormalized");
        if (heal != pickup->second.end()) share += std::stof(heal->second);
      }
    }
  }
  EXPECT_GE(share, 0.5f) << "repairs between the last merchant and the hall";
}

// Any texture will do: only the records are looked at.
class AnyTexture : public rendering::TextureLookup {
 public:
  const glow::Texture* GetTexture(const std::string&) const override {
    return reinterpret_cast<const glow::Texture*>(this);
  }
};

TEST_F(ShippedLevels, EveryTileLayerBuildsThroughTheTilesetStore) {
  LoadAll();
  AnyTexture textures;
  TilesetStore tilesets(textures);
  std::vector<const TMXMap*> maps;
  for (const auto& [path, map] : store.GetMaps()) maps.push_back(&map);
  tilesets.AddTilesets(maps);
  // One image under one name: registered once.
  EXPECT_EQ(tilesets.TileCount(), 1 + record["tileset"]["tileCount"].get<int>());
  for (const TMXMap* map : maps) {
    for (const TMXTileLayer& layer : map->tileLayers) {
      EXPECT_NO_THROW(tilesets.BuildTileLayer(*map, layer)) << map->path << " " << layer.name;
    }
  }
}

// The resource group files name files that are shipped, of kinds the loader
// knows, and define every id the shipped entities name.
TEST(ShippedResourceGroups, NameShippedFilesAndEveryIdTheEntitiesUse) {
  test::LogCapture log;
  const std::filesystem::path source = test::SourceDir();
  biotope::ResourceGroups groups;
  for (const auto& entry : std::filesystem::directory_iterator(source / "assets/resourcegroups")) {
    std::ifstream in(entry.path());
    biotope::ReadResourceGroups(in, entry.path().string(), groups);
  }
  ASSERT_FALSE(groups.empty());
  EXPECT_EQ(groups.count(""), 0u) << "paths before the first section";
  const std::set<std::string> kinds = {".anim", ".png", ".jpg",   ".jpeg",
                                       ".ttf",  ".otf", ".atlas", ".ptc"};
  for (const auto& [id, paths] : groups) {
    EXPECT_TRUE(kinds.count(paths.front().extension().string())) << id;
    if (paths.front().extension() == ".anim") {
      EXPECT_EQ(paths.size(), 2u) << id;
    }
    for (const auto& path : paths) {
      EXPECT_TRUE(std::filesystem::is_regular_file(source / path)) << id << ": " << path;
    }
  }

  EntityFactory factory;
  factory.LoadDefinitions(source / "assets/config/entity/main.vscm",
                          source / "assets/config/entity/interfaces.vscm");
  ASSERT_FALSE(factory.GetBlueprints().empty());
  for (const auto& [name, blueprint] : factory.GetBlueprints()) {
    for (const auto& [component, properties] : blueprint.components) {
      for (const char* property : {"resourceId", "bgResourceId"}) {
        const auto value = properties.find(property);
        if (value == properties.end()) continue;
        const std::string id = ValueConverter<std::string>::Convert(value->second);
        if (!id.empty()) {
          EXPECT_TRUE(groups.count(id)) << name << " " << component << ": " << id;
        }
      }
    }
  }
  EXPECT_EQ(log.AtLevel(logging::kWarn).size(), 0u);
}

}  // namespace
}  // namespace vantorq
