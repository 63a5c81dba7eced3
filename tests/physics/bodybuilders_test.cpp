/*
 * Checks how setup data becomes Box2D bodies, and that input Box2D would assert on is stopped
 * before it gets there. Setup data is in pixels and Box2D works in metres, at 64 pixels to the
 * metre. Outlines and values first go through the validation function by themselves; the builders
 * are then run in a test world and the result is read back from the body's fixture list. The last
 * groups call the two lower guards directly, one for polygon shapes and one for fixtures, with
 * numbers in metres. Many tests are tables whose rows name an input and the expected outcome.
 */
#include "physics/bodybuilders.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "common/platform/runtimeerror.h"
#include "game/valueparsing/namedenums.h"
#include "physics/bodyuserdata.h"
#include "physicstestworld.h"

namespace vantorq::physics {
namespace {

using Points = std::vector<glm::vec2>;
// One metre a side. With y pointing up the points run up, right and down, and the shoelace sum
// gives an area of -4096, the negative sign that marks clockwise order.
const Points kSquareCw{{0, 0}, {0, 64}, {64, 64}, {64, 0}};

// The name becomes part of the GoogleTest test name, so it must be unique within its table and
// made of letters, digits or underscores.
struct ValidationCase {
  const char* name;
  Points points;
  const char* error;  // null: valid
};

class ShapeValidation : public ::testing::TestWithParam<ValidationCase> {};

// The data passes the checks (error null) or is refused with the error.
void ExpectValidation(const PhysicsBodySetupData& data, const char* error) {
  if (error == nullptr) {
    EXPECT_NO_THROW(detail::ValidateCreationData(data));
    return;
  }
  try {
    detail::ValidateCreationData(data);
    // Reached when the call returned without throwing. An exception of another type passes the
    // handler below and fails the test as well.
    ADD_FAILURE() << "accepted";
  } catch (const RuntimeError& refusal) {
    EXPECT_STREQ(refusal.what(), error);
  }
}

TEST_P(ShapeValidation, ChecksWindingConvexityAndSpacingInOrder) {
  PhysicsBodySetupData data;
  data.shapeData = GetParam().points;
  ExpectValidation(data, GetParam().error);
}

// The L shape turns the wrong way at (32, 32): the edges (0, -32) and (32, 0) have the cross
// product 1024, while the corner at (0, 64) gives -2048. Both short edge cases have two points 3
// pixels apart; in the second they are the last and the first, so the closing edge has to be
// measured too.
INSTANTIATE_TEST_SUITE_P(
    Outlines, ShapeValidation,
    ::testing::Values(ValidationCase{"squareClockwise", kSquareCw, nullptr},
                      ValidationCase{"empty", {}, nullptr},
                      ValidationCase{"squareCounterClockwise",
                                     {{0, 0}, {64, 0}, {64, 64}, {0, 64}},
                                     "invalid physics shape, wrong windong order"},
                      ValidationCase{"lShape",
                                     {{0, 0}, {0, 64}, {32, 64}, {32, 32}, {64, 32}, {64, 0}},
                                     "invalid physics shape, shape not convex"},
                      ValidationCase{"shortEdge",
                                     {{0, 0}, {0, 64}, {3, 64}, {64, 0}},
                                     "invalid physics shape, points too close"},
                      ValidationCase{"shortClosingEdge",
                                     {{3, 0}, {0, 64}, {64, 64}, {64, 3}, {6, 0}},
                                     "invalid physics shape, points too close"},
                      ValidationCase{"triangleNeverConcave", {{0, 0}, {0, 64}, {64, 0}}, nullptr},
                      // Passes the checks though it has no area: the builder must refuse it.
                      ValidationCase{"collinearTriangle", {{0, 0}, {32, 32}, {64, 64}}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

int CountFixtures(const b2Body* body) {
  int count = 0;
  for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) ++count;
  return count;
}

// Box2D puts new fixtures at the head of the list, so with several of one role the newest is
// returned. Null means that no fixture has the role.
const b2Fixture* FindRole(const b2Body* body, FixtureID role) {
  for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
    if (GetFixtureRole(f) == role) return f;
  }
  return nullptr;
}

// Measures the bounding box under an identity transform, so the body's own position and angle play
// no part. It fits polygons only: a circle's box has no polygon radius in it and would come out
// too small.
glm::vec2 SizeInPixels(const b2Fixture* fixture) {
  b2AABB box;
  fixture->GetShape()->ComputeAABB(&box, b2Transform(b2Vec2(0, 0), b2Rot(0)), 0);
  // The polygon radius is part of the box.
  return {(box.upperBound.x - box.lowerBound.x - 2 * b2_polygonRadius) * 64,
          (box.upperBound.y - box.lowerBound.y - 2 * b2_polygonRadius) * 64};
}

// The body sits at 128 / 64 = 2 metres. Its five fixtures are the main square and one sensor on
// each of the four sides.
TEST(BodyBuilders, ActorSquareGetsCentredSideSensors) {
  test::TestWorld t;
  PhysicsBodySetupData data;
  data.shapeData = kSquareCw;
  data.position = {128, 64};
  b2Body* body = nullptr;
  detail::BuildBodyWithSensors(t.world, &body, data, FixtureID::ACTOR, CollisionLayers::Actor,
                               CollisionLayers::ActorSensor);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(CountFixtures(body), 5);
  EXPECT_FLOAT_EQ(body->GetPosition().x, 2.0f);
  const b2Fixture* left = FindRole(body, FixtureID::SENSOR_LEFT);
  const b2Fixture* top = FindRole(body, FixtureID::SENSOR_TOP);
  ASSERT_TRUE(left && top);
  // A side sensor is 6 pixels across its edge and 62 along it, 2 less than the 64 pixel side.
  EXPECT_NEAR(SizeInPixels(left).x, 6.0f, 1e-3f);
  EXPECT_NEAR(SizeInPixels(left).y, 62.0f, 1e-3f);
  EXPECT_NEAR(SizeInPixels(top).x, 62.0f, 1e-3f);
  EXPECT_NEAR(SizeInPixels(top).y, 6.0f, 1e-3f);
  // Shape coordinates are relative to the body, so the position of 128, 64 does not appear here.
  // The centre (0, 32) is the middle of the left edge, which means that the sensor lies half
  // inside and half outside the square.
  const b2Vec2 leftCentre = static_cast<const b2PolygonShape*>(left->GetShape())->m_centroid;
  EXPECT_NEAR(leftCentre.x * 64, 0.0f, 1e-3f);
  EXPECT_NEAR(leftCentre.y * 64, 32.0f, 1e-3f);
  EXPECT_TRUE(left->IsSensor());
  EXPECT_EQ(left->GetFilterData().categoryBits, 32);
  EXPECT_FLOAT_EQ(left->GetFriction(), 0.2f);
  EXPECT_FLOAT_EQ(left->GetDensity(), 0.0f);
  const b2Fixture* main = FindRole(body, FixtureID::ACTOR);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->GetFilterData().categoryBits, 4);
  EXPECT_EQ(main->GetFilterData().maskBits, 1 | 4 | 32 | 64 | 512 | 8192);
}

// `second` is the collision layer of an extra sensor fixture; Unused asks for none.
struct CountCase {
  const char* name;
  PhysicsBodyCreatorType kind;
  CollisionLayers second;
  int fixtures;
};

class BuilderFixtureCounts : public ::testing::TestWithParam<CountCase> {};

// The expected number is one main fixture, one more if a second layer is given, and the side
// sensors: four for Actor, eight for Actor2, none for the polygon and the circle. Actor2 with a
// second layer therefore has 1 + 1 + 8 = 10.
TEST_P(BuilderFixtureCounts, MainSecondAndSensors) {
  test::TestWorld t;
  PhysicsBodySetupData data;
  data.shapeData = kSquareCw;
  data.fixture = FixtureID::OBJECT;
  data.sensorCollisionLayer = GetParam().second;
  b2Body* body = nullptr;
  switch (GetParam().kind) {
    case PhysicsBodyCreatorType::Actor:
      detail::BuildBodyWithSensors(t.world, &body, data, FixtureID::ACTOR, CollisionLayers::Actor,
                                   CollisionLayers::ActorSensor);
      break;
    case PhysicsBodyCreatorType::Actor2:
      detail::BuildBodyWithSensors2(t.world, &body, data, FixtureID::ACTOR, CollisionLayers::Actor,
                                    CollisionLayers::ActorSensor);
      break;
    case PhysicsBodyCreatorType::CircleBody:
      detail::BuildCircleBody(t.world, &body, data);
      break;
    default:
      detail::BuildPolygonBody(t.world, &body, data);
  }
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(CountFixtures(body), GetParam().fixtures);
  if (GetParam().second != CollisionLayers::Unused) {
    // The second fixture follows the main one and takes `fixture` when its role is UNUSED.
    const b2Fixture* fixtures[16];
    int n = 0;
    // The array has room for 16 and the largest case makes 10. A case with more fixtures than that
    // needs a larger array.
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) fixtures[n++] = f;
    // The main fixture was made first and is last at n - 1, so the second is just before it. With
    // six fixtures that is index 4, and the sensors made later fill 0 to 3.
    const b2Fixture* second = fixtures[n - 2];  // Box2D lists fixtures newest first
    EXPECT_EQ(GetFixtureRole(second), FixtureID::OBJECT);
    EXPECT_TRUE(second->IsSensor());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BuilderFixtureCounts,
    ::testing::Values(
        CountCase{"actorPlain", PhysicsBodyCreatorType::Actor, CollisionLayers::Unused, 5},
        CountCase{"actorSecond", PhysicsBodyCreatorType::Actor, CollisionLayers::ActorSensor, 6},
        CountCase{"actor2Second", PhysicsBodyCreatorType::Actor2, CollisionLayers::ActorSensor, 10},
        CountCase{"polygon", PhysicsBodyCreatorType::PolygonBody, CollisionLayers::Unused, 1},
        CountCase{"polygonSecond", PhysicsBodyCreatorType::PolygonBody, CollisionLayers::Object, 2},
        CountCase{"circleSecond", PhysicsBodyCreatorType::CircleBody, CollisionLayers::Object, 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct DegenerateCase {
  const char* name;
  Points points;
};

class DegeneratePolygons : public ::testing::TestWithParam<DegenerateCase> {};

// Box2D's live assertions would abort the test program on each of these.
TEST_P(DegeneratePolygons, GiveAnEmptyBodyWithTheWarning) {
  test::TestWorld t;
  vantorq::test::LogCapture log;
  PhysicsBodySetupData data;
  data.shapeData = GetParam().points;
  b2Body* body = nullptr;
  detail::BuildPolygonBody(t.world, &body, data);
  // The caller still gets a body; what is missing is the fixture. Code that uses the result can
  // therefore meet a body with an empty fixture list.
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(CountFixtures(body), 0);
  EXPECT_TRUE(log.Contains("invalid polygon shape data, empty body created"));
}

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
// In the welded case 0.05 pixels is less than a millimetre. Box2D merges points that close, which
// leaves two, too few for a polygon. The builder is called here without the validation function,
// so it has to catch these inputs by itself.
INSTANTIATE_TEST_SUITE_P(
    Inputs, DegeneratePolygons,
    ::testing::Values(DegenerateCase{"twoPoints", {{0, 0}, {64, 0}}},
                      DegenerateCase{"collinear", {{0, 0}, {32, 32}, {64, 64}}},
                      DegenerateCase{"allEqual", {{5, 5}, {5, 5}, {5, 5}, {5, 5}}},
                      DegenerateCase{"weldedToTwo", {{0, 0}, {0.05f, 0}, {64, 0}}},
                      DegenerateCase{"nan", {{0, 0}, {kNan, 64}, {64, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BodyBuilders, MoreThanEightPointsAreCutToTheFirstEight) {
  test::TestWorld t;
  PhysicsBodySetupData data;
  for (int i = 0; i < 12; ++i) {
    // The negative angle gives the clockwise order that setup data uses. The points are 30 degrees
    // apart, so the first eight reach from 0 to -210 degrees, and since they lie on a circle none
    // of them drops out of the hull.
    const float a = -static_cast<float>(i) * 6.2831853f / 12.0f;  // clockwise circle
    data.shapeData.push_back({100 * std::cos(a), 100 * std::sin(a)});
  }
  b2Body* body = nullptr;
  detail::BuildPolygonBody(t.world, &body, data);
  ASSERT_EQ(CountFixtures(body), 1);
  // Eight is Box2D's default limit for the vertices of a polygon.
  EXPECT_EQ(static_cast<const b2PolygonShape*>(body->GetFixtureList()->GetShape())->m_count, 8);
}

// A circle of no size is still a circle for Box2D: it is made, and a
// negative radius (an inverted box) is not.
TEST(BodyBuilders, ACircleOfRadiusZeroIsMadeANegativeOneIsNot) {
  test::TestWorld t;
  vantorq::test::LogCapture log;
  PhysicsBodySetupData data;
  data.radius = 0.0f;
  b2Body* body = nullptr;
  detail::BuildCircleBody(t.world, &body, data);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(CountFixtures(body), 1);
  // The capture keeps collecting, so the absence of the warning has to be checked before the
  // second circle is built.
  EXPECT_FALSE(log.Contains("invalid circle radius"));
  data.radius = -1.0f;
  b2Body* inverted = nullptr;
  detail::BuildCircleBody(t.world, &inverted, data);
  ASSERT_NE(inverted, nullptr);
  EXPECT_EQ(CountFixtures(inverted), 0);
  EXPECT_TRUE(log.Contains("[physics] invalid circle radius -1 px, empty body created"));
}

// A place or angle that is no number would trip Box2D's body assertions:
// no body is made, with the warning.
TEST(BodyBuilders, ABodyAtAPlaceThatIsNoNumberIsNotMade) {
  test::TestWorld t;
  vantorq::test::LogCapture log;
  PhysicsBodySetupData data;
  data.shapeData = kSquareCw;
  // One coordinate is bad in each position, first x with NaN and then y with infinity, so a check
  // of x alone would not pass.
  for (const glm::vec2 position :
       {glm::vec2(kNan, 0.0f), glm::vec2(0.0f, std::numeric_limits<float>::infinity())}) {
    data.position = position;
    b2Body* body = nullptr;
    detail::BuildPolygonBody(t.world, &body, data);
    EXPECT_EQ(body, nullptr);
  }
  // The position is made finite again so that the angle is the one remaining reason to refuse.
  data.position = {0.0f, 0.0f};
  data.angle = kNan;
  b2Body* turned = nullptr;
  detail::BuildBodyWithSensors(t.world, &turned, data, FixtureID::ACTOR, CollisionLayers::Actor,
                               CollisionLayers::ActorSensor);
  EXPECT_EQ(turned, nullptr);
  // One warning for each of the two positions and one for the angle.
  EXPECT_EQ(log.Count("[physics] invalid body position, angle, damping or gravity scale, no body"),
            3u);
  // No half-made body may stay behind in the world when the caller gets null.
  EXPECT_EQ(t.world.GetWorld().GetBodyCount(), 0);
}

TEST(BodyBuilders, TinyBodyGetsClampedSensorsWithAWarning) {
  test::TestWorld t;
  vantorq::test::LogCapture log;
  PhysicsBodySetupData data;
  // At 1.5 pixels high, the usual length of a side less 2 would give the left and right sensors
  // -0.5 pixels. They have to be clamped to something positive, or Box2D would be handed an
  // inverted box.
  data.shapeData = {{0, 0}, {0, 1.5f}, {64, 1.5f}, {64, 0}};
  b2Body* body = nullptr;
  detail::BuildBodyWithSensors(t.world, &body, data, FixtureID::ACTOR, CollisionLayers::Actor,
                               CollisionLayers::ActorSensor);
  ASSERT_EQ(CountFixtures(body), 5);
  EXPECT_TRUE(log.Contains("side sensor clamped"));
  // The main fixture is measured along with the four sensors.
  for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
    const glm::vec2 size = SizeInPixels(f);
    EXPECT_GT(size.x, 0.0f);
    EXPECT_GT(size.y, 0.0f);
  }
}

TEST(BodyBuilders, UserDataRoundTripsEveryRoleAndTheBodyRecord) {
  test::TestWorld t;
  BodyUserData owner;
  PhysicsBodySetupData data;
  data.shapeData = kSquareCw;
  data.userData = &owner;
  for (const FixtureID role :
       {FixtureID::UNUSED, FixtureID::WALL, FixtureID::SENSOR_BOTTOM_MIDDLE}) {
    data.fixture = role;
    b2Body* body = nullptr;
    detail::BuildPolygonBody(t.world, &body, data);
    EXPECT_EQ(GetFixtureRole(body->GetFixtureList()), role);
    // Compared by address: the body hands back the caller's own record, not a copy. The record
    // must therefore live as long as anyone reads it through the body.
    EXPECT_EQ(GetBodyUserData(body), &owner);
  }
}

TEST(PhysicsWorld, BodiesDestroyedDuringTheStepGoAfterIt) {
  test::TestWorld t;
  struct Destroyer : b2ContactListener {
    PhysicsWorld* world = nullptr;
    void BeginContact(b2Contact* contact) override {
      // Box2D calls this from inside its step, while the world is locked and bodies may not be
      // destroyed. The wrapper has to note the request and carry it out once the step is over.
      world->DestroyBody(contact->GetFixtureA()->GetBody());
      // Creation cannot be put off in the same way, since the caller wants a pointer at once. It
      // gets null and a line in the log.
      EXPECT_EQ(world->CreateBody(b2BodyDef()), nullptr);
    }
  } destroyer;
  destroyer.world = &t.world;
  t.world.GetWorld().SetContactListener(&destroyer);
  PhysicsBodySetupData data;
  data.shapeData = kSquareCw;
  b2Body* ground = nullptr;
  detail::BuildPolygonBody(t.world, &ground, data);
  data.bodyType = b2_dynamicBody;
  // At 60 pixels up, the box overlaps a 64 pixel square at the origin by 4 pixels, so the contact
  // does not depend on a long fall.
  data.position = {0, 60};
  b2Body* box = nullptr;
  detail::BuildPolygonBody(t.world, &box, data);
  vantorq::test::LogCapture log;
  // Ends as soon as a body is gone. The bound of 30 steps, half a second of simulated time, keeps
  // a missing contact from looping forever and lets the count below report it.
  for (int i = 0; i < 30 && t.world.GetWorld().GetBodyCount() == 2; ++i) {
    t.world.Step(1.0f / 60.0f, 8, 3);
  }
  EXPECT_EQ(t.world.GetWorld().GetBodyCount(), 1);
  EXPECT_TRUE(log.Contains("unable to create a body while the world steps"));
  // `destroyer` is declared after the world and goes first, so the world must not keep a pointer
  // to it.
  t.world.GetWorld().SetContactListener(nullptr);
}

// Hulls that the absolute-coordinate area test took for polygons, while Box2D,
// which measures from the first point, finds no area and aborts: slivers
// (a point a hair off the line of two others) far from their body's origin,
// at every angle. Whatever SetPolygonShape accepts, Box2D takes (an abort
// ends this program) and gives a mass.
TEST(SetPolygonShape, AcceptsOnlyWhatBox2DCanTake) {
  // The fixed seed repeats the same slivers on each run of a build, so a failure can be
  // reproduced.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  int accepted = 0;
  int refused = 0;
  for (int i = 0; i < 20000; ++i) {
    const float distance = 1.0f + 60.0f * unit(random);  // metres from the origin
    const float angle = 6.2831853f * unit(random);
    const float length = 0.05f + unit(random);
    // The exponent runs from -3 down to -8, so offsets from a millimetre to ten nanometres are
    // equally likely on a logarithmic scale. That spreads the samples over the zone where float
    // rounding starts to swallow the area.
    const float off = std::pow(10.0f, -3.0f - 5.0f * unit(random));
    const b2Vec2 at(distance * std::cos(angle), distance * std::sin(angle));
    const b2Vec2 along(std::cos(angle + 1.0f), std::sin(angle + 1.0f));
    const b2Vec2 across(-along.y, along.x);
    // Two ends of a line, a point just off its middle on one side and a point just off its quarter
    // on the other.
    const b2Vec2 points[4] = {at, at + length * along, at + (0.5f * length) * along + off * across,
                              at + (0.25f * length) * along - off * across};
    b2PolygonShape shape;
    // Even rounds pass the first three points and odd rounds all four, so thin triangles and thin
    // quadrilaterals take turns.
    if (!SetPolygonShape(shape, points, 3 + i % 2)) {
      ++refused;
      continue;
    }
    ++accepted;
    // With a density of 1 the mass equals the area, so a positive mass shows that Box2D found an
    // area of its own.
    b2MassData mass;
    shape.ComputeMass(&mass, 1.0f);
    EXPECT_GT(mass.mass, 0.0f);
  }
  // Both kinds occur: the test covers the edge, not one side of it.
  EXPECT_GT(accepted, 1000);
  EXPECT_GT(refused, 1000);
}

// Values Box2D asserts on or cannot compute with: refused, never passed on.
TEST(SetPolygonShape, RefusesWhatBox2DWouldAssertOn) {
  // Below the smallest normal float, about 1.2e-38, where values lose precision and a processor
  // may be set to treat them as zero.
  const float kSubnormal = 1e-40f;
  struct Row {
    const char* name;
    std::vector<b2Vec2> points;
    bool accepted;
  };
  // Coordinates are metres here. In the noisy square 1 + 1e-40 rounds back to 1, so the noise
  // changes nothing and the shape is taken. In the huge one each coordinate is finite, but a side
  // would be 6e38 long, which overflows to infinity. Points that are finite one by one are thus
  // not enough.
  const Row rows[] = {
      {"square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, true},
      {"subnormal sliver", {{0, 0}, {kSubnormal, 1}, {2 * kSubnormal, 0}}, false},
      {"subnormal points", {{kSubnormal, 0}, {0, kSubnormal}, {kSubnormal, kSubnormal}}, false},
      {"square with subnormal noise",
       {{kSubnormal, 0}, {0, 1}, {1, 1 + kSubnormal}, {1, -kSubnormal}},
       true},
      {"beyond the range", {{0, 0}, {0, 1}, {2000, 1}, {2000, 0}}, false},
      {"huge", {{-3e38f, -3e38f}, {-3e38f, 3e38f}, {3e38f, 3e38f}}, false},
      {"infinite", {{0, 0}, {0, 1}, {std::numeric_limits<float>::infinity(), 0}}, false},
      {"welded to two", {{0, 0}, {0.001f, 0}, {1, 0}}, false},
      {"collinear far away", {{500, 500}, {500.5f, 500.5f}, {501, 501}}, false},
  };
  for (const Row& row : rows) {
    b2PolygonShape shape;
    EXPECT_EQ(SetPolygonShape(shape, row.points.data(), row.points.size()), row.accepted)
        << row.name;
    // A refused shape holds no polygon to compute with, so the mass is asked of accepted ones
    // alone.
    if (row.accepted) {
      b2MassData mass;
      shape.ComputeMass(&mass, 1.0f);
      EXPECT_GT(mass.mass, 0.0f) << row.name;
    }
  }
}

// A dynamic body that rotates must keep an inertia about its centre of mass;
// mass far from the origin next to little extent leaves it none in floats,
// which b2Body asserts when it resets its mass.
TEST(CreateFixtureChecked, RefusesFixturesThatLeaveNoInertia) {
  test::TestWorld t;
  struct Row {
    const char* name;
    b2BodyType type;
    bool fixedRotation;
    b2Vec2 offset;  // of a circle of radius 5 cm
    float density;
    bool made;
  };
  // Per unit of mass the circle's own inertia is 0.05 * 0.05 / 2 = 0.00125, and an offset d adds d
  // * d, which Box2D later subtracts again. At 10 metres that is 100, where floats are fine enough
  // to keep 0.00125. At 1000 metres it is 1000000, where neighbouring floats are 0.0625 apart, and
  // the circle's share is lost. Fixed rotation, a static body or no density leaves no inertia to
  // keep, so the same offset is accepted.
  const Row rows[] = {
      {"at the origin", b2_dynamicBody, false, {0, 0}, 1.0f, true},
      {"ten metres away", b2_dynamicBody, false, {10, 0}, 1.0f, true},
      {"a kilometre away", b2_dynamicBody, false, {1000, 0}, 1.0f, false},
      {"far but fixed rotation", b2_dynamicBody, true, {1000, 0}, 1.0f, true},
      {"far on a static body", b2_staticBody, false, {1000, 0}, 1.0f, true},
      {"no density", b2_dynamicBody, false, {1000, 0}, 0.0f, true},
      {"infinite density",
       b2_dynamicBody,
       false,
       {0, 0},
       std::numeric_limits<float>::infinity(),
       false},
      {"negative density", b2_dynamicBody, false, {0, 0}, -1.0f, false},
  };
  for (const Row& row : rows) {
    b2BodyDef def;
    def.type = row.type;
    def.fixedRotation = row.fixedRotation;
    // Each row needs a body of its own, because Box2D sums mass and inertia over all fixtures of a
    // body.
    b2Body* body = t.world.CreateBody(def);
    b2CircleShape circle;
    circle.m_radius = 0.05f;
    circle.m_p = row.offset;
    b2FixtureDef fixture;
    fixture.shape = &circle;
    fixture.density = row.density;
    EXPECT_EQ(CreateFixtureChecked(body, fixture) != nullptr, row.made) << row.name;
    t.world.DestroyBody(body);
  }
}

// `change` spoils an otherwise valid setup, so a refusal can be put down to the one value it
// touches.
struct ValueCase {
  const char* name;
  std::function<void(PhysicsBodySetupData&)> change;
  const char* error;  // null: valid
};
// GoogleTest finds this through the argument's namespace, so it has to stay beside the struct.
// Without it a failing case would be printed as raw bytes, since a std::function has no printable
// form.
void PrintTo(const ValueCase& c, std::ostream* out) { *out << c.name; }

class BodyValues : public ::testing::TestWithParam<ValueCase> {};

// What the entity gives the body is checked where it is read: values b2Body
// asserts on (a negative damping) and values that leave a dynamic body no
// usable mass are refused, named.
TEST_P(BodyValues, AreRefusedWithTheirName) {
  PhysicsBodySetupData data;
  data.shapeData = kSquareCw;
  // Applied after the square is set, because the last two cases replace the outline.
  GetParam().change(data);
  ExpectValidation(data, GetParam().error);
}

// The messages are compared in full, so the field name, the value and the range are all fixed by
// this table. 3.40282e+38 is the largest finite float printed with six digits, which makes the
// range shut out infinity while 1e9 passes. NaN compares false with both bounds, so the check has
// to demand that a value lies inside rather than look for one outside. Restitution may be negative
// but friction may not.
INSTANTIATE_TEST_SUITE_P(
    Values, BodyValues,
    ::testing::Values(
        ValueCase{"defaults", [](auto&) {}, nullptr},
        ValueCase{"negativeLinearDamping", [](auto& d) { d.linearDamping = -1.0f; },
                  "invalid physics value 'linearDamping' -1, it must lie in [0, 3.40282e+38]"},
        ValueCase{"nanAngularDamping", [](auto& d) { d.angularDamping = kNan; },
                  "invalid physics value 'angularDamping' nan, it must lie in [0, 3.40282e+38]"},
        // A heavy body is the data's business; an infinite one has no mass.
        ValueCase{"hugeDensity", [](auto& d) { d.density = 1e9f; }, nullptr},
        ValueCase{"infiniteDensity",
                  [](auto& d) { d.density = std::numeric_limits<float>::infinity(); },
                  "invalid physics value 'density' inf, it must lie in [0, 3.40282e+38]"},
        ValueCase{"negativeDensity", [](auto& d) { d.density = -2.0f; },
                  "invalid physics value 'density' -2, it must lie in [0, 3.40282e+38]"},
        ValueCase{"hugeRadius", [](auto& d) { d.radius = 1e7f; },
                  "invalid physics value 'radius' 1e+07, it must lie in [0, 65536]"},
        ValueCase{"infiniteGravityScale",
                  [](auto& d) { d.gravityScale = std::numeric_limits<float>::infinity(); },
                  "invalid physics value 'gravityScale' inf, it must lie in [-3.40282e+38, "
                  "3.40282e+38]"},
        ValueCase{"negativeFriction", [](auto& d) { d.friction = -0.5f; },
                  "invalid physics value 'friction' -0.5, it must lie in [0, 3.40282e+38]"},
        ValueCase{"negativeRestitution", [](auto& d) { d.restitution = -0.5f; }, nullptr},
        ValueCase{"nanRestitution", [](auto& d) { d.restitution = kNan; },
                  "invalid physics value 'restitution' nan, it must lie in [-3.40282e+38, "
                  "3.40282e+38]"},
        ValueCase{"nanPoint",
                  [](auto& d) {
                    // The outline is a square with one spoiled coordinate. The message names the
                    // point, so coordinates are checked before winding and convexity, which mean
                    // nothing with NaN in them.
                    d.shapeData = {{0, 0}, {kNan, 64}, {64, 64}, {64, 0}};
                  },
                  "invalid physics shape, point (nan, 64) lies outside [-65536, 65536]"},
        ValueCase{"farOffset",
                  [](auto& d) {
                    // A proper clockwise square of 64 pixels whose place alone is wrong: 70000 is
                    // beyond 65536, which is 1024 metres. All four points are out of range and the
                    // first is reported.
                    d.shapeData = {{70000, 0}, {70000, 64}, {70064, 64}, {70064, 0}};
                  },
                  "invalid physics shape, point (70000, 0) lies outside [-65536, 65536]"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantorq::physics
