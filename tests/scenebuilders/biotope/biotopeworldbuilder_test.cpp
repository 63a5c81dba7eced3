// A small generated world built headless: maps written as Tiled writes them,
// read by the map reader, built into the real object list, entity factory,
// Box2D world and area index of a test core.

#include "scenebuilders/biotope/builder/biotopeworldbuilder.h"

#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "common/log/log.h"
#include "config/configloader.h"
#include "errorchain.h"
#include "faketexturelookup.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/globalobjectregistry.h"
#include "game/world/areaindex.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/systems/tileset/tiledlayerrenderer.h"
#include "graphics/systems/tileset/tilesetstore.h"
#include "levelwriter.h"
#include "physics/bodyuserdata.h"
#include "scenebuilders/biotope/biotopescene.h"
#include "scenebuilders/biotope/builder/tiledlayercomponent.h"
#include "testcore.h"
#include "util/random/easyrandom.h"
#include "util/tmxloader/tmxparser.h"

namespace vantorq {
namespace {

using Chain = std::vector<std::string>;
using biotope::ObjectPlacement;

constexpr int kMapTiles = 12;  // maps are 12 x 12 tiles of 64 pixels: 768 x 768

const char* const kEntities =
    "[Actor] (layer=Actor, updateGroup=Always)\n"
    "@PhysicsBodyComponent\n"
    "    type = Actor\n"
    "    shapeData = <(0, 0), (0, 112), (48, 112), (48, 0)>\n"
    "    fixture = ACTOR\n"
    "    collisionLayer = Actor\n"
    "    bodyType = b2_dynamicBody\n"
    "@FollowedByCamera\n"
    "[Thing]\n@TestComponent\n"
    "[Merchant]\n@TestComponent\n"
    "[Spawn_Champion]\n@TestComponent\n";

// Tiled's y runs down from the map's top; the reader turns it up.
test::TestObject At(std::string type, std::string name, int x, int topY, int w, int h) {
  return {std::move(type), std::move(name), x, topY, w, h};
}

class WorldBuild : public ::testing::Test {
 protected:
  WorldBuild() : tilesets(textures) {
    textures.Add("tmx.levels");
    core.Workdir().WriteFile("maps/levels.png", "image");
    core.LoadDefinitions(kEntities);
    random::GetThreadEngine().seed(5);
    GlobalObjectRegistry::Get().player.Reset();
  }

  // Map A: a wall along the bottom, a boundary, the floor, the robot
  // standing on the wall, a merchant, a hidden air area, a ground area, a
  // thing and an enemy whose blueprint comes later.
  static test::TestMap MapA() {
    test::TestMap map;
    map.width = map.height = kMapTiles;
    map.groups = {{"collision",
                   {At("physics_wall", "floor wall", 0, 704, 768, 64),
                    At("npc_boundary", "edge", 300, 640, 16, 64),
                    At("physics_ground_floor", "", 0, 704, 768, 64)}},
                  {"placements",
                   {At("Actor", "robot", 64, 592, 48, 112), At("Merchant", "m1", 200, 672, 32, 32),
                    At("GenericSpawnAreaAir", "sky", 300, 0, 200, 100),
                    At("GenericSpawnAreaGround", "patch", 100, 600, 100, 50)}},
                  {"entities <Mobs>",
                   {At("Thing", "t1", 400, 672, 32, 32), At("Brawler", "b1", 500, 640, 64, 64)}}};
    map.groups[1].objects[2].visible = false;
    return map;
  }
  // Map B: a second robot (never built), two merchants on one x and the
  // floor of this map.
  static test::TestMap MapB() {
    test::TestMap map;
    map.width = map.height = kMapTiles;
    map.groups = {
        {"collision",
         {At("physics_wall", "", 0, 704, 768, 64),
          At("physics_ground_floor", "", 0, 704, 768, 64)}},
        {"placements",
         {At("Actor", "second robot", 10, 592, 48, 112), At("Merchant", "m2", 300, 672, 32, 32),
          At("Merchant", "m3", 300, 600, 32, 32)}},
        {"shops <Loot>", {At("Merchant", "m4", 100, 672, 32, 32)}}};
    return map;
  }

  // The maps read from files, laid side by side.
  biotope::layout::World World(const std::vector<test::TestMap>& maps, std::string name = "w") {
    biotope::layout::World world;
    world.name = std::move(name);
    world.seed = 42;
    for (const test::TestMap& map : maps) {
      const std::string path = "maps/" + std::to_string(parsed.size()) + ".tmx";
      core.Workdir().WriteFile(path, test::MapText(map));
      parsed.push_back(TMXParser(path));
      world.maps.push_back({path, {world.length, 0}, &parsed.back()});
      world.length += map.width * map.tileSize;
      world.height = std::max(world.height, map.height * map.tileSize);
    }
    return world;
  }

  // What CollectBuildData and BuildWorld make, with the object list's
  // additions applied and the build completion told.
  void Build(const biotope::layout::World& world) {
    core.SetWorldInfo(biotope::MakeWorldInfo(world));
    biotope::BuildWorld(&core, world, tilesets);
    core.GetGameObjectList().HandleObjectChanges();
    core.GetGameObjectList().NotifyWorldBuild();
  }

  std::map<std::string, int> CountByType() {
    std::map<std::string, int> counts;
    for (const auto& object : core.GetGameObjectList().GetObjects()) ++counts[object->GetType()];
    return counts;
  }
  GameObject* Find(const std::string& name) {
    return core.GetGameObjectList().FindGameObjectByName(name);
  }
  glm::vec2 PositionOf(const std::string& name) {
    return Find(name)->GetTransform()->GetWorldPosition();
  }
  // "role category/mask at (x, y) size w x h" of every static body's
  // fixtures, in pixels.
  Chain StaticBodies() {
    Chain bodies;
    for (b2Body* b = core.GetPhysicsWorld().GetWorld().GetBodyList(); b; b = b->GetNext()) {
      if (b->GetType() != b2_staticBody) continue;
      for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
        const auto* shape = static_cast<const b2PolygonShape*>(f->GetShape());
        b2Vec2 lower(1e9f, 1e9f), upper(-1e9f, -1e9f);
        for (int i = 0; i < shape->m_count; ++i) {
          const b2Vec2 p = b2Mul(b->GetTransform(), shape->m_vertices[i]);
          lower = b2Min(lower, p);
          upper = b2Max(upper, p);
        }
        std::ostringstream text;
        text << static_cast<int>(physics::GetFixtureRole(f)) << ' '
             << f->GetFilterData().categoryBits << " at (" << lower.x * 64 << ", " << lower.y * 64
             << ") size " << (upper.x - lower.x) * 64 << " x " << (upper.y - lower.y) * 64;
        bodies.push_back(text.str());
      }
    }
    std::sort(bodies.begin(), bodies.end());
    return bodies;
  }

  test::TestCore core;
  test::LogCapture log;
  test::FakeTextureLookup textures;
  TilesetStore tilesets;
  std::deque<TMXMap> parsed;
};

TEST_F(WorldBuild, ASmallWorldStands) {
  const biotope::layout::World world = World({MapA(), MapB()});
  Build(world);

  EXPECT_EQ(CountByType(), (std::map<std::string, int>{
                               {"<system>", 2}, {"Actor", 1}, {"Merchant", 4}, {"Thing", 1}}));
  EXPECT_TRUE(log.Contains("unknown entity [type: 'Brawler']"));
  EXPECT_EQ(log.MessagesAtLevel(logging::kError), Chain{});

  // The robot of the first map, standing on its wall, is the player.
  GameObject* robot = Find("robot");
  ASSERT_NE(robot, nullptr);
  EXPECT_EQ(Find("second robot"), nullptr);
  EXPECT_EQ(GlobalObjectRegistry::Get().player.Get(), robot);
  EXPECT_EQ(PositionOf("robot"), glm::vec2(64.0f, 64.0f));

  // Walls of both maps, the boundary and one floor under both maps.
  EXPECT_EQ(StaticBodies(),
            (Chain{"0 1 at (0, 0) size 1536 x 64", "0 1 at (0, 0) size 768 x 64",
                   "0 1 at (768, 0) size 768 x 64", "1 2 at (300, 64) size 16 x 64"}));

  // Areas, the hidden one too; the second map's offset does not apply here.
  std::vector<std::string> areas;
  for (const Area& area : core.GetAreaIndex()->GetAreas()) {
    std::ostringstream text;
    text << area.kind << ": (" << area.box.min.x << ", " << area.box.min.y << ")-("
         << area.box.max.x << ", " << area.box.max.y << ")";
    areas.push_back(text.str());
  }
  std::sort(areas.begin(), areas.end());
  EXPECT_EQ(areas, (Chain{"1: (300, 668)-(500, 768)", "2: (100, 118)-(200, 168)"}));

  // Merchants without distances: every one, on its group's layer (Merchant
  // with a warning for a group without identifier).
  EXPECT_EQ(PositionOf("m1"), glm::vec2(200.0f, 64.0f));
  EXPECT_EQ(PositionOf("m2"), glm::vec2(1068.0f, 64.0f));
  EXPECT_EQ(Find("m1")->GetDrawLayer(), rendering::DrawLayer::Merchant);
  EXPECT_EQ(Find("m4")->GetDrawLayer(), rendering::DrawLayer::Loot);
  EXPECT_EQ(log.Count("no valid layer for merchant object 'placements' on map 'maps/1.tmx'"), 2u);

  // The tile layers behind the action: the camera, kept inside the level,
  // shows all of the first map and the left part of the second.
  const glm::vec4 view = core.GetCamera().GetViewRect();
  EXPECT_EQ(view, glm::vec4(0.0f, 0.0f, 1280.0f, 720.0f));
  std::vector<std::size_t> vertices;
  for (const char* name : {"<TileLayer> terrain <BehindActionLayers>"}) {
    core.GetGameObjectList().ForEachGameObjectWithName(name, [&](GameObject* layer) {
      EXPECT_EQ(layer->GetDrawLayer(), rendering::DrawLayer::AFTER_BehindActionLayers);
      auto* component = layer->GetComponent<TiledLayerComponent>();
      component->LateUpdate(0.0f);
      std::size_t count = 0;
      for (const auto& [texture, batch] : component->GetRenderer()->batches) count += batch.size();
      vertices.push_back(count);
    });
  }
  // 12 columns x 12 rows, and 9 columns (one beyond the view's edge) x 12 rows.
  EXPECT_EQ(vertices, (std::vector<std::size_t>{144u * 6u, 108u * 6u}));
}

TEST_F(WorldBuild, WithoutFloorObjectsTheFloorIsAnEmptyBoxAtOneOne) {
  test::TestMap map = MapA();
  map.groups[0].objects.pop_back();
  Build(World({map}));
  EXPECT_EQ(StaticBodies(), (Chain{"0 1 at (0, 0) size 768 x 64", "0 1 at (1, 1) size 0 x 0",
                                   "1 2 at (300, 64) size 16 x 64"}));
}

// A floor object far out on a map far along reaches beyond 32 bits: the
// floor then reaches as far as an int does.
TEST(GroundFloor, IsTheFloorBoundsInWholePixelsHeldToTheIntRange) {
  const struct {
    AABB bounds;
    int x, y, width, height;
  } cases[] = {
      {AABB{}, 1, 1, 0, 0},
      {AABB{{0.5f, 32.9f}, {3072.7f, 64.0f}}, 0, 32, 3072, 31},
      {AABB{{2147479552.0f, 0.0f}, {4294967296.0f, 32.0f}}, 2147479552, 0, 2147483647, 32},
      {AABB{{-3.0e9f, -3.0e9f}, {0.0f, 0.0f}}, -2147483647 - 1, -2147483647 - 1, 2147483647,
       2147483647},
  };
  for (const auto& c : cases) {
    const TMXObject floor = biotope::GroundFloorObject(c.bounds);
    EXPECT_EQ(floor.type, "physics_ground_floor");
    EXPECT_EQ(floor.shape, TMXObjectShapeType::Rect);
    EXPECT_EQ(glm::ivec4(floor.x, floor.y, floor.width, floor.height),
              glm::ivec4(c.x, c.y, c.width, c.height))
        << c.bounds.min.x << " " << c.bounds.max.x;
  }
}

TEST_F(WorldBuild, AnActorThatCannotBeMadeStopsTheBuild) {
  test::TestMap map = MapA();
  map.groups[1].objects[0].properties = {{"spawn_chance", "0"}};
  const biotope::layout::World world = World({map});
  EXPECT_EQ(test::ErrorChainOf([&] { Build(world); }), Chain{"unable to create actor object"});
  core.GetGameObjectList().HandleObjectChanges();
  EXPECT_TRUE(core.GetGameObjectList().GetObjects().empty());
  EXPECT_EQ(core.GetPhysicsWorld().GetWorld().GetBodyCount(), 0);
}

// The factory logs why it refused the actor; the build stops with the
// actor's error.
TEST_F(WorldBuild, AnActorTheFactoryRefusesStopsTheBuildAndItsReasonIsLogged) {
  test::TestMap map = MapA();
  map.groups[1].objects[0].properties = {{"@PhysicsBodyComponent#kickTimeout", "nonsense"}};
  const biotope::layout::World world = World({map});
  EXPECT_EQ(test::ErrorChainOf([&] { Build(world); }), Chain{"unable to create actor object"});
  const std::vector<std::string> errors = log.MessagesAtLevel(logging::kError);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].rfind("unable to create entity [name: 'robot', type: 'Actor', error in: ", 0),
            0u)
      << errors[0];
  EXPECT_NE(errors[1].find("nonsense"), std::string::npos) << errors[1];
  EXPECT_EQ(core.GetPhysicsWorld().GetWorld().GetBodyCount(), 0);
}

TEST_F(WorldBuild, AWorldWithoutMapsIsRefused) {
  biotope::layout::World world;
  BiotopeWorldBuilder builder(&core, world, tilesets);
  EXPECT_EQ(test::ErrorChainOf([&] { builder.ValidateWorld(); }),
            Chain{"unable to build world from empty map list"});
}

TEST_F(WorldBuild, AWorldWithoutActorIsWarnedAboutExceptTheMenusWorld) {
  test::TestMap map = MapB();
  map.groups[1].objects.erase(map.groups[1].objects.begin());
  Build(World({map}, "menu_world"));
  EXPECT_FALSE(log.Contains("actor spawn"));
  EXPECT_EQ(GlobalObjectRegistry::Get().player.Get(), nullptr);
  Build(World({map}, "w"));
  EXPECT_EQ(log.Count("no map in the whole layout has an actor spawn, unable to find game start. "
                      "world: 'w'"),
            1u);
}

// The area index cannot hold an inside-out box (its tree asserts on one): a
// spawn area with a negative side goes to it unmoved, is refused and said so.
TEST_F(WorldBuild, SpawnAreasOtherThanRectanglesAreSkippedInsideOutOnesRefused) {
  test::TestMap map = MapA();
  map.groups[1].objects[3].width = -100;  // inverted: the index cannot hold it
  const biotope::layout::World world = World({map});
  // An outline of another shape is only in the map file's own terms.
  parsed.back().objectGroups[1].objects[2].shape = TMXObjectShapeType::Ellipse;
  Build(world);
  EXPECT_TRUE(core.GetAreaIndex()->IsEmpty());
  EXPECT_EQ(log.Count("invalid spawn area, object 'sky' on layer 'placements' at map "
                      "'maps/0.tmx', only rect type is supported"),
            1u);
  EXPECT_EQ(log.Count("invalid spawn area, object 'patch' on layer 'placements' at map "
                      "'maps/0.tmx', its width and height must not be negative"),
            1u);

  AreaIndex& index = *core.GetAreaIndex();
  const float nan = std::nanf("");
  for (const AABB& refused : {AABB{{0, 0}, {-1, 5}}, AABB{{0, 5}, {5, 0}}, AABB{{nan, 0}, {5, 5}},
                              AABB{{0, 0}, {5, nan}}}) {
    EXPECT_FALSE(index.Insert(refused, kGroundSpawnArea));
  }
  EXPECT_TRUE(index.IsEmpty());
  EXPECT_TRUE(index.Insert(AABB{{3, 3}, {3, 3}}, kGroundSpawnArea));
  EXPECT_EQ(index.GetAreas().size(), 1u);
}

TEST_F(WorldBuild, ChampionsSpawnByAChanceThatGrowsWithEachMiss) {
  config::GetValue("game.cvar.champion.random_increase") = DataValue(1.0f);
  test::TestMap map = MapA();
  test::TestObjectGroup champions{"champions", {}};
  for (int i = 0; i < 4; ++i) {
    champions.objects.push_back(
        At("Spawn_Champion", "c" + std::to_string(i), 100 * (4 - i), 600, 32, 32));
    champions.objects.back().properties = {{"spawn_chance", "0"}};
  }
  champions.objects[1].visible = false;  // only the group's visibility counts
  map.groups.push_back(champions);
  Build(World({map}));
  // By x: c3 (100) misses at 0, c2 (200) spawns at 1, c1 (300) misses at 0
  // again, c0 (400) spawns.
  EXPECT_EQ(Find("c3"), nullptr);
  EXPECT_NE(Find("c2"), nullptr);
  EXPECT_EQ(Find("c1"), nullptr);
  EXPECT_NE(Find("c0"), nullptr);
  EXPECT_EQ(log.Count("spawning champ at [200, 136]. (true at chance: 100%)"), 1u);
  config::GetValue("game.cvar.champion.random_increase") = DataValue(0.1f);
}

TEST_F(WorldBuild, OneSeedPlacesTheSameMerchants) {
  test::TestMap map = MapA();
  map.width = 80;  // 5120 pixels
  map.groups[1].objects.clear();
  map.groups[1].objects.push_back(At("Actor", "robot", 64, 592, 48, 112));
  for (int i = 0; i < 20; ++i) {
    // Pairs on one x: the one first in the file comes first.
    map.groups[1].objects.push_back(
        At("Merchant", "m" + std::to_string(i), 250 * (i / 2) + 100, 600 - i % 2 * 100, 32, 32));
  }
  biotope::layout::World world = World({map});
  world.merchantMinDist = 300;
  world.merchantMaxDist = 900;

  auto placed = [&](std::uint64_t seed) {
    world.seed = seed;
    BiotopeWorldBuilder builder(&core, world, tilesets);
    builder.CollectBuildData();
    std::vector<std::string> names;
    for (std::size_t i : biotope::ChooseMerchantPlacements(builder.GetMerchantPlacements(), seed,
                                                           world.merchantMinDist,
                                                           world.merchantMaxDist, world.length)) {
      names.push_back(builder.GetMerchantPlacements()[i].object->name);
    }
    return names;
  };
  const Chain first = placed(42);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(placed(42), first);
  // The even merchant of a pair is always the one taken.
  for (const std::string& name : first) EXPECT_EQ(std::stoi(name.substr(1)) % 2, 0) << name;

  world.seed = 42;
  Build(world);
  Chain built;
  for (const auto& object : core.GetGameObjectList().GetObjects()) {
    if (object->GetType() == "Merchant") built.push_back(object->GetName());
  }
  EXPECT_EQ(built, first);
}

std::vector<ObjectPlacement> AtX(const std::vector<int>& xs) {
  std::vector<ObjectPlacement> placements;
  for (int x : xs) placements.push_back({nullptr, {x, 0}, {0, 0}});
  return placements;
}

TEST(MerchantPlacement, TheClosestToEachDistanceOnce) {
  struct Case {
    const char* name;
    std::vector<int> xs;
    std::uint32_t min, max;
    std::int32_t length;
    std::vector<std::size_t> chosen;
  } cases[] = {
      {"every thousand pixels", {900, 2100, 2900}, 1000, 1000, 3500, {0, 1, 2}},
      {"a merchant once", {900, 2900}, 1000, 1000, 3500, {0, 1}},
      {"a tie takes the smaller x", {900, 1100, 3000}, 1000, 1000, 1500, {0}},
      {"no distances: all", {900, 1100, 3000}, 0, 0, 10, {0, 1, 2}},
      {"none to place", {}, 1000, 1000, 3500, {}},
      {"a negative length", {900}, 1000, 1000, -5, {}},
      {"the walk ends at the length", {100, 5000}, 1000, 1000, 1000, {}},
      // Ten million steps of one pixel: long, but it ends.
      {"one pixel at a time", {5000000, 9999999}, 1, 1, 10000000, {0, 1}},
      // The largest step passes the longest world at once; the sum does not wrap.
      {"the largest step", {100}, 0xFFFFFFFFu, 0xFFFFFFFFu, 0x7FFFFFFF, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(biotope::ChooseMerchantPlacements(AtX(c.xs), 9, c.min, c.max, c.length), c.chosen)
        << c.name;
  }
}

TEST(ChampionChance, TheSpawnChancePlusTheBonusWithinZeroAndOne) {
  EXPECT_FLOAT_EQ(biotope::ChampionChance(0.2f, 0.0f), 0.2f);
  EXPECT_FLOAT_EQ(biotope::ChampionChance(0.2f, 0.1f), 0.3f);
  EXPECT_FLOAT_EQ(biotope::ChampionChance(0.2f, 0.2f), 0.4f);
  EXPECT_EQ(biotope::ChampionChance(0.95f, 0.1f), 1.0f);
  EXPECT_EQ(biotope::ChampionChance(-2.0f, 0.1f), 0.0f);
  EXPECT_EQ(biotope::ChampionChance(std::nanf(""), 0.0f), 0.0f);
}

}  // namespace
}  // namespace vantorq
