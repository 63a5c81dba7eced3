/*
 * Runs box, circle and ray queries on the Box2D world, converting pixels to metres on the way in
 * and back on the way out. Box2D calls ReportFixture for each candidate; it filters by role,
 * collects results and steers the search through its return value. The query methods then reduce
 * or order what was collected. The circle query refines a box query with exact shape tests, and
 * the wall probe is built from repeated closest-hit rays.
 */
#include "physics/physicsqueries.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <glm/common.hpp>

#include "physics/bodyuserdata.h"
#include "physics/physicsworld.h"

namespace vantorq::physics {

namespace {
constexpr float kPpm = kPixelsPerMetre;

glm::vec2 ToPixels(const b2Vec2& v) { return {v.x * kPpm, v.y * kPpm}; }

bool Accepts(const std::unordered_set<FixtureID>& accepted, FixtureID role) {
  return accepted.empty() || accepted.count(role) > 0;
}

bool CircleOverlapsFixture(const b2Fixture* fixture, const glm::vec2& centre, float radius) {
  const b2Transform& xf = fixture->GetBody()->GetTransform();
  const b2Shape* shape = fixture->GetShape();
  if (shape->GetType() == b2Shape::e_circle) {
    const auto* circle = static_cast<const b2CircleShape*>(shape);
    const glm::vec2 c = ToPixels(b2Mul(xf, circle->m_p));
    const float d = std::hypot(c.x - centre.x, c.y - centre.y);
    // Touching counts as overlap. A shape radius of 0.5 m is 32 px, so a query radius of 10
    // reaches centres up to 42 px away.
    return d <= circle->m_radius * kPpm + radius;
  }
  if (shape->GetType() == b2Shape::e_polygon) {
    const auto* polygon = static_cast<const b2PolygonShape*>(shape);
    std::vector<glm::vec2> vertices;
    vertices.reserve(b2_maxPolygonVertices);
    for (int32 i = 0; i < polygon->m_count; ++i) {
      vertices.push_back(ToPixels(b2Mul(xf, polygon->m_vertices[i])));
    }
    // Box2D stores polygon vertices counter-clockwise, and neither the body transform nor the
    // scaling to pixels changes that, so the winding this test relies on holds.
    return CircleOverlapsPolygon(centre, radius, vertices);
  }
  // Edge and chain shapes end up here, so a circle query never reports them.
  return false;
}
}  // namespace

AABBQuery::AABBQuery(PhysicsWorld& w, const std::unordered_set<FixtureID>* set, int m)
    : world(w), accepted(set), mode(m) {}

void AABBQuery::Query(const AABB& box) {
  b2AABB aabb;
  aabb.lowerBound.Set(box.min.x / kPpm, box.min.y / kPpm);
  aabb.upperBound.Set(box.max.x / kPpm, box.max.y / kPpm);
  world.GetWorld().QueryAABB(this, aabb);
  if (mode == AABBQueryMode::OnePerGameObject) {
    // Sorting puts the fixtures of one object side by side, as std::unique needs. Which of them
    // survives is unspecified, and fixtures without an owner share the null key, so just one of
    // those remains.
    std::sort(results.begin(), results.end(), [](const auto& a, const auto& b) {
      return std::less<const GameObject*>()(a.gameObject, b.gameObject);
    });
    results.erase(
        std::unique(results.begin(), results.end(),
                    [](const auto& a, const auto& b) { return a.gameObject == b.gameObject; }),
        results.end());
  }
}

bool AABBQuery::ReportFixture(b2Fixture* fixture) {
  const FixtureID role = GetFixtureRole(fixture);
  if (accepted == nullptr || Accepts(*accepted, role)) {
    results.push_back({fixture->GetBody(), fixture, role, GetBodyGameObject(fixture->GetBody())});
  }
  // Returning false makes Box2D end the query. A rejected fixture adds nothing, so the search goes
  // on until one is accepted.
  return !(mode == AABBQueryMode::StopAtFirst && !results.empty());
}

void AABBQuery::QueryCircle(const QueryCircleShape& circle) {
  results.clear();
  AABB box;
  box.min = {circle.x - circle.radius, circle.y - circle.radius};
  box.max = {circle.x + circle.radius, circle.y + circle.radius};
  Query(box);
  const glm::vec2 centre{circle.x, circle.y};
  results.erase(std::remove_if(results.begin(), results.end(),
                               [&](const AABBQueryResult& r) {
                                 return !CircleOverlapsFixture(r.fixture, centre, circle.radius);
                               }),
                results.end());
}

// Tests each vertex and each edge the centre projects onto, then decides inside or outside from
// the edges at the nearest vertex. For the square (0,0), (10,0), (10,10), (0,10) and radius 1,
// centre (5,-4) is 4 px from the bottom edge with side -40, so the answer is false. Centre (5,4)
// is left of all four edges and its nearest vertex (0,0) has a facing edge, so it is true.
bool CircleOverlapsPolygon(const glm::vec2& centre, float radius,
                           const std::vector<glm::vec2>& vertices) {
  const std::size_t n = vertices.size();
  if (n == 0) return false;
  float nearest = FLT_MAX;
  std::size_t nearestVisit = 0;
  std::vector<bool> leaving(n, false);
  // Visiting order: last, first, second, ..., second to last.
  for (std::size_t visit = 0; visit < n; ++visit) {
    const std::size_t index = (visit + n - 1) % n;
    const glm::vec2 v = vertices[index];
    const glm::vec2 next = vertices[(index + 1) % n];
    const glm::vec2 toCentre = centre - v;
    const float distance = std::hypot(toCentre.x, toCentre.y);
    if (distance <= radius) return true;
    bool faces = false;
    const glm::vec2 edge = next - v;
    const float lengthSquared = edge.x * edge.x + edge.y * edge.y;
    // Two equal neighbouring vertices make an edge without length; skipping it avoids a division
    // by zero, and it counts as not facing.
    if (lengthSquared > 0.0f) {
      const float t = (toCentre.x * edge.x + toCentre.y * edge.y) / lengthSquared;
      if (t >= 0.0f && t <= 1.0f) {
        const glm::vec2 foot = v + edge * t;
        if (std::hypot(centre.x - foot.x, centre.y - foot.y) <= radius) return true;
        const float side = edge.x * toCentre.y - edge.y * toCentre.x;
        if (side < 0.0f) return false;  // strictly right of a counter-clockwise edge
        faces = true;
      }
    }
    // Indexed by visit and not by vertex, so that the entering edge can be looked up as the visit
    // before.
    leaving[visit] = faces;
    if (distance < nearest) {
      nearest = distance;
      nearestVisit = visit;
    }
  }
  // Entering edge of a visit is the leaving edge of the visit before; the
  // first visit's entering edge is the last edge visited.
  return leaving[nearestVisit] || leaving[(nearestVisit + n - 1) % n];
}

RaycastQuery::RaycastQuery(PhysicsWorld& w, const std::unordered_set<FixtureID>& set, int m)
    : world(w), mode(m), accepted(set) {}

void RaycastQuery::Cast(const glm::vec2& from, const glm::vec2& to) {
  const b2Vec2 p1(from.x / kPpm, from.y / kPpm);
  const b2Vec2 p2(to.x / kPpm, to.y / kPpm);
  // Box2D asserts a ray of positive length; NaN fails that test too.
  const float lengthSquared = b2DistanceSquared(p1, p2);
  if (!(lengthSquared > 0.0f) || !std::isfinite(lengthSquared)) return;
  world.GetWorld().RayCast(this, p1, p2);

  // Groups hits by object with the nearest first in each group, so the pass below can keep the
  // first of each run. std::less gives unrelated pointers a consistent order.
  std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
    if (a.gameObject != b.gameObject) {
      return std::less<const GameObject*>()(a.gameObject, b.gameObject);
    }
    return a.fraction < b.fraction;
  });
  if (mode == RaycastMode::NearestPerGameObject ||
      mode == RaycastMode::NearestPerGameObjectKeepUnowned) {
    const bool keepUnowned = mode == RaycastMode::NearestPerGameObjectKeepUnowned;
    std::vector<RaycastHit> kept;
    kept.reserve(hits.size());
    for (const RaycastHit& hit : hits) {
      const bool sameRun = !kept.empty() && kept.back().gameObject == hit.gameObject;
      // With object P hit at 0.7 and 0.2 and unowned bodies at 0.5 and 0.9, the plain mode keeps P
      // at 0.2 and the unowned 0.5; the other mode keeps the unowned 0.9 as well.
      if (!sameRun || (keepUnowned && hit.gameObject == nullptr)) kept.push_back(hit);
    }
    hits.swap(kept);
  }
  std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
    return a.fraction < b.fraction;
  });
}

float RaycastQuery::ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal,
                                  float fraction) {
  if (mode < 0 || mode > RaycastMode::FirstHit) return 1.0f;
  const FixtureID role = GetFixtureRole(fixture);
  // Returning 1 continues along the full ray, even if an earlier hit had shortened it.
  if (!Accepts(accepted, role)) return 1.0f;
  RaycastHit hit{
      fixture->GetBody(),   fixture, role, GetBodyGameObject(fixture->GetBody()), ToPixels(point),
      {normal.x, normal.y}, fraction};
  switch (mode) {
    case RaycastMode::ClosestHit:
      // Returning the fraction shortens the ray to this hit, but a rejected fixture lengthens it
      // again, so a farther hit may still be appended. The front entry stays the nearest, and that
      // is the one to read.
      if (!hits.empty() && fraction < hits.front().fraction) hits.clear();
      hits.push_back(hit);
      return fraction;
    case RaycastMode::FirstHit:
      hits.push_back(hit);
      // Zero ends the ray at once. Box2D reports fixtures in no distance order, so this hit need
      // not be the nearest.
      return 0.0f;
    default:
      hits.push_back(hit);
      return 1.0f;
  }
}

WallDistances QueryWallDistances(PhysicsWorld& world, const AABB& box) {
  WallDistances result;
  for (WallDistance& entry : result) entry = {FLT_MAX, {0.0f, 0.0f}};
  // An empty box (a body without actor or npc fixtures) has no sides to measure.
  if (box.IsEmpty() || !std::isfinite(box.min.x) || !std::isfinite(box.max.x) ||
      !std::isfinite(box.min.y) || !std::isfinite(box.max.y)) {
    return result;
  }
  const float height = box.max.y - box.min.y;
  // A height of 100 gives ceil(3.125) = 4 steps of 25 px, and the loop below includes both ends,
  // so five rows are cast per side.
  const int rays = static_cast<int>(std::ceil(height / 32.0f));
  // A box without height gets one row at its bottom instead of 0/0 rows.
  const float spacing = rays > 0 ? height / static_cast<float>(rays) : 0.0f;
  // Rays start 2 px inside the box, so a wall touching its side or reaching slightly into it is
  // still met from outside. The length adds those 2 px to keep the reach at 1000.
  constexpr float kInset = 2.0f;
  constexpr float kLength = 1002.0f;
  RaycastQuery query(world, fixturegroups::wall, RaycastMode::ClosestHit);
  auto probe = [&](float x, float direction, WallDistance& entry) {
    for (int t = 0; t <= rays; ++t) {
      const float y = box.min.y + spacing * static_cast<float>(t);
      // Cast appends, so without this the right side would still see the hits of the left.
      query.hits.clear();
      query.Cast({x, y}, {x + direction * kLength, y});
      if (query.hits.empty()) continue;
      // A fraction of 0.5 gives 501 - 2 = 499 px from the box's side. A wall reaching 1 px into
      // the box gives -1.
      const float distance = query.hits.front().fraction * kLength - kInset;
      if (distance < entry.distance) entry = {distance, query.hits.front().point};
    }
  };
  probe(box.min.x + kInset, -1.0f, result[0]);
  probe(box.max.x - kInset, 1.0f, result[2]);
  return result;
}

AABB GetBodyBounds(const b2Body* body) {
  AABB bounds;
  bool first = true;
  for (const b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
    const FixtureID role = GetFixtureRole(f);
    if (role != FixtureID::ACTOR && role != FixtureID::NPC) continue;
    const b2Shape* shape = f->GetShape();
    for (int32 child = 0; child < shape->GetChildCount(); ++child) {
      b2AABB aabb;
      shape->ComputeAABB(&aabb, body->GetTransform(), child);
      // The first box replaces the default bounds, so their initial values never take part in the
      // min and max.
      if (first) {
        bounds.min = {aabb.lowerBound.x, aabb.lowerBound.y};
        bounds.max = {aabb.upperBound.x, aabb.upperBound.y};
        first = false;
      } else {
        bounds.min = glm::min(bounds.min, glm::vec2(aabb.lowerBound.x, aabb.lowerBound.y));
        bounds.max = glm::max(bounds.max, glm::vec2(aabb.upperBound.x, aabb.upperBound.y));
      }
    }
  }
  if (first) return bounds;
  bounds.min *= kPpm;
  bounds.max *= kPpm;
  return bounds;
}

}  // namespace vantorq::physics
