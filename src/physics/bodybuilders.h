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

// The one way a polygon reaches Box2D, whose assertions abort the process on
// bad input. Points in metres; more than 8 are cut to the first 8 (Box2D then
// keeps their convex hull). False, with `shape` untouched, for fewer than 3
// distinct points, non-finite points, or a hull without area (collinear).
bool SetPolygonShape(b2PolygonShape& shape, const b2Vec2* points, std::size_t count);

namespace detail {

// The body from the record's body definition alone (no fixtures), or null
// while the world steps.
b2Body* CreateBody(PhysicsWorld& world, const PhysicsBodySetupData& data);

void BuildBodyWithSensors(PhysicsWorld& world, b2Body** body, const PhysicsBodySetupData& data,
                          FixtureID fixture, CollisionLayers layer, CollisionLayers sensorLayer);
void BuildBodyWithSensors2(PhysicsWorld& world, b2Body** body, const PhysicsBodySetupData& data,
                           FixtureID fixture, CollisionLayers layer, CollisionLayers sensorLayer);
void BuildPolygonBody(PhysicsWorld& world, b2Body** body, const PhysicsBodySetupData& data);
void BuildCircleBody(PhysicsWorld& world, b2Body** body, const PhysicsBodySetupData& data);

// Throws RuntimeError for an outline that is not clockwise, not convex or has
// points closer than 3.2 px; nothing is checked for empty shape data.
void ValidateCreationData(const PhysicsBodySetupData& data);

}  // namespace detail
}  // namespace vantorq::physics
