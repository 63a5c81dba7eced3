#pragma once
// The static collision of a level: every visible "physics_wall" and
// "npc_boundary" object of a map becomes one static Box2D body, filtered by
// the collision table and tagged with its fixture role, and the visible
// "physics_ground_floor" objects of all maps widen one box, the floor the
// world builder lays under the whole world. Rectangles become one box,
// polygons one convex piece or their triangles; other outlines get a body
// without fixtures. Outlines Box2D cannot take (fewer than three distinct
// points, no area, crossing edges) are skipped with a warning naming the map
// and the object.
//
// Pixels in, metres (64 pixels each) into Box2D. One builder per world build,
// main thread only.

#include <box2d/b2_collision.h>
#include <box2d/b2_fixture.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "common/math/geometry.h"
#include "physics/fixtureid.h"
#include "util/tmxloader/tmxtypes.h"

class b2Body;

namespace vantorq {

namespace physics {
class PhysicsWorld;
}

class TmxCollisionBuilder {
 public:
  TmxCollisionBuilder();

  // The map's walls and boundaries at its x offset, and its floor objects
  // into the floor bounds.
  void BuildCollision(physics::PhysicsWorld& world, const TMXMap& map, std::uint32_t offsetX);
  // One static body for the object, or null when the physics world refused
  // it (while it steps). `mapName` only names the place in warnings.
  b2Body* BuildCollisionByTmxObject(physics::PhysicsWorld& world, const TMXObject& object,
                                    std::uint32_t offsetX, std::string_view mapName);
  // The polygon builder: the object's points as one convex fixture (at most
  // 8 points) or one fixture per triangle.
  void CreatePolygonShape(b2Body* body, b2FixtureDef& fixture, const TMXObject& object,
                          std::string_view mapName) const;

  // By the object's type; an unknown type is warned about and gets category
  // Wall with every mask bit, and role WALL.
  b2Filter GetFilter(const TMXObject& object) const;
  std::uintptr_t GetFixtureId(const TMXObject& object) const;

  // Pixels; empty ((1, 1) to (-1, -1)) until a floor object was seen.
  const AABB& GetFloorBounds() const { return floorBounds_; }

 private:
  using ShapeBuilder = void (TmxCollisionBuilder::*)(b2Body*, b2FixtureDef&, const TMXObject&,
                                                     std::string_view) const;
  void CreateBoxShape(b2Body* body, b2FixtureDef& fixture, const TMXObject& object,
                      std::string_view mapName) const;

  std::map<std::string, b2Filter> filters_;
  std::map<std::string, FixtureID> fixtureIds_;
  std::map<TMXObjectShapeType, ShapeBuilder> shapeBuilders_;
  AABB floorBounds_;
};

namespace biotope {

// Why a polygon outline (pixels, either winding, implicitly closed) cannot be
// static collision, or empty when it can: "points too far from the object"
// (beyond what a body takes), "more than 256 points", "fewer than 3 distinct
// points", "no area" or "crossing edges". Repeated neighbouring points count
// once. When it can, `outline` (if given) gets the points without repeated
// neighbours; a corner on a straight line stays, so such a polygon counts as
// not convex and is cut into triangles.
std::string_view CheckCollisionPolygon(const std::vector<glm::ivec2>& points,
                                       std::vector<glm::ivec2>* outline = nullptr);

}  // namespace biotope

}  // namespace vantorq
