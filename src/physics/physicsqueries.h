#pragma once
// Physics queries in pixels: fixtures in a box or circle, fixtures along a
// ray, and how far a box may move sideways before it meets a wall. Results
// are filtered by fixture role; an empty accepted set accepts every role.

#include <box2d/b2_world_callbacks.h>

#include <array>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include <glm/vec2.hpp>

#include "common/math/geometry.h"
#include "physics/fixturegroups.h"
#include "physics/fixtureid.h"

class b2Body;
class b2Fixture;

namespace vantorq {

class GameObject;

namespace physics {

class PhysicsWorld;

struct AABBQueryResult {
  b2Body* body = nullptr;
  b2Fixture* fixture = nullptr;
  FixtureID role = FixtureID::UNUSED;
  GameObject* gameObject = nullptr;  // null for a body without owner
};

struct AABBQueryMode {
  enum : int { AllFixtures = 0, OnePerGameObject = 1, StopAtFirst = 2 };
};

struct QueryCircleShape {
  float x = 0.0f;
  float y = 0.0f;
  float radius = 0.0f;
};

class AABBQuery : public b2QueryCallback {
 public:
  // The set is referred to, not copied: it must outlive the query.
  AABBQuery(PhysicsWorld& world, const std::unordered_set<FixtureID>* accepted, int mode);

  // Appends the fixtures whose broad-phase boxes overlap the box.
  void Query(const AABB& box);
  // Clears, then keeps only fixtures whose shapes overlap the circle.
  void QueryCircle(const QueryCircleShape& circle);
  bool ReportFixture(b2Fixture* fixture) override;

  PhysicsWorld& world;
  std::vector<AABBQueryResult> results;
  const std::unordered_set<FixtureID>* accepted;
  int mode;
};

// The circle-polygon overlap of the circle query; vertices in pixels, counter-clockwise.
bool CircleOverlapsPolygon(const glm::vec2& centre, float radius,
                           const std::vector<glm::vec2>& vertices);

struct RaycastHit {
  b2Body* body = nullptr;
  b2Fixture* fixture = nullptr;
  FixtureID role = FixtureID::UNUSED;
  GameObject* gameObject = nullptr;
  glm::vec2 point{0.0f, 0.0f};  // pixels
  glm::vec2 normal{0.0f, 0.0f};
  float fraction = 0.0f;
};

// Any negative value is None; values above FirstHit report nothing either.
struct RaycastMode {
  enum : int {
    None = -1,
    AllHits = 0,
    NearestPerGameObject = 1,
    NearestPerGameObjectKeepUnowned = 2,
    ClosestHit = 3,
    FirstHit = 4,
  };
};

class RaycastQuery : public b2RayCastCallback {
 public:
  RaycastQuery(PhysicsWorld& world, const std::unordered_set<FixtureID>& accepted, int mode);

  // Appends the hits of the ray (pixels); never clears earlier hits. A ray of
  // zero length or with a non-finite end casts nothing.
  void Cast(const glm::vec2& from, const glm::vec2& to);
  float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal,
                      float fraction) override;

  PhysicsWorld& world;
  int mode;
  std::unordered_set<FixtureID> accepted;
  std::vector<RaycastHit> hits;
};

struct WallDistance {
  float distance = 0.0f;
  glm::vec2 point{0.0f, 0.0f};
};
// Left, Top, Right, Bottom. An entry without a hit holds FLT_MAX and (0, 0).
using WallDistances = std::array<WallDistance, 4>;

// Gaps between the box's sides and the nearest walls within 1000 px; top and
// bottom are not probed. An empty box measures nothing.
WallDistances QueryWallDistances(PhysicsWorld& world, const AABB& box);

// World bounds (pixels) of the body's ACTOR and NPC fixtures; the empty box
// when it has none.
AABB GetBodyBounds(const b2Body* body);

}  // namespace physics
}  // namespace vantorq
