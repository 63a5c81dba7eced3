// Static level collision in a real Box2D world with the test collision table.

#include "scenebuilders/biotope/builder/tmxcollisionbuilder.h"

#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <string>
#include <vector>

#include "common/log/log.h"
#include "common/math/geometry.h"
#include "physics/bodyuserdata.h"
#include "physics/physicsworld.h"
#include "testcore.h"

namespace vantorq {
namespace {

// The masks of the test table: Wall meets Wall, Actor, ActorBullet,
// ActorSensor, Npc, NpcBullet, NpcSensor, Object and ObjectSensor;
// NpcBoundary meets Npc only.
constexpr std::uint16_t kWallMask = 1 | 4 | 8 | 32 | 64 | 128 | 512 | 8192 | 16384;
constexpr std::uint16_t kNpcBoundaryMask = 64;

// The shape stays at the default, a rectangle. Sizes are passed on unchecked, so tests can hand in
// negative ones.
TMXObject Rect(std::string type, int x, int y, int w, int h, std::string name = "r") {
  TMXObject object;
  object.type = std::move(type);
  object.name = std::move(name);
  object.x = x;
  object.y = y;
  object.width = w;
  object.height = h;
  return object;
}

// The object stands at the origin, so fixture coordinates times 64 compare directly with the
// points. Its size is zero because the points alone carry the outline.
TMXObject Polygon(std::string name, std::vector<glm::ivec2> points) {
  TMXObject object = Rect("physics_wall", 0, 0, 0, 0, std::move(name));
  object.shape = TMXObjectShapeType::Polygon;
  object.points = std::move(points);
  return object;
}

// All objects go into a single group. The path matters only for messages that name the map.
TMXMap MapOf(std::vector<TMXObject> objects, std::string path = "maps/a.tmx") {
  TMXMap map;
  map.path = std::move(path);
  TMXObjectGroup group;
  group.name = "collision";
  group.objects = std::move(objects);
  map.objectGroups.push_back(std::move(group));
  return map;
}

class Collision : public ::testing::Test {
 protected:
  std::vector<b2Body*> Bodies() {
    std::vector<b2Body*> bodies;
    for (b2Body* b = world().GetBodyList(); b != nullptr; b = b->GetNext()) bodies.push_back(b);
    return bodies;
  }
  static std::vector<b2Fixture*> Fixtures(b2Body* body) {
    std::vector<b2Fixture*> fixtures;
    for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
      fixtures.push_back(f);
    }
    return fixtures;
  }
  // Area of the body's fixtures in square pixels.
  static float Area(b2Body* body) {
    float area = 0.0f;
    for (b2Fixture* f : Fixtures(body)) {
      // The cast is valid only for polygon shapes, which is what the builder makes of both
      // rectangles and polygons.
      const auto* shape = static_cast<const b2PolygonShape*>(f->GetShape());
      for (int i = 0; i < shape->m_count; ++i) {
        const b2Vec2 a = shape->m_vertices[i], b = shape->m_vertices[(i + 1) % shape->m_count];
        // Each edge adds the signed triangle it spans with the body's origin; with
        // counter-clockwise vertices the parts outside the shape cancel out. For a unit box at the
        // origin, the two edges touching the origin add 0 and the other two 0.5 each, giving 1.
        area += 0.5f * b2Cross(a, b);
      }
    }
    // 64 pixels are one metre, so a square metre is 64 * 64 = 4096 square pixels.
    return area * 64.0f * 64.0f;
  }
  b2World& world() { return core.GetPhysicsWorld().GetWorld(); }

  test::TestCore core;
  // Declared after the core, so the capture begins once the core is built and the core's own
  // start-up messages stay out of the exact counts in the tests.
  test::LogCapture log;
  TmxCollisionBuilder builder;
};

TEST_F(Collision, AWallAndABoundaryAreStaticBoxesWithTheirFiltersAndRoles) {
  const TMXMap map =
      MapOf({Rect("physics_wall", 0, 0, 128, 64), Rect("npc_boundary", 10, 20, 16, 128)});
  builder.BuildCollision(core.GetPhysicsWorld(), map, 1024);
  const std::vector<b2Body*> bodies = Bodies();
  ASSERT_EQ(bodies.size(), 2u);
  // Box2D lists the newest body first.
  b2Body* wall = bodies[1];
  b2Body* boundary = bodies[0];
  EXPECT_EQ(wall->GetType(), b2_staticBody);
  // The map offset of 1024 pixels becomes 1024 / 64 = 16 metres.
  EXPECT_EQ(wall->GetPosition(), b2Vec2(16.0f, 0.0f));
  ASSERT_EQ(Fixtures(wall).size(), 1u);
  b2Fixture* box = Fixtures(wall)[0];
  const auto* shape = static_cast<const b2PolygonShape*>(box->GetShape());
  // 128 by 64 pixels are 2 by 1 metres. A centre at (1, 0.5) means the box extends from the body's
  // origin instead of being centred on it.
  EXPECT_EQ(shape->m_centroid, b2Vec2(1.0f, 0.5f));
  ASSERT_EQ(shape->m_count, 4);
  for (int i = 0; i < 4; ++i) {
    // The corners have x 0 or 2 and y 0 or 1, so each lies exactly 1 and 0.5 from the centre.
    // Comparing distances leaves open which corner Box2D stores first.
    EXPECT_EQ(std::abs(shape->m_vertices[i].x - 1.0f), 1.0f) << i;
    EXPECT_EQ(std::abs(shape->m_vertices[i].y - 0.5f), 0.5f) << i;
  }
  EXPECT_EQ(box->GetFilterData().categoryBits, 1);
  EXPECT_EQ(box->GetFilterData().maskBits, kWallMask);
  // With group 0 Box2D decides contacts by category and mask alone; any other group shared by two
  // fixtures would override both.
  EXPECT_EQ(box->GetFilterData().groupIndex, 0);
  EXPECT_EQ(physics::GetFixtureRole(box), FixtureID::WALL);
  EXPECT_FLOAT_EQ(box->GetFriction(), 1.0f);
  EXPECT_FLOAT_EQ(box->GetRestitution(), 0.0f);
  EXPECT_FLOAT_EQ(box->GetDensity(), 0.0f);
  EXPECT_FALSE(box->IsSensor());

  // The offset and the object's own x are added before scaling: 1024 + 10 = 1034 pixels.
  EXPECT_EQ(boundary->GetPosition(), b2Vec2(1034.0f / 64.0f, 20.0f / 64.0f));
  ASSERT_EQ(Fixtures(boundary).size(), 1u);
  EXPECT_EQ(Fixtures(boundary)[0]->GetFilterData().categoryBits, 2);
  EXPECT_EQ(Fixtures(boundary)[0]->GetFilterData().maskBits, kNpcBoundaryMask);
  EXPECT_EQ(physics::GetFixtureRole(Fixtures(boundary)[0]), FixtureID::NPC_BOUNDARY);
  EXPECT_EQ(log.Records().size(), 0u);
}

// Each object is left out for its own reason: the first is hidden, "Brawler" is no collision type,
// and the ground floor only widens the floor bounds. In the second map the wall itself is visible
// and only its group is hidden.
TEST_F(Collision, HiddenObjectsHiddenGroupsAndOtherTypesGetNoBody) {
  TMXMap map = MapOf({Rect("physics_wall", 0, 0, 64, 64), Rect("Brawler", 0, 0, 64, 64),
                      Rect("physics_ground_floor", 0, 0, 64, 64)});
  map.objectGroups[0].objects[0].visible = false;
  TMXMap hiddenGroup = MapOf({Rect("physics_wall", 0, 0, 64, 64)});
  hiddenGroup.objectGroups[0].visible = false;
  builder.BuildCollision(core.GetPhysicsWorld(), map, 0);
  builder.BuildCollision(core.GetPhysicsWorld(), hiddenGroup, 0);
  EXPECT_TRUE(Bodies().empty());
}

TEST_F(Collision, OnlyRectanglesAndPolygonsGetFixtures) {
  for (const auto& [shape, name] : {std::pair{TMXObjectShapeType::Ellipse, "Ellipse"},
                                    {TMXObjectShapeType::Polyline, "Polyline"},
                                    {TMXObjectShapeType::Point, "Point"}}) {
    TMXObject object = Rect("physics_wall", 64, 0, 32, 32);
    object.shape = shape;
    // The points form a proper triangle and the size is positive, so the refusal can only come
    // from the shape type.
    object.points = {{0, 0}, {32, 0}, {32, 32}};
    log.Clear();
    b2Body* body = builder.BuildCollisionByTmxObject(core.GetPhysicsWorld(), object, 0, "maps/a");
    // A refused shape still leaves a body at the object's place; callers get a body without
    // fixtures, not null.
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetPosition(), b2Vec2(1.0f, 0.0f));
    EXPECT_TRUE(Fixtures(body).empty()) << name;
    EXPECT_EQ(log.MessagesAtLevel(logging::kError),
              std::vector<std::string>{
                  std::string("invalid shape type, level collision can only be 'rect' or "
                              "'polygon' [type: '") +
                  name + "']"});
  }
}

TEST_F(Collision, ARotatedRectangleTurnsAboutItsLowerLeftCorner) {
  TMXObject object = Rect("physics_wall", 64, 128, 128, 64);
  object.rotation = 90.0f;
  b2Body* body = builder.BuildCollisionByTmxObject(core.GetPhysicsWorld(), object, 0, "maps/a");
  EXPECT_NEAR(body->GetAngle(), 1.5707963f, 1e-6f);
  // The box's far corner (2, 1) in body space lies at (-1, 2) from the origin.
  const b2Vec2 corner = body->GetWorldPoint(b2Vec2(2.0f, 1.0f));
  // The body stands at (64, 128) / 64 = (1, 2), and the turned corner is added to that: 1 - 1 = 0
  // and 2 + 2 = 4. A turn about the box's centre would put it elsewhere.
  EXPECT_NEAR(corner.x, 1.0f - 1.0f, 1e-5f);
  EXPECT_NEAR(corner.y, 2.0f + 2.0f, 1e-5f);
}

// A map offset plus an object's x beyond 32 bits is added without wrapping.
TEST_F(Collision, AnOffsetAndAnXBeyond32BitsAddUpWithoutWrapping) {
  b2Body* body = builder.BuildCollisionByTmxObject(
      core.GetPhysicsWorld(), Rect("physics_wall", 2147483647, 0, 64, 64), 4294967295u, "m");
  ASSERT_NE(body, nullptr);
  // 2147483647 + 4294967295 = 6442450942, which needs more than 32 bits; an unsigned 32-bit sum
  // would wrap to 2147483646.
  EXPECT_FLOAT_EQ(body->GetPosition().x, 6442450942.0f / 64.0f);
  body = builder.BuildCollisionByTmxObject(core.GetPhysicsWorld(),
                                           Rect("physics_wall", -200, 0, 64, 64), 100u, "m");
  // -200 + 100 = -100 must stay negative, although the offset is unsigned: an unsigned sum would
  // place the wall far off to the right.
  EXPECT_FLOAT_EQ(body->GetPosition().x, -100.0f / 64.0f);
}

TEST_F(Collision, ANegativeRectangleIsNoInsideOutBox) {
  // The width of -64 is refused before a box is made from it. The body exists all the same, and
  // the warning gives name, map and size so that the object can be found in the editor.
  b2Body* body = builder.BuildCollisionByTmxObject(
      core.GetPhysicsWorld(), Rect("physics_wall", 0, 0, -64, 32, "flipped"), 0, "maps/a.tmx");
  EXPECT_TRUE(Fixtures(body).empty());
  EXPECT_EQ(log.MessagesAtLevel(logging::kWarn),
            std::vector<std::string>{"invalid collision rectangle: [name:'flipped', "
                                     "map:'maps/a.tmx', width:'-64', height:'32']"});
}

struct PolygonCase {
  const char* name;
  // Relative to the object's position, in pixels.
  std::vector<glm::ivec2> points;
  // A convex outline that fits Box2D's vertex limit stays one fixture. Any other is cut into
  // triangles, two fewer than its points: 7 for the nine-gon, 3 for a pentagon, 6 for the
  // eight-point L. Repeated neighbouring points are dropped before counting, so
  // ARepeatedPointCountsOnce ends as a single triangle.
  std::size_t fixtures;
  // The L, for example, consists of three squares of 64 by 64: 3 * 4096 = 12288.
  float area;           // square pixels
  // Must not be null, since the test reads its first character to tell whether a warning is
  // expected.
  const char* warning;  // empty: none
};

// Takes the world, log and builder from Collision and adds the parameter, so each outline runs in
// a world of its own.
class Polygons : public Collision, public ::testing::WithParamInterface<PolygonCase> {};

// Outlines in Tiled's order (y up); area 0 where no fixture is made.
INSTANTIATE_TEST_SUITE_P(
    Outlines, Polygons,
    ::testing::Values(
        PolygonCase{"CounterClockwiseSquare", {{0, 0}, {64, 0}, {64, 64}, {0, 64}}, 1, 4096, ""},
        PolygonCase{"ClockwiseSquareIsReversed", {{0, 0}, {0, 64}, {64, 64}, {64, 0}}, 1, 4096, ""},
        PolygonCase{"ConvexNineGonIsCut",
                    {{100, 0},
                     {77, 64},
                     {17, 98},
                     {-50, 87},
                     {-94, 34},
                     {-94, -34},
                     {-50, -87},
                     {17, -98},
                     {77, -64}},
                    7,
                    28911,
                    ""},
        PolygonCase{"ConcavePentagonIsCut",
                    {{0, 0}, {128, 0}, {128, 128}, {64, 32}, {0, 128}},
                    3,
                    10240,
                    ""},
        // A straight corner makes the polygon not convex: it is cut into
        // triangles, each of them with an area.
        PolygonCase{"AStraightCornerIsCutIntoTriangles",
                    {{0, 0}, {32, 0}, {64, 0}, {64, 64}, {0, 64}},
                    3,
                    4096,
                    ""},
        PolygonCase{"AnLWithStraightCornersIsCut",
                    {{0, 0}, {64, 0}, {128, 0}, {128, 64}, {64, 64}, {64, 128}, {0, 128}, {0, 64}},
                    6,
                    12288,
                    ""},
        PolygonCase{
            "ARepeatedPointCountsOnce", {{0, 0}, {64, 0}, {64, 0}, {0, 64}, {0, 0}}, 1, 2048, ""},
        PolygonCase{"TwoPoints", {{0, 0}, {64, 0}}, 0, 0, "invalid collision polygon: [name:'p']"},
        PolygonCase{"TwoDistinctPoints",
                    {{0, 0}, {64, 0}, {0, 0}, {64, 0}},
                    0,
                    0,
                    "invalid collision polygon: [name:'p', reason:'fewer than "
                    "3 distinct points']"},
        PolygonCase{"Collinear",
                    {{0, 0}, {32, 0}, {64, 0}, {96, 0}},
                    0,
                    0,
                    "invalid collision polygon: [name:'p', reason:'no area']"},
        PolygonCase{"BowTie",
                    {{0, 0}, {64, 64}, {64, 0}, {0, 32}},
                    0,
                    0,
                    "invalid collision polygon: [name:'p', reason:'crossing "
                    "edges']"},
        PolygonCase{"Spike",
                    {{0, 0}, {64, 0}, {64, 64}, {64, 128}, {64, 32}, {0, 64}},
                    0,
                    0,
                    "invalid collision polygon: [name:'p', reason:'crossing "
                    "edges']"},
        PolygonCase{"TouchingItself",
                    {{0, 0}, {64, 0}, {32, 32}, {64, 64}, {0, 64}, {32, 32}},
                    0,
                    0,
                    "invalid collision polygon: [name:'p', reason:'crossing "
                    "edges']"},
        PolygonCase{"FarAway",
                    {{0, 0}, {70000, 0}, {0, 64}},
                    0,
                    0,
                    "invalid collision polygon: [name:'p', reason:'points too "
                    "far from the object']"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(Polygons, BecomeConvexFixturesOrAreSkippedNamingTheObject) {
  const PolygonCase& c = GetParam();
  const TMXMap map = MapOf({Polygon("p", c.points)}, "maps/a.tmx");
  builder.BuildCollision(core.GetPhysicsWorld(), map, 0);
  // The body is there even when the outline is refused; only its fixtures are missing.
  ASSERT_EQ(Bodies().size(), 1u);
  b2Body* body = Bodies()[0];
  EXPECT_EQ(Fixtures(body).size(), c.fixtures);
  // The summed area shows triangles that overlap or leave a gap, which the bounds check below
  // would miss. The tolerance absorbs rounding from the scaling to metres and back.
  EXPECT_NEAR(Area(body), c.area, 0.5f);
  // The fixtures cover the outline's bounds and no more.
  AABB covered;
  for (b2Fixture* f : Fixtures(body)) {
    const auto* shape = static_cast<const b2PolygonShape*>(f->GetShape());
    // Box2D polygons hold a limited number of vertices, which is why the nine-gon has to be cut
    // although it is convex.
    EXPECT_LE(shape->m_count, b2_maxPolygonVertices);
    EXPECT_EQ(physics::GetFixtureRole(f), FixtureID::WALL);
    for (int i = 0; i < shape->m_count; ++i) {
      covered.Extend(glm::vec2(shape->m_vertices[i].x, shape->m_vertices[i].y) * 64.0f);
    }
  }
  // A refused outline has no fixtures, so its covered box stays empty and there is nothing to
  // compare.
  if (c.fixtures > 0) {
    AABB outline;
    for (const glm::ivec2& p : c.points) outline.Extend(glm::vec2(p));
    // Exact equality works here: whole pixels divided by 64 and multiplied by 64 again lose
    // nothing in a float, as 64 is a power of two.
    EXPECT_EQ(covered.min, outline.min);
    EXPECT_EQ(covered.max, outline.max);
  }
  const std::vector<std::string> warnings = log.MessagesAtLevel(logging::kWarn);
  if (*c.warning == '\0') {
    // The streamed front() is evaluated only when the check fails, that is, when the list has an
    // entry.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
  } else {
    // Comparing the whole list also demands that a refused outline is reported once, with the
    // reason found first and no second message.
    EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
  }
}

TEST_F(Collision, FloorObjectsOfAllMapsWidenOneBox) {
  EXPECT_TRUE(builder.GetFloorBounds().IsEmpty());
  TMXMap first = MapOf({Rect("physics_ground_floor", 0, 0, 2048, 32)});
  TMXMap second = MapOf({Rect("physics_ground_floor", 0, 0, 1024, 64),
                         Rect("physics_ground_floor", 0, 0, -5, 500)});  // inverted: ignored
  // The builder keeps the bounds between calls, so one builder has to see all maps of a level
  // before GetFloorBounds is complete.
  builder.BuildCollision(core.GetPhysicsWorld(), first, 0);
  builder.BuildCollision(core.GetPhysicsWorld(), second, 2048);
  EXPECT_EQ(builder.GetFloorBounds().min, glm::vec2(0.0f, 0.0f));
  // The second floor runs from 2048 to 2048 + 1024 = 3072 and is 64 high, against 32 for the
  // first. Had the inverted object counted, the top would be 500.
  EXPECT_EQ(builder.GetFloorBounds().max, glm::vec2(3072.0f, 64.0f));
  EXPECT_TRUE(Bodies().empty());  // the world builder lays the floor
}

TEST_F(Collision, AnUnknownTypeTakesWallDefaultsWithWarnings) {
  const TMXObject object = Rect("lava", 0, 0, 64, 64);
  const b2Filter filter = builder.GetFilter(object);
  EXPECT_EQ(filter.categoryBits, 1);
  // These are Box2D's own filter defaults: category 1, the same bit as a wall, but a mask that
  // meets everything, unlike the narrower kWallMask of a known wall.
  EXPECT_EQ(filter.maskBits, 0xFFFF);
  EXPECT_EQ(builder.GetFixtureId(object), 0u);
  // Each lookup warns for itself, in the order of the calls above; the fixture lookup does not
  // rely on the filter's warning.
  EXPECT_EQ(log.MessagesAtLevel(logging::kWarn),
            (std::vector<std::string>{"unknown filter type [type: lava]",
                                      "unknown fixture type [type: lava]"}));
}

}  // namespace
}  // namespace vantorq
