/*
 * Runs the circle, box, ray and wall distance queries and the contact listener against small Box2D
 * worlds. The tests place bodies at known coordinates and compare what comes back: a query object
 * gathers its findings in a public results or hits vector, while the contact test steps the world
 * and reads what a Recorder noted. BodyUserData ties a body to its game object and contact
 * interface, which the per-object modes and the contact routing depend on. A body without it can
 * still be hit.
 */
#include "physics/physicsqueries.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "physics/bodybuilders.h"
#include "physics/bodyuserdata.h"
#include "physics/contactinterface.h"
#include "physics/gameobjectcontactlistener.h"
#include "physicstestworld.h"

namespace vantorq::physics {
namespace {

// Objects are never dereferenced by the queries: addresses stand in for them.
GameObject* FakeObject(int n) { return reinterpret_cast<GameObject*>(0x1000 * n); }

// The position is the lower left corner and not the centre: {100, 0} with size {20, 20} covers x
// from 100 to 120. Every body built here gets the Wall layer whatever its role, and the test
// world's table lets Wall meet Wall, so the layers keep no pair apart.
b2Body* Box(PhysicsWorld& world, glm::vec2 position, glm::vec2 size, FixtureID role,
            BodyUserData* owner = nullptr, b2BodyType type = b2_staticBody) {
  PhysicsBodySetupData data;
  data.position = position;
  data.shapeData = {{0, 0}, {0, size.y}, {size.x, size.y}, {size.x, 0}};
  data.fixture = role;
  data.collisionLayer = CollisionLayers::Wall;
  data.userData = owner;
  data.bodyType = type;
  b2Body* body = nullptr;
  detail::BuildPolygonBody(world, &body, data);
  return body;
}

TEST(CircleQuery, TableOfPlacements) {
  test::TestWorld t;
  Box(t.world, {0, 0}, {100, 100}, FixtureID::WALL);
  PhysicsBodySetupData circle;
  circle.position = {5000, 3000};
  circle.radius = 20;
  b2Body* body = nullptr;
  detail::BuildCircleBody(t.world, &body, circle);
  struct Case {
    QueryCircleShape shape;
    std::size_t found;
  };
  // From (107, 107) the corner is 7 away on both axes, about 9.9 in a straight line, so radius 9
  // misses and 10 reaches; a check of bounding boxes alone would accept both. The far body has
  // radius 20: at distance 30 a query radius of 11 overlaps it, at distance 45 one of 20 does not.
  const Case cases[] = {
      {{50, 50, 5}, 1},       // inside the square, touching no edge
      {{110, 50, 9}, 0},      // just outside the right edge
      {{110, 50, 11}, 1},     // reaching over the right edge
      {{107, 107, 9}, 0},     // near the corner, outside it
      {{107, 107, 10}, 1},    // the corner within reach
      {{5030, 3000, 11}, 1},  // the far circle body, overlapping
      {{5045, 3000, 20}, 0},  // the far circle body, apart
  };
  for (const Case& c : cases) {
    AABBQuery query(t.world, &fixturegroups::empty, AABBQueryMode::AllFixtures);
    query.QueryCircle(c.shape);
    EXPECT_EQ(query.results.size(), c.found)
        << c.shape.x << ", " << c.shape.y << " r " << c.shape.radius;
  }
}

// A ray at y 10 crosses the boxes at x 100 and 140 (near), 200 (far) and 300 (the wall). Two
// separate bodies share near, so counting per object has to go by the game object and not by the
// body. The wall has no owner.
struct RayScene {
  RayScene() {
    near.gameObject = FakeObject(1);
    far.gameObject = FakeObject(2);
    // One object with two fixtures side by side, another behind it, a wall.
    Box(t.world, {100, 0}, {20, 20}, FixtureID::NPC, &near);
    Box(t.world, {140, 0}, {20, 20}, FixtureID::SENSOR_LEFT, &near);
    Box(t.world, {200, 0}, {20, 20}, FixtureID::ACTOR, &far);
    Box(t.world, {300, 0}, {20, 20}, FixtureID::WALL);
  }
  test::TestWorld t;
  BodyUserData near;
  BodyUserData far;
};

TEST(RaycastQuery, ModesTable) {
  RayScene scene;
  struct Case {
    const char* name;
    int mode;
    FixtureGroup accepted;
    std::vector<FixtureID> roles;
  };
  // Box2D reports ray hits in no promised order, so these lists also demand hits sorted from near
  // to far. NearestPerGameObject drops SENSOR_LEFT because the NPC box in front of it has the same
  // object, yet keeps the ownerless wall.
  const std::vector<Case> cases{
      {"all",
       RaycastMode::AllHits,
       {},
       {FixtureID::NPC, FixtureID::SENSOR_LEFT, FixtureID::ACTOR, FixtureID::WALL}},
      {"nearestPerObject",
       RaycastMode::NearestPerGameObject,
       {},
       {FixtureID::NPC, FixtureID::ACTOR, FixtureID::WALL}},
      {"closest", RaycastMode::ClosestHit, {}, {FixtureID::NPC}},
      {"wallOnly", RaycastMode::AllHits, fixturegroups::wall, {FixtureID::WALL}},
      {"none", RaycastMode::None, {}, {}},
      {"aboveFirstHit", 5, {}, {}},
  };
  for (const Case& c : cases) {
    RaycastQuery query(scene.t.world, c.accepted, c.mode);
    query.Cast({0, 10}, {400, 10});
    std::vector<FixtureID> roles;
    for (const RaycastHit& hit : query.hits) roles.push_back(hit.role);
    EXPECT_EQ(roles, c.roles) << c.name;
  }
}

TEST(AABBQuery, ModesAndRoleFilter) {
  RayScene scene;
  const AABB box{{90, -10}, {230, 30}};  // both objects, not the wall
  struct Case {
    const char* name;
    int mode;
    const FixtureGroup* accepted;
    std::size_t found;
  };
  const Case cases[] = {
      {"all", AABBQueryMode::AllFixtures, &fixturegroups::empty, 3},
      {"onePerObject", AABBQueryMode::OnePerGameObject, &fixturegroups::empty, 2},
      {"stopAtFirst", AABBQueryMode::StopAtFirst, &fixturegroups::empty, 1},
      {"sensorsOnly", AABBQueryMode::AllFixtures, &fixturegroups::sensor, 1},
      {"actorOnly", AABBQueryMode::AllFixtures, &fixturegroups::actor, 1},
  };
  for (const Case& c : cases) {
    AABBQuery query(scene.t.world, c.accepted, c.mode);
    query.Query(box);
    EXPECT_EQ(query.results.size(), c.found) << c.name;
  }
}

TEST(RaycastQuery, CastsAccumulateAndZeroLengthCastsNothing) {
  RayScene scene;
  RaycastQuery query(scene.t.world, fixturegroups::wall, RaycastMode::AllHits);
  query.Cast({0, 10}, {400, 10});
  // The first ray enters the wall at x 300, fraction 0.75. This one enters at 320 after 80 of its
  // 400 units, fraction 0.2. The hits of both casts are sorted together, so the later cast comes
  // first.
  query.Cast({400, 12}, {0, 12});
  ASSERT_EQ(query.hits.size(), 2u);
  EXPECT_LE(query.hits[0].fraction, query.hits[1].fraction);
  EXPECT_NEAR(query.hits[0].point.x, 320.0f, 0.5f);  // the reverse ray meets the far side first
  // Box2D asserts on these; they must be ignored.
  query.Cast({310, 10}, {310, 10});
  query.Cast({0, 10}, {std::numeric_limits<float>::quiet_NaN(), 10});
  EXPECT_EQ(query.hits.size(), 2u);
}

TEST(WallDistances, SidesLimitedByWallsOnlyAndDegenerateBoxesSafe) {
  test::TestWorld t;
  Box(t.world, {-100, -500}, {60, 1000}, FixtureID::WALL);  // right side at -40
  const AABB box{{0, 0}, {50, 100}};
  const WallDistances d = QueryWallDistances(t.world, box);
  // Index 0 is the left side: from x 0 to the wall's edge at -40. A side with no wall reports
  // FLT_MAX.
  EXPECT_NEAR(d[0].distance, 40.0f, 0.05f);
  EXPECT_EQ(d[1].distance, FLT_MAX);
  EXPECT_EQ(d[2].distance, FLT_MAX);
  EXPECT_EQ(d[3].distance, FLT_MAX);
  // A box without height still measures its left side.
  const WallDistances flat = QueryWallDistances(t.world, AABB{{0, 10}, {50, 10}});
  EXPECT_NEAR(flat[0].distance, 40.0f, 0.05f);
  const WallDistances empty = QueryWallDistances(t.world, AABB{});
  EXPECT_EQ(empty[0].distance, FLT_MAX);
}

// Records which overloads reached it, in order.
struct Recorder : ContactInterface {
  std::vector<std::string> calls;
  // Neither null nor a FakeObject address, so a null handed over by the listener can be told from
  // no call at all.
  GameObject* lastOther = reinterpret_cast<GameObject*>(1);
  void BeginContact(b2Contact*, b2Fixture*, b2Fixture*, GameObject* other) override {
    calls.push_back("begin4");
    lastOther = other;
  }
  void BeginContact(b2Fixture*, b2Fixture*) override { calls.push_back("begin2"); }
  void BeginContact(b2Contact*, b2Fixture*, b2Fixture*) override { calls.push_back("begin3"); }
  void EndContact(b2Contact*, b2Fixture*, b2Fixture*, GameObject*) override {
    calls.push_back("end4");
  }
  void EndContact(b2Fixture*, b2Fixture*) override { calls.push_back("end2"); }
  void EndContact(b2Contact*, b2Fixture*, b2Fixture*) override { calls.push_back("end3"); }
  void PreSolve(b2Contact*, const b2Manifold*) override { ++preSolves; }
  void PostSolve(b2Contact*, const b2ContactImpulse*) override {}
  int preSolves = 0;
};

TEST(ContactListener, RoutesToEachSideAndHonoursDisabledContacts) {
  struct Case {
    const char* name;
    bool groundHasInterface;
    bool boxDisabled;
    std::vector<std::string> boxCalls;
    bool boxSeesGround;
  };
  // A partner without an interface is reported as null, even though its user data does name a game
  // object.
  const std::vector<Case> cases{
      {"both", true, false, {"begin4", "begin3", "begin2"}, true},
      {"groundWithoutInterface", false, false, {"begin4", "begin3", "begin2"}, false},
      {"boxDisabled", true, true, {}, true},
  };
  for (const Case& c : cases) {
    test::TestWorld t;
    Recorder groundRecorder, boxRecorder;
    BodyUserData ground{FakeObject(1), c.groundHasInterface ? &groundRecorder : nullptr, false};
    BodyUserData box{FakeObject(2), &boxRecorder, c.boxDisabled};
    Box(t.world, {0, 0}, {200, 20}, FixtureID::WALL, &ground);
    Box(t.world, {50, 22}, {20, 20}, FixtureID::ACTOR, &box, b2_dynamicBody);
    // Half a second lets the box drop from 22 onto the ground's top at 20 and stay there. An end
    // call in a recorder's list would mean that the contact broke.
    for (int i = 0; i < 30; ++i) t.world.Step(1.0f / 60.0f, 8, 3);
    EXPECT_EQ(boxRecorder.calls, c.boxCalls) << c.name;
    if (!c.boxDisabled) {
      EXPECT_EQ(boxRecorder.lastOther, c.boxSeesGround ? FakeObject(1) : nullptr) << c.name;
    }
    // The ground hears every contact, with the box as the other object, also
    // when the box's own side is disabled.
    if (c.groundHasInterface) {
      EXPECT_EQ(groundRecorder.calls, (std::vector<std::string>{"begin4", "begin3", "begin2"}))
          << c.name;
      EXPECT_EQ(groundRecorder.lastOther, FakeObject(2)) << c.name;
    }
    // The disabled flag mutes the box's begin calls but not PreSolve.
    EXPECT_GT(boxRecorder.preSolves, 0) << c.name;
  }
}

}  // namespace
}  // namespace vantorq::physics
