/*
 * Turns setup records in pixels into Box2D bodies and turns away input that would trip Box2D's
 * assertions. Each builder first makes the bare body with CreateBody, then converts the shape to
 * metres and attaches fixtures through CreateFixtureChecked, so a refused shape leaves a body
 * without fixtures rather than no body. Record polygons pass through SetPolygonShape, which
 * rehearses Box2D's own hull steps before handing the points over. ValidateCreationData is a
 * separate check that throws instead of warning; the builders do not call it themselves.
 */
#include "physics/bodybuilders.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <glm/common.hpp>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "physics/bodyuserdata.h"
#include "physics/physicsworld.h"

namespace vantorq::physics {

namespace {

b2FixtureDef MakeFixtureDef(const b2Shape* shape, FixtureID role, CollisionLayers layer,
                            bool sensor, float friction, float restitution, float density) {
  b2FixtureDef def;
  // Just a pointer: Box2D clones the shape in CreateFixture, so the caller's local shape has to
  // live until then and no longer.
  def.shape = shape;
  SetFixtureRole(def, role);
  def.filter = MakeFilter(layer);
  def.isSensor = sensor;
  def.friction = friction;
  def.restitution = restitution;
  def.density = density;
  return def;
}

// The main fixture and, when asked for, the second one of the same shape;
// false with the warning when Box2D could not take them.
bool AddMainFixtures(b2Body* body, const b2Shape& shape, const PhysicsBodySetupData& data,
                     FixtureID role, CollisionLayers layer) {
  b2FixtureDef main = MakeFixtureDef(&shape, role, layer, data.asSensor, data.friction,
                                     data.restitution, data.density);
  bool made = CreateFixtureChecked(body, main) != nullptr;
  if (made && data.sensorCollisionLayer != CollisionLayers::Unused) {
    const FixtureID secondRole =
        data.sensorFixture == FixtureID::UNUSED ? data.fixture : data.sensorFixture;
    // Box2D counts sensors in the mass as well, and this one keeps the record's density: a dynamic
    // body of 2 square metres and density 1 weighs 4 with both fixtures, not 2.
    b2FixtureDef second = MakeFixtureDef(&shape, secondRole, data.sensorCollisionLayer, true,
                                         data.friction, data.restitution, data.density);
    made = CreateFixtureChecked(body, second) != nullptr;
  }
  // The callers pass a body fresh from CreateBody, so a fixture in its list means the first one
  // was made and the second refused.
  if (!made) {
    VANTORQ_LOG_WARN(
        "[physics] shape, density and offset give the body no valid mass, "
        "body created without "
        << (body->GetFixtureList() != nullptr ? "its second fixture" : "fixtures"));
  }
  return made;
}

// The record's polygon, or false with the warning when it cannot be one.
bool MakeRecordPolygon(const PhysicsBodySetupData& data, b2PolygonShape& shape) {
  std::vector<b2Vec2> points;
  points.reserve(data.shapeData.size());
  for (const glm::vec2& p : data.shapeData) {
    points.emplace_back(p.x / kPixelsPerMetre, p.y / kPixelsPerMetre);
  }
  if (points.size() < 3 || !SetPolygonShape(shape, points.data(), points.size())) {
    VANTORQ_LOG_WARN("invalid polygon shape data, empty body created");
    return false;
  }
  return true;
}

// Centre and half extents, the form in which SetAsBox takes a box.
struct Bounds {
  float cx, cy, hw, hh;
};

// Needs at least one point, as front() seeds both corners; its caller gets here after
// MakeRecordPolygon has accepted the points. Points spanning (-32, -64) to (32, 64) px give centre
// (0, 0), hw 0.5 and hh 1.
Bounds BoundsInMetres(const std::vector<glm::vec2>& points) {
  glm::vec2 lo = points.front();
  glm::vec2 hi = points.front();
  for (const glm::vec2& p : points) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  lo /= kPixelsPerMetre;
  hi /= kPixelsPerMetre;
  return {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (hi.x - lo.x) / 2, (hi.y - lo.y) / 2};
}

// A side sensor shorter than its insets would be an inverted box.
float SensorHalfLength(float halfSide) {
  // Half a pixel at 64 pixels per metre, so a clamped sensor is 1 pixel long in full.
  constexpr float kMinimum = 1.0f / 128.0f;
  // The inset ends the sensor 1 px short of each corner, so that it does not reach round to the
  // neighbouring side: a 64 px side has half length 0.5 and gives 0.484375.
  const float length = halfSide - kSensorInset;
  if (length < kMinimum) {
    VANTORQ_LOG_WARN("[physics] body side under 2 pixels, side sensor clamped to 1 pixel");
    return kMinimum;
  }
  return length;
}

}  // namespace

bool SetPolygonShape(b2PolygonShape& shape, const b2Vec2* points, std::size_t count) {
  count = std::min<std::size_t>(count, b2_maxPolygonVertices);
  if (count < 3) return false;
  // The points Box2D will get: finite, in range, subnormals flushed to 0 (their
  // products vanish and make a hull without area look like one with).
  b2Vec2 in[b2_maxPolygonVertices];
  for (std::size_t i = 0; i < count; ++i) {
    for (float component : {points[i].x, points[i].y}) {
      if (!std::isfinite(component) || std::fabs(component) > kMaxShapeCoordinate) return false;
    }
    auto flush = [](float v) { return std::fabs(v) < FLT_MIN ? 0.0f : v; };
    in[i].Set(flush(points[i].x), flush(points[i].y));
  }
  // From here on the steps and tolerances of b2PolygonShape::Set, so that
  // what passes cannot meet one of its assertions. Welding first.
  b2Vec2 ps[b2_maxPolygonVertices];
  int32 n = 0;
  for (std::size_t i = 0; i < count; ++i) {
    bool unique = true;
    for (int32 j = 0; j < n; ++j) {
      // With Box2D's default slop of 0.005 this merges points less than 0.0025 m (0.16 px) apart;
      // the first of them stays.
      if (b2DistanceSquared(in[i], ps[j]) < ((0.5f * b2_linearSlop) * (0.5f * b2_linearSlop))) {
        unique = false;
        break;
      }
    }
    if (unique) ps[n++] = in[i];
  }
  if (n < 3) return false;
  // The gift-wrapped hull, starting at the right-most point; Box2D asserts that
  // it closes within b2_maxPolygonVertices steps.
  int32 i0 = 0;
  float x0 = ps[0].x;
  for (int32 i = 1; i < n; ++i) {
    const float x = ps[i].x;
    // On equal x the lower point wins, so the wrap starts at a real corner and not in the middle
    // of a vertical right edge.
    if (x > x0 || (x == x0 && ps[i].y < ps[i0].y)) {
      i0 = i;
      x0 = x;
    }
  }
  int32 hull[b2_maxPolygonVertices];
  int32 m = 0;
  int32 ih = i0;
  for (;;) {
    // Tested before the write below, so hull cannot overrun when rounding keeps the wrap from
    // coming back to i0.
    if (m >= b2_maxPolygonVertices) return false;
    hull[m] = ih;
    int32 ie = 0;
    for (int32 j = 1; j < n; ++j) {
      // The candidate is the current point itself and gives no direction to compare with, so the
      // next point replaces it unconditionally.
      if (ie == ih) {
        ie = j;
        continue;
      }
      const b2Vec2 r = ps[ie] - ps[hull[m]];
      const b2Vec2 v = ps[j] - ps[hull[m]];
      const float c = b2Cross(r, v);
      // A negative cross product puts j to the right of the candidate edge: r (0, 1) and v (1, 1)
      // give -1. Taking the right-most point each time leaves the others on the left, so the hull
      // runs counter-clockwise.
      if (c < 0.0f) ie = j;
      // Of points on one line the farthest wins, which drops those in between from the hull.
      if (c == 0.0f && v.LengthSquared() > r.LengthSquared()) ie = j;
    }
    ++m;
    ih = ie;
    if (ie == i0) break;
  }
  // Points on one line end here: (0, 0), (1, 0), (2, 0) wrap from the third to the first and back,
  // giving m = 2.
  if (m < 3) return false;
  b2Vec2 vs[b2_maxPolygonVertices];
  for (int32 i = 0; i < m; ++i) vs[i] = ps[hull[i]];
  // Every edge must have a length, and the area measured from the first
  // vertex, as Box2D's centroid and mass measure it, must exceed its epsilon
  // (a margin on both for what rounding may add).
  const b2Vec2 s = vs[0];
  float area = 0.0f;
  for (int32 i = 0; i < m; ++i) {
    const b2Vec2& next = vs[i + 1 < m ? i + 1 : 0];
    // The negated comparison refuses a NaN length too.
    if (!((next - vs[i]).LengthSquared() > 4.0f * b2_epsilon * b2_epsilon)) return false;
    // Sums a fan of triangles around s. A unit square adds 0, 0.5, 0.5 and 0, since the first and
    // last triangles contain s twice.
    area += 0.5f * b2Cross(vs[i] - s, next - s);
  }
  if (!(area > 4.0f * b2_epsilon)) return false;
  // Set gets the flushed input, not the hull: it welds and wraps again and, from the same values,
  // arrives at the hull just checked. This is the first write to shape, so every refusal above
  // leaves it as it was.
  shape.Set(in, static_cast<int32>(count));
  return true;
}

b2Fixture* CreateFixtureChecked(b2Body* body, const b2FixtureDef& def) {
  if (body == nullptr || def.shape == nullptr) return nullptr;
  if (!std::isfinite(def.density) || def.density < 0.0f || !std::isfinite(def.friction) ||
      !std::isfinite(def.restitution)) {
    return nullptr;
  }
  // Box2D recomputes the mass only for a new fixture with density, and static and kinematic bodies
  // have no mass, so other cases need no trial sum.
  if (body->GetType() == b2_dynamicBody && def.density > 0.0f) {
    // b2Body::ResetMassData with the new fixture, which goes first in the
    // body's list, in its order of operations.
    float mass = 0.0f;
    float inertia = 0.0f;
    b2Vec2 center(0.0f, 0.0f);
    auto add = [&](const b2Shape& shape, float density) {
      if (density == 0.0f) return;
      b2MassData data;
      shape.ComputeMass(&data, density);
      mass += data.mass;
      center += data.mass * data.center;
      inertia += data.I;
    };
    add(*def.shape, def.density);
    for (const b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
      add(*f->GetShape(), f->GetDensity());
    }
    // Finite inputs can still overflow: a density near FLT_MAX on an area of several square metres
    // makes the mass infinite.
    if (!std::isfinite(mass) || !std::isfinite(inertia) || !center.IsValid()) return nullptr;
    if (mass > 0.0f) center *= 1.0f / mass;
    // With fixed rotation Box2D sets the inertia to zero and asserts nothing about it.
    if (inertia > 0.0f && !body->IsFixedRotation()) {
      // Moves the inertia from the body's origin to the centre of mass. A 1 m square of density 1
      // has 1/6 about its own centre; placed 1000 m from the origin its total is about 1000000, a
      // share near 1.7e-7, and it is refused.
      const float centred = inertia - mass * b2Dot(center, center);
      // Box2D asserts a positive inertia about the centre of mass; one lost
      // almost wholly to rounding is no inertia either.
      if (!(centred > inertia * kMinInertiaShare)) return nullptr;
    }
  }
  return body->CreateFixture(&def);
}

namespace detail {

b2Body* CreateBody(PhysicsWorld& world, const PhysicsBodySetupData& data) {
  // What b2Body's constructor asserts; ValidateCreationData reports it first.
  if (!std::isfinite(data.position.x) || !std::isfinite(data.position.y) ||
      !std::isfinite(data.angle) || !(data.linearDamping >= 0.0f) ||
      !std::isfinite(data.linearDamping) || !(data.angularDamping >= 0.0f) ||
      !std::isfinite(data.angularDamping) || !std::isfinite(data.gravityScale)) {
    VANTORQ_LOG_WARN("[physics] invalid body position, angle, damping or gravity scale, no body");
    return nullptr;
  }
  b2BodyDef def;
  def.type = data.bodyType;
  def.position.Set(data.position.x / kPixelsPerMetre, data.position.y / kPixelsPerMetre);
  def.angle = data.angle;
  def.linearVelocity.SetZero();
  def.angularVelocity = 0.0f;
  def.linearDamping = data.linearDamping;
  def.angularDamping = data.angularDamping;
  def.allowSleep = data.allowSleep;
  def.awake = true;
  def.fixedRotation = data.fixedRotation;
  def.bullet = data.bullet;
  def.enabled = true;
  def.gravityScale = data.gravityScale;
  // Stores the address, not a copy, so the record's BodyUserData must stay alive as long as it is
  // read through the body.
  SetBodyUserData(def, data.userData);
  return world.CreateBody(def);
}

namespace {
// What both sensor bodies start with: the body, its polygon and the second
// fixture; false when the shape gave an empty body. Bounds in metres.
bool BuildSensorBodyStart(PhysicsWorld& world, b2Body** body, const PhysicsBodySetupData& data,
                          FixtureID fixture, CollisionLayers layer, Bounds& bounds) {
  *body = CreateBody(world, data);
  if (*body == nullptr) return false;
  b2PolygonShape polygon;
  if (!MakeRecordPolygon(data, polygon)) return false;
  // An earlier return leaves bounds unset, and the callers pass an uninitialized one, so they must
  // stop on false.
  bounds = BoundsInMetres(data.shapeData);
  // A refused second fixture also gives false: the body then keeps its main fixture but gets no
  // side or point sensors.
  return AddMainFixtures(*body, polygon, data, fixture, layer);
}
}  // namespace

// The sensors follow the bounding box, so on a polygon that is not an upright rectangle they can
// lie away from its edges. *body is assigned in every case, null included.
void BuildBodyWithSensors(PhysicsWorld& world, b2Body** body, const PhysicsBodySetupData& data,
                          FixtureID fixture, CollisionLayers layer, CollisionLayers sensorLayer) {
  Bounds bounds;
  if (!BuildSensorBodyStart(world, body, data, fixture, layer, bounds)) return;

  struct Side {
    FixtureID role;
    float x, y, hw, hh;
  };
  const float vertical = SensorHalfLength(bounds.hh);
  const float horizontal = SensorHalfLength(bounds.hw);
  // Each box straddles its side, 3 px inwards and 3 px outwards. For a 64 by 128 px shape centred
  // on the origin, the left one spans x from -0.546875 to -0.453125 with half height 0.984375. Top
  // is the side of larger y.
  const Side sides[] = {
      {FixtureID::SENSOR_LEFT, bounds.cx - bounds.hw, bounds.cy, kSensorHalfThickness, vertical},
      {FixtureID::SENSOR_TOP, bounds.cx, bounds.cy + bounds.hh, horizontal, kSensorHalfThickness},
      {FixtureID::SENSOR_RIGHT, bounds.cx + bounds.hw, bounds.cy, kSensorHalfThickness, vertical},
      {FixtureID::SENSOR_BOTTOM, bounds.cx, bounds.cy - bounds.hh, horizontal,
       kSensorHalfThickness},
  };
  for (const Side& side : sides) {
    b2PolygonShape box;
    // Bypasses SetPolygonShape: the clamp in SensorHalfLength and the fixed thickness keep both
    // half sizes above zero.
    box.SetAsBox(side.hw, side.hh, b2Vec2(side.x, side.y), 0.0f);
    // Density 0 keeps the sensors out of mass and centre of gravity, so they do not change how the
    // body moves.
    b2FixtureDef def = MakeFixtureDef(&box, side.role, sensorLayer, true, 0.2f, 0.0f, 0.0f);
    CreateFixtureChecked(*body, def);
  }
}

void BuildBodyWithSensors2(PhysicsWorld& world, b2Body** body, const PhysicsBodySetupData& data,
                           FixtureID fixture, CollisionLayers layer, CollisionLayers sensorLayer) {
  Bounds b;
  if (!BuildSensorBodyStart(world, body, data, fixture, layer, b)) return;

  struct Point {
    FixtureID role;
    float x, y;
  };
  // Corners and side middles of the bounding box, without inset, so each circle reaches 3 px
  // beyond it. No length is derived from the sides, hence no clamping for small shapes.
  const Point points[] = {
      {FixtureID::SENSOR_LEFT_BOTTOM, b.cx - b.hw, b.cy - b.hh},
      {FixtureID::SENSOR_LEFT_MIDDLE, b.cx - b.hw, b.cy},
      {FixtureID::SENSOR_LEFT_TOP, b.cx - b.hw, b.cy + b.hh},
      {FixtureID::SENSOR_TOP_MIDDLE, b.cx, b.cy + b.hh},
      {FixtureID::SENSOR_RIGHT_TOP, b.cx + b.hw, b.cy + b.hh},
      {FixtureID::SENSOR_RIGHT_MIDDLE, b.cx + b.hw, b.cy},
      {FixtureID::SENSOR_RIGHT_BOTTOM, b.cx + b.hw, b.cy - b.hh},
      {FixtureID::SENSOR_BOTTOM_MIDDLE, b.cx, b.cy - b.hh},
  };
  for (const Point& point : points) {
    b2CircleShape circle;
    circle.m_radius = kSensorHalfThickness;
    circle.m_p.Set(point.x, point.y);
    b2FixtureDef def = MakeFixtureDef(&circle, point.role, sensorLayer, true, 0.2f, 0.0f, 0.0f);
    CreateFixtureChecked(*body, def);
  }
}

// Role and layer come from the record here, while the sensor builders take them as arguments.
void BuildPolygonBody(PhysicsWorld& world, b2Body** body, const PhysicsBodySetupData& data) {
  *body = CreateBody(world, data);
  if (*body == nullptr) return;
  b2PolygonShape polygon;
  if (!MakeRecordPolygon(data, polygon)) return;
  AddMainFixtures(*body, polygon, data, data.fixture, data.collisionLayer);
}

void BuildCircleBody(PhysicsWorld& world, b2Body** body, const PhysicsBodySetupData& data) {
  *body = CreateBody(world, data);
  if (*body == nullptr) return;
  b2CircleShape circle;
  circle.m_radius = data.radius / kPixelsPerMetre;
  circle.m_p.SetZero();
  // The negated test catches NaN and the upper limit infinity. Radius 0 passes and gives a fixture
  // without mass.
  if (!(circle.m_radius >= 0.0f) || circle.m_radius > kMaxShapeCoordinate) {
    VANTORQ_LOG_WARN("[physics] invalid circle radius " << data.radius
                                                        << " px, empty body created");
    return;
  }
  AddMainFixtures(*body, circle, data, data.fixture, data.collisionLayer);
}

void ValidateCreationData(const PhysicsBodySetupData& data) {
  // The values Box2D asserts on (a negative damping or density), or that turn
  // its sums into NaN or infinity (a negative friction is mixed by a square
  // root), named as the entity gives them.
  struct Bound {
    const char* name;
    float value;
    float low;
    float high;
  };
  const Bound bounds[] = {
      {"linearDamping", data.linearDamping, 0.0f, FLT_MAX},
      {"angularDamping", data.angularDamping, 0.0f, FLT_MAX},
      {"density", data.density, 0.0f, FLT_MAX},
      {"radius", data.radius, 0.0f, kMaxShapeCoordinate * kPixelsPerMetre},
      {"gravityScale", data.gravityScale, -FLT_MAX, FLT_MAX},
      {"friction", data.friction, 0.0f, FLT_MAX},
      {"restitution", data.restitution, -FLT_MAX, FLT_MAX},
  };
  for (const Bound& bound : bounds) {
    // NaN fails both comparisons and is thrown out by the negation; infinity lies beyond FLT_MAX.
    if (!(bound.value >= bound.low && bound.value <= bound.high)) {
      VANTORQ_THROW("invalid physics value '" << bound.name << "' " << bound.value
                                              << ", it must lie in [" << bound.low << ", "
                                              << bound.high << "]");
    }
  }
  const std::vector<glm::vec2>& p = data.shapeData;
  const std::size_t n = p.size();
  constexpr float kMaxPixels = kMaxShapeCoordinate * kPixelsPerMetre;
  for (const glm::vec2& point : p) {
    if (!(std::fabs(point.x) <= kMaxPixels && std::fabs(point.y) <= kMaxPixels)) {
      VANTORQ_THROW("invalid physics shape, point (" << point.x << ", " << point.y
                                                     << ") lies outside [-" << kMaxPixels << ", "
                                                     << kMaxPixels << "]");
    }
  }
  if (n == 0) return;
  float winding = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const glm::vec2& a = p[i];
    const glm::vec2& b = p[(i + 1) % n];
    // Adds up to twice the area, positive for clockwise with y up: (0, 0), (0, 64), (64, 64), (64,
    // 0) gives 8192, the reverse order -8192. One or two points, or points on one line, give 0 and
    // pass this test.
    winding += (b.x - a.x) * (b.y + a.y);
  }
  if (winding < 0.0f) VANTORQ_THROW("invalid physics shape, wrong windong order");
  // A triangle cannot be concave, so the test starts at four points.
  if (n >= 4) {
    bool anyPositive = false;
    bool anyNotPositive = false;
    for (std::size_t i = 0; i < n; ++i) {
      const glm::dvec2 a = p[i];
      const glm::dvec2 b = p[(i + 1) % n];
      const glm::dvec2 c = p[(i + 2) % n];
      // Negative at a clockwise corner: (0, 0), (0, 64), (64, 64) gives -4096. A straight run
      // gives 0 and counts as not positive, so extra points along an edge of a clockwise outline
      // are accepted.
      const double turn = (a.y - b.y) * (c.x - b.x) - (c.y - b.y) * (a.x - b.x);
      (turn > 0.0 ? anyPositive : anyNotPositive) = true;
    }
    if (anyPositive && anyNotPositive) VANTORQ_THROW("invalid physics shape, shape not convex");
  }
  for (std::size_t i = 0; i < n; ++i) {
    const glm::vec2 a = p[i] / kPixelsPerMetre;
    const glm::vec2 b = p[(i + 1) % n] / kPixelsPerMetre;
    const glm::vec2 d = b - a;
    // The limit is 0.05 m squared: points 3 px apart give about 0.0022 and throw, 4 px give about
    // 0.0039 and pass. The closing edge counts too, so repeating the first point at the end
    // throws, as does a single point, which is its own neighbour.
    if (d.x * d.x + d.y * d.y < 0.0025f) VANTORQ_THROW("invalid physics shape, points too close");
  }
}

}  // namespace detail
}  // namespace vantorq::physics
