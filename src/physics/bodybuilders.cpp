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

float Cross(const b2Vec2& o, const b2Vec2& a, const b2Vec2& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Twice the area of the convex hull (monotone chain) of the points.
float HullDoubleArea(std::vector<b2Vec2> points, std::size_t& hullCount) {
  std::sort(points.begin(), points.end(), [](const b2Vec2& a, const b2Vec2& b) {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
  });
  std::vector<b2Vec2> hull(points.size() * 2);
  std::size_t k = 0;
  for (const b2Vec2& p : points) {
    while (k >= 2 && Cross(hull[k - 2], hull[k - 1], p) <= 0.0f) --k;
    hull[k++] = p;
  }
  for (std::size_t i = points.size() - 1, t = k + 1; i-- > 0;) {
    const b2Vec2& p = points[i];
    while (k >= t && Cross(hull[k - 2], hull[k - 1], p) <= 0.0f) --k;
    hull[k++] = p;
  }
  hullCount = k > 0 ? k - 1 : 0;
  float area = 0.0f;
  for (std::size_t i = 0; i < hullCount; ++i) {
    const b2Vec2& a = hull[i];
    const b2Vec2& b = hull[(i + 1) % hullCount];
    area += a.x * b.y - b.x * a.y;
  }
  return area;
}

b2FixtureDef MakeFixtureDef(const b2Shape* shape, FixtureID role, CollisionLayers layer,
                            bool sensor, float friction, float restitution, float density) {
  b2FixtureDef def;
  def.shape = shape;
  SetFixtureRole(def, role);
  def.filter = MakeFilter(layer);
  def.isSensor = sensor;
  def.friction = friction;
  def.restitution = restitution;
  def.density = density;
  return def;
}

// The main fixture and, when asked for, the second one of the same shape.
void AddMainFixtures(b2Body* body, const b2Shape& shape, const PhysicsBodySetupData& data,
                     FixtureID role, CollisionLayers layer) {
  b2FixtureDef main = MakeFixtureDef(&shape, role, layer, data.asSensor, data.friction,
                                     data.restitution, data.density);
  body->CreateFixture(&main);
  if (data.sensorCollisionLayer != CollisionLayers::Unused) {
    const FixtureID secondRole =
        data.sensorFixture == FixtureID::UNUSED ? data.fixture : data.sensorFixture;
    b2FixtureDef second = MakeFixtureDef(&shape, secondRole, data.sensorCollisionLayer, true,
                                         data.friction, data.restitution, data.density);
    body->CreateFixture(&second);
  }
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

struct Bounds {
  float cx, cy, hw, hh;
};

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
  constexpr float kMinimum = 1.0f / 128.0f;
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
  // Box2D welds points closer than half the linear slop; do the same to count
  // what it will see.
  constexpr float kWeld = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
  std::vector<b2Vec2> unique;
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return false;
    const bool welded = std::any_of(unique.begin(), unique.end(), [&](const b2Vec2& u) {
      return b2DistanceSquared(points[i], u) <= kWeld;
    });
    if (!welded) unique.push_back(points[i]);
  }
  if (unique.size() < 3) return false;
  std::size_t hullCount = 0;
  const float doubleArea = HullDoubleArea(unique, hullCount);
  // Box2D's centroid needs an area above its epsilon; keep a margin.
  if (hullCount < 3 || !(doubleArea > 32.0f * FLT_EPSILON)) return false;
  shape.Set(points, static_cast<int32>(count));
  return true;
}

namespace detail {

b2Body* CreateBody(PhysicsWorld& world, const PhysicsBodySetupData& data) {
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
  bounds = BoundsInMetres(data.shapeData);
  AddMainFixtures(*body, polygon, data, fixture, layer);
  return true;
}
}  // namespace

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
  const Side sides[] = {
      {FixtureID::SENSOR_LEFT, bounds.cx - bounds.hw, bounds.cy, kSensorHalfThickness, vertical},
      {FixtureID::SENSOR_TOP, bounds.cx, bounds.cy + bounds.hh, horizontal, kSensorHalfThickness},
      {FixtureID::SENSOR_RIGHT, bounds.cx + bounds.hw, bounds.cy, kSensorHalfThickness, vertical},
      {FixtureID::SENSOR_BOTTOM, bounds.cx, bounds.cy - bounds.hh, horizontal,
       kSensorHalfThickness},
  };
  for (const Side& side : sides) {
    b2PolygonShape box;
    box.SetAsBox(side.hw, side.hh, b2Vec2(side.x, side.y), 0.0f);
    b2FixtureDef def = MakeFixtureDef(&box, side.role, sensorLayer, true, 0.2f, 0.0f, 0.0f);
    (*body)->CreateFixture(&def);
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
    (*body)->CreateFixture(&def);
  }
}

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
  AddMainFixtures(*body, circle, data, data.fixture, data.collisionLayer);
}

void ValidateCreationData(const PhysicsBodySetupData& data) {
  const std::vector<glm::vec2>& p = data.shapeData;
  const std::size_t n = p.size();
  if (n == 0) return;
  float winding = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const glm::vec2& a = p[i];
    const glm::vec2& b = p[(i + 1) % n];
    winding += (b.x - a.x) * (b.y + a.y);
  }
  if (winding < 0.0f) VANTORQ_THROW("invalid physics shape, wrong windong order");
  if (n >= 4) {
    bool anyPositive = false;
    bool anyNotPositive = false;
    for (std::size_t i = 0; i < n; ++i) {
      const glm::dvec2 a = p[i];
      const glm::dvec2 b = p[(i + 1) % n];
      const glm::dvec2 c = p[(i + 2) % n];
      const double turn = (a.y - b.y) * (c.x - b.x) - (c.y - b.y) * (a.x - b.x);
      (turn > 0.0 ? anyPositive : anyNotPositive) = true;
    }
    if (anyPositive && anyNotPositive) VANTORQ_THROW("invalid physics shape, shape not convex");
  }
  for (std::size_t i = 0; i < n; ++i) {
    const glm::vec2 a = p[i] / kPixelsPerMetre;
    const glm::vec2 b = p[(i + 1) % n] / kPixelsPerMetre;
    const glm::vec2 d = b - a;
    if (d.x * d.x + d.y * d.y < 0.0025f) VANTORQ_THROW("invalid physics shape, points too close");
  }
}

}  // namespace detail
}  // namespace vantorq::physics
