#pragma once
// Bodies from shape data: a box body with four side sensors (actors,
// enemies), a body with eight point sensors (the second actor kind), a plain
// polygon body and a circle body. Positions and lengths are pixels; the
// builders divide by 64 on the way into Box2D. Shape points are relative to
// the body's origin.

#include <box2d/b2_body.h>
#include <box2d/b2_polygon_shape.h>

#include <cstddef>
#include <vector>

#include <glm/vec2.hpp>

#include "physics/collisionlayers.h"
#include "physics/fixtureid.h"

namespace vantorq::physics {

class PhysicsWorld;
struct BodyUserData;

struct PhysicsBodySetupData {
  glm::vec2 position{0.0f, 0.0f};  // pixels
  float angle = 0.0f;              // radians
  std::vector<glm::vec2> shapeData;
  float radius = 10.0f;  // pixels
  CollisionLayers collisionLayer = CollisionLayers::Object;
  FixtureID fixture = FixtureID::OBJECT;
  // Role of the optional second fixture; UNUSED takes `fixture`.
  FixtureID sensorFixture = FixtureID::UNUSED;
  bool asSensor = false;
  // Category of the optional second fixture; Unused means there is none.
  CollisionLayers sensorCollisionLayer = CollisionLayers::Unused;
  b2BodyType bodyType = b2_staticBody;
  bool allowSleep = true;
  float gravityScale = 1.0f;
  float linearDamping = 0.0f;
  float angularDamping = 0.0f;
  bool fixedRotation = true;
  bool bullet = false;
  float density = 1.0f;
  float restitution = 0.0f;
  float friction = 0.0f;
  BodyUserData* userData = nullptr;
};

// Sensor fixtures: half thickness 3 px, inset 1 px.
constexpr float kSensorHalfThickness = 0.046875f;
constexpr float kSensorInset = 1.0f / 64.0f;

// Shape points lie within this many metres of their body (65536 pixels).
inline constexpr float kMaxShapeCoordinate = 1024.0f;
// A dynamic body that rotates keeps at least this share of its inertia about
// its origin as inertia about its centre of mass.
inline constexpr float kMinInertiaShare = 1.0e-5f;

// The one way a polygon reaches Box2D, whose assertions abort the process on
// bad input. Points in metres; more than 8 are cut to the first 8 (Box2D then
// keeps their convex hull); subnormal coordinates count as 0. False, with
// `shape` untouched, for non-finite points or points beyond
// kMaxShapeCoordinate, and for whatever b2PolygonShape::Set would assert on,
// judged as it judges: fewer than 3 points after welding, a hull that does not
// close within 8 points, an edge without length, or an area (measured from
// the first hull point) not above Box2D's epsilon.
bool SetPolygonShape(b2PolygonShape& shape, const b2Vec2* points, std::size_t count);

// Creates the fixture when Box2D can take it, else returns null: density,
// friction and restitution must be finite (density 0 or above), and a dynamic
// body that rotates must keep its inertia about its centre of mass
// (kMinInertiaShare), which b2Body asserts when the mass is reset.
b2Fixture* CreateFixtureChecked(b2Body* body, const b2FixtureDef& def);

namespace detail {

// The body from the record's body definition alone (no fixtures), or null
// while the world steps, and (with a warning) for what b2Body's constructor
// asserts on: a non-finite position or angle, a negative or non-finite damping.
b2Body* CreateBody(PhysicsWorld& world, const PhysicsBodySetupData& data);

void BuildBodyWithSensors(PhysicsWorld& world, b2Body** body, const PhysicsBodySetupData& data,
                          FixtureID fixture, CollisionLayers layer, CollisionLayers sensorLayer);
void BuildBodyWithSensors2(PhysicsWorld& world, b2Body** body, const PhysicsBodySetupData& data,
                           FixtureID fixture, CollisionLayers layer, CollisionLayers sensorLayer);
void BuildPolygonBody(PhysicsWorld& world, b2Body** body, const PhysicsBodySetupData& data);
void BuildCircleBody(PhysicsWorld& world, b2Body** body, const PhysicsBodySetupData& data);

// Throws RuntimeError "invalid physics value '<name>' <value>, it must lie in
// [<low>, <high>]" for a non-finite or negative damping or density, a radius
// outside [0, kMaxShapeCoordinate] (in pixels), a non-finite gravity scale or
// restitution, or a non-finite or negative friction;
// "invalid physics shape, ..." for a point beyond kMaxShapeCoordinate, and
// for an outline that is not clockwise, not convex or has points closer than
// 3.2 px. Empty shape data has no outline to check.
void ValidateCreationData(const PhysicsBodySetupData& data);

}  // namespace detail
}  // namespace vantorq::physics
