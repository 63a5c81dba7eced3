/*
 * Turns level objects into static Box2D bodies and gathers the extent of the floor. Type strings
 * pick the filter and fixture role, and the shape picks the member function that adds fixtures to
 * a body already made. Polygon points first pass an integer check, then get one winding, and end
 * up as one convex fixture or as triangles. The floor bounds are the state that grows from one map
 * to the next; the lookup tables are filled in the constructor and only read afterwards.
 */
#include "scenebuilders/biotope/builder/tmxcollisionbuilder.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cstdlib>

#include "common/log/log.h"
#include "physics/bodybuilders.h"
#include "physics/bodyuserdata.h"
#include "physics/collisionlayers.h"
#include "physics/physicsworld.h"

namespace vantorq {

namespace {

constexpr float kCollisionDegreesToRadians = 0.017453292f;
constexpr float kPixelsPerMetre = physics::kPixelsPerMetre;
// Farther from the body no shape point may lie (bodybuilders.h), in pixels.
constexpr std::int64_t kMaxPointPixels =
    static_cast<std::int64_t>(physics::kMaxShapeCoordinate * physics::kPixelsPerMetre);
// Hand-drawn outlines have tens of points; cutting many more into triangles
// would stall the build.
constexpr std::size_t kMaxPolygonPoints = 256;

const char* ShapeName(TMXObjectShapeType shape) {
  switch (shape) {
    case TMXObjectShapeType::Rect:
      return "Rect";
    case TMXObjectShapeType::Ellipse:
      return "Ellipse";
    case TMXObjectShapeType::Polygon:
      return "Polygon";
    case TMXObjectShapeType::Polyline:
      return "Polyline";
    case TMXObjectShapeType::Point:
      return "Point";
  }
  return "unknown";
}

b2Filter Filter(CollisionLayers layer) { return physics::MakeFilter(layer); }

// Twice the signed area of the triangle o, a, b; zero when the three are collinear. The outline
// check passes only points within kMaxPointPixels, which bounds the products.
std::int64_t Cross(glm::i64vec2 o, glm::i64vec2 a, glm::i64vec2 b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

int Sign(std::int64_t value) { return (value > 0) - (value < 0); }

// p lies on the segment a-b, given that the three are collinear.
bool WithinBox(glm::i64vec2 a, glm::i64vec2 b, glm::i64vec2 p) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

// Whether the closed segments share any point.
bool SegmentsMeet(glm::i64vec2 a, glm::i64vec2 b, glm::i64vec2 c, glm::i64vec2 d) {
  // Each sign tells on which side of one segment an end of the other lies. For (0,0)-(4,4) against
  // (0,4)-(4,0), d1 comes from -16 and d2 from 16, so a and b lie on opposite sides.
  const int d1 = Sign(Cross(c, d, a)), d2 = Sign(Cross(c, d, b));
  const int d3 = Sign(Cross(a, b, c)), d4 = Sign(Cross(a, b, d));
  if (d1 * d2 < 0 && d3 * d4 < 0) return true;
  // A zero sign means an end lies on the other segment's line; the box test then tells whether it
  // lies on the segment itself. This catches touching corners and collinear overlap, which the
  // strict test above misses.
  return (d1 == 0 && WithinBox(c, d, a)) || (d2 == 0 && WithinBox(c, d, b)) ||
         (d3 == 0 && WithinBox(a, b, c)) || (d4 == 0 && WithinBox(a, b, d));
}

}  // namespace

namespace biotope {

// The later tests rely on the earlier ones: the distance limit bounds the arithmetic, and the
// point limit bounds the pairwise edge test, whose cost grows with the square of the count.
std::string_view CheckCollisionPolygon(const std::vector<glm::ivec2>& input,
                                       std::vector<glm::ivec2>* outline) {
  std::vector<glm::i64vec2> points;
  points.reserve(input.size());
  for (const glm::ivec2& p : input) {
    if (std::llabs(p.x) > kMaxPointPixels || std::llabs(p.y) > kMaxPointPixels) {
      return "points too far from the object";
    }
    const glm::i64vec2 point(p);
    // Only neighbours are merged here; a point that comes back later in the outline is kept, for
    // the edge tests to find.
    if (points.empty() || points.back() != point) points.push_back(point);
  }
  while (points.size() > 1 && points.back() == points.front()) points.pop_back();
  if (points.size() > kMaxPolygonPoints) return "more than 256 points";
  // Sorted in a copy, because std::unique drops only adjacent duplicates and the outline must keep
  // its order.
  std::vector<glm::i64vec2> distinct = points;
  std::sort(distinct.begin(), distinct.end(),
            [](glm::i64vec2 a, glm::i64vec2 b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  if (std::unique(distinct.begin(), distinct.end()) - distinct.begin() < 3) {
    return "fewer than 3 distinct points";
  }
  std::size_t n = points.size();
  std::int64_t doubleArea = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Shoelace sum: the square (0,0), (2,0), (2,2), (0,2) adds 0 + 4 + 4 + 0 = 8, twice its area.
    // A figure eight with equal lobes sums to 0 and is reported as having no area before its
    // crossing is looked for.
    doubleArea += Cross({0, 0}, points[i], points[(i + 1) % n]);
  }
  if (doubleArea == 0) return "no area";
  for (std::size_t i = 0; i < n; ++i) {
    // With a=(0,0) and b=(4,0), c=(2,0) gives a dot product of -8 and is refused, while c=(6,0)
    // gives 8 and stays as a straight corner.
    const glm::i64vec2 a = points[i], b = points[(i + 1) % n], c = points[(i + 2) % n];
    // Neighbouring edges share their corner only: one that turns straight
    // back runs along the other.
    if (Cross(a, b, c) == 0 && (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y) < 0) {
      return "crossing edges";
    }
    // Starts two edges on, since the next edge shares corner b by design. For four points this
    // leaves the pairs 0-2 and 1-3, once the closing neighbour 0-3 is skipped.
    for (std::size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;  // neighbours across the closing edge
      if (SegmentsMeet(a, b, points[j], points[(j + 1) % n])) return "crossing edges";
    }
  }
  // Reached only after every check has passed, so a refused polygon leaves the caller's vector as
  // it was.
  if (outline == nullptr) return {};
  outline->clear();
  for (const glm::i64vec2& p : points) outline->emplace_back(p);
  return {};
}

}  // namespace biotope

TmxCollisionBuilder::TmxCollisionBuilder() {
  filters_ = {{"physics_wall", Filter(CollisionLayers::Wall)},
              {"physics_ground_floor", Filter(CollisionLayers::Wall)},
              {"npc_boundary", Filter(CollisionLayers::NpcBoundary)}};
  fixtureIds_ = {{"physics_wall", FixtureID::WALL},
                 {"physics_ground_floor", FixtureID::WALL},
                 {"npc_boundary", FixtureID::NPC_BOUNDARY}};
  shapeBuilders_ = {{TMXObjectShapeType::Rect, &TmxCollisionBuilder::CreateBoxShape},
                    {TMXObjectShapeType::Polygon, &TmxCollisionBuilder::CreatePolygonShape}};
}

void TmxCollisionBuilder::BuildCollision(physics::PhysicsWorld& world, const TMXMap& map,
                                         std::uint32_t offsetX) {
  map.ForEachObjectOfTypes({"physics_wall", "npc_boundary"},
                           [&](const TMXObject* object, const TMXObjectGroup*) {
                             BuildCollisionByTmxObject(world, *object, offsetX, map.path);
                             return false;
                           });
  map.ForEachObjectOfType(
      "physics_ground_floor", [&](const TMXObject* object, const TMXObjectGroup*) {
        if (object->width < 0 || object->height < 0) return false;
        const glm::vec2 shift(static_cast<float>(offsetX), 0.0f);
        const glm::vec2 lower(static_cast<float>(object->x), static_cast<float>(object->y));
        const glm::vec2 upper = lower + glm::vec2(static_cast<float>(object->width),
                                                  static_cast<float>(object->height));
        // Both corners go in as points: offset 1000, x 20 and width 300 widen the box to cover
        // 1020 to 1320.
        floorBounds_.Extend(lower + shift);
        floorBounds_.Extend(upper + shift);
        return false;
      });
}

b2Body* TmxCollisionBuilder::BuildCollisionByTmxObject(physics::PhysicsWorld& world,
                                                       const TMXObject& object,
                                                       std::uint32_t offsetX,
                                                       std::string_view mapName) {
  b2FixtureDef fixture;
  fixture.friction = 1.0f;
  fixture.restitution = 0.0f;
  fixture.density = 0.0f;
  fixture.isSensor = false;
  fixture.filter = GetFilter(object);
  fixture.userData.pointer = GetFixtureId(object);

  b2BodyDef body;
  body.type = b2_staticBody;
  // Wide enough that no map offset plus object x wraps around.
  const std::int64_t x = std::int64_t{offsetX} + std::int64_t{object.x};
  // Offset 640 and x 128 give 768 pixels, so 12 metres.
  body.position.Set(static_cast<float>(x) / kPixelsPerMetre,
                    static_cast<float>(object.y) / kPixelsPerMetre);
  body.angle = object.rotation * kCollisionDegreesToRadians;
  b2Body* created = world.CreateBody(body);
  if (created == nullptr) return nullptr;

  const auto builder = shapeBuilders_.find(object.shape);
  if (builder == shapeBuilders_.end()) {
    VANTORQ_LOG_ERROR("invalid shape type, level collision can only be 'rect' or 'polygon' [type: '"
                      << ShapeName(object.shape) << "']");
    return created;
  }
  (this->*builder->second)(created, fixture, object, mapName);
  return created;
}

void TmxCollisionBuilder::CreateBoxShape(b2Body* body, b2FixtureDef& fixture,
                                         const TMXObject& object, std::string_view mapName) const {
  // A negative side would turn the box inside out.
  if (object.width < 0 || object.height < 0) {
    VANTORQ_LOG_WARN("invalid collision rectangle: [name:'"
                     << object.name << "', map:'" << mapName << "', width:'" << object.width
                     << "', height:'" << object.height << "']");
    return;
  }
  const float hx = static_cast<float>(object.width) / 2.0f / kPixelsPerMetre;
  const float hy = static_cast<float>(object.height) / 2.0f / kPixelsPerMetre;
  b2PolygonShape box;
  // The body sits at the rectangle's corner, so the box is centred at (hx, hy) instead of the
  // origin: 128 by 64 pixels span 0 to 2 and 0 to 1 metres.
  box.SetAsBox(hx, hy, b2Vec2(hx, hy), 0.0f);
  // Box2D clones the shape, so a local is enough.
  fixture.shape = &box;
  body->CreateFixture(&fixture);
}

void TmxCollisionBuilder::CreatePolygonShape(b2Body* body, b2FixtureDef& fixture,
                                             const TMXObject& object, std::string_view) const {
  if (object.points.size() < 3) {
    VANTORQ_LOG_WARN("invalid collision polygon: [name:'" << object.name << "']");
    return;
  }
  std::vector<glm::ivec2> outline;
  const std::string_view fault = biotope::CheckCollisionPolygon(object.points, &outline);
  if (!fault.empty()) {
    VANTORQ_LOG_WARN("invalid collision polygon: [name:'" << object.name << "', reason:'" << fault
                                                          << "']");
    return;
  }
  std::vector<glm::vec2> points(outline.begin(), outline.end());
  // Clockwise outlines are reversed so that the convexity test and the triangulation get the same
  // winding for either way of drawing.
  if (GetWindingOrder(points.begin(), points.end()) == WindingOrder::CW) {
    std::reverse(points.begin(), points.end());
  }

  // Takes at most b2_maxPolygonVertices corners: the convex branch checks that first, and the
  // other passes 3. The fixture's shape pointer refers to a local, so it is set anew on each call.
  auto add = [&](const glm::vec2* corners, std::size_t count) {
    b2Vec2 metres[b2_maxPolygonVertices];
    for (std::size_t i = 0; i < count; ++i) {
      metres[i].Set(corners[i].x / kPixelsPerMetre, corners[i].y / kPixelsPerMetre);
    }
    b2PolygonShape shape;
    if (!physics::SetPolygonShape(shape, metres, count)) return false;
    fixture.shape = &shape;
    return physics::CreateFixtureChecked(body, fixture) != nullptr;
  };

  if (points.size() <= b2_maxPolygonVertices && IsConvexPolygon(points)) {
    if (!add(points.data(), points.size())) {
      VANTORQ_LOG_WARN("invalid collision polygon: [name:'" << object.name
                                                            << "', reason:'refused']");
    }
    return;
  }
  std::vector<glm::vec2> triangles;
  if (!TriangulatePolygon(points, triangles)) {
    VANTORQ_LOG_WARN("invalid polygon, unable to triangulate [name: '" << object.name << "']");
    return;
  }
  std::size_t refused = 0;
  // Three consecutive points form a triangle; a refused one is counted and the rest are still
  // added.
  for (std::size_t i = 0; i + 3 <= triangles.size(); i += 3) {
    if (!add(&triangles[i], 3)) ++refused;
  }
  if (refused > 0) {
    VANTORQ_LOG_WARN("invalid collision polygon: [name:'" << object.name << "', reason:'" << refused
                                                          << " of " << triangles.size() / 3
                                                          << " triangles refused']");
  }
}

b2Filter TmxCollisionBuilder::GetFilter(const TMXObject& object) const {
  const auto it = filters_.find(object.type);
  if (it != filters_.end()) return it->second;
  VANTORQ_LOG_WARN("unknown filter type [type: " << object.type << "]");
  b2Filter filter;
  filter.categoryBits = static_cast<std::uint16_t>(CollisionLayers::Wall);
  filter.maskBits = 0xFFFF;
  filter.groupIndex = 0;
  return filter;
}

std::uintptr_t TmxCollisionBuilder::GetFixtureId(const TMXObject& object) const {
  const auto it = fixtureIds_.find(object.type);
  FixtureID role = FixtureID::WALL;
  if (it != fixtureIds_.end()) {
    role = it->second;
  } else {
    VANTORQ_LOG_WARN("unknown fixture type [type: " << object.type << "]");
  }
  // SetFixtureRole writes into a fixture definition, so a scratch one serves to get the pointer
  // value alone.
  b2FixtureDef def;
  physics::SetFixtureRole(def, role);
  return def.userData.pointer;
}

}  // namespace vantorq
