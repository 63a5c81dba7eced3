#include "game/mechanics/actor/velocityhelpers.h"

#include <box2d/box2d.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <type_traits>
#include <utility>

#include "common/log/log.h"

namespace vantorq::physics {

namespace {
// Bad data would warn every frame: once per kind of value and value is enough.
bool FirstWarning(const char* name, float value) {
  static std::set<std::pair<std::string, std::uint32_t>> warned;
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof(bits));
  return warned.emplace(name, bits).second;
}

// True when the value is above 0; else warns that the velocity stays as it is.
bool Positive(const char* what, const char* name, float value) {
  if (value > 0.0f) return true;
  if (FirstWarning(name, value)) {
    VANTORQ_LOG_WARN("[physics] " << what << " must be above 0, velocity left unchanged [" << name
                                  << ": " << value << "]");
  }
  return false;
}

void SetHorizontal(b2Body* body, float vx) {
  body->SetLinearVelocity(b2Vec2(vx, body->GetLinearVelocity().y));
}

// The relative error a velocity turned onto a slope and back may carry.
constexpr float kRounding = 1.0e-5f;

// The broad-phase proxy of the fixture's child: the fixture hands out only
// its bounds, the proxy's first member.
static_assert(std::is_standard_layout_v<b2FixtureProxy> && offsetof(b2FixtureProxy, aabb) == 0);
const b2FixtureProxy& ProxyOf(const b2Fixture& fixture, int32 child) {
  return *reinterpret_cast<const b2FixtureProxy*>(&fixture.GetAABB(child));
}

// The nearest surface each of a few short rays (probes) meets, among the
// solid fixtures `accept` takes but the body's own. Only accepted fixtures
// have their shapes cast against: the body's own fixtures and sensors, which
// every probe under it crosses, cost no shape test.
struct SurfaceHit {
  bool hit = false;
  float fraction = 1.0f;  // along the probe, of the nearest hit
  b2Vec2 normal{0.0f, 0.0f};
};

template <std::size_t N>
class SurfaceProbes {
 public:
  SurfaceProbes(const b2Body* own, const std::function<bool(const b2Fixture&)>& accept,
                const std::array<b2Vec2, N>& from, const std::array<b2Vec2, N>& to)
      : own_(own), accept_(accept), broadPhase_(own->GetWorld()->GetContactManager().m_broadPhase) {
    for (std::size_t i = 0; i < N; ++i) {
      rays_[i].p1 = from[i];
      rays_[i].p2 = to[i];
      rays_[i].maxFraction = 1.0f;
    }
  }

  const SurfaceHit& operator[](std::size_t i) const { return hits_[i]; }

  // Casts against every fixture in the world: one broad-phase query over the
  // probes' bounds finds the candidates.
  void CastAgainstWorld() {
    b2AABB bounds;
    bounds.lowerBound = bounds.upperBound = rays_[0].p1;
    for (const b2RayCastInput& ray : rays_) {
      for (const b2Vec2& end : {ray.p1, ray.p2}) {
        bounds.lowerBound = b2Min(bounds.lowerBound, end);
        bounds.upperBound = b2Max(bounds.upperBound, end);
      }
    }
    broadPhase_.Query(this, bounds);
  }

  // Casts against the fixtures the body's solid fixtures have contacts with,
  // without a search of the world: those are all a probe can meet when it
  // lies within the broad-phase bounds of one of them, since the world keeps
  // a contact for every pair of fixtures whose bounds overlap (ground the
  // body does not collide with aside). False, with nothing cast, when a probe
  // reaches beyond them.
  bool CastAgainstContacts() {
    for (const b2RayCastInput& ray : rays_) {
      if (!WithinOwnBounds_(ray)) return false;
    }
    for (const b2ContactEdge* edge = own_->GetContactList(); edge != nullptr; edge = edge->next) {
      const b2Contact* contact = edge->contact;
      const bool otherIsA = contact->GetFixtureA()->GetBody() != own_;
      // The sensors' contacts add nothing but the same fixtures again.
      if ((otherIsA ? contact->GetFixtureB() : contact->GetFixtureA())->IsSensor()) continue;
      Cast_(otherIsA ? contact->GetFixtureA() : contact->GetFixtureB(),
            otherIsA ? contact->GetChildIndexA() : contact->GetChildIndexB());
    }
    return true;
  }

  // Called by the broad phase for each fixture proxy overlapping the bounds.
  bool QueryCallback(int32 proxyId) {
    const auto* proxy = static_cast<const b2FixtureProxy*>(broadPhase_.GetUserData(proxyId));
    Cast_(proxy->fixture, proxy->childIndex);
    return true;
  }

 private:
  void Cast_(const b2Fixture* fixture, int32 childIndex) {
    if (fixture->GetBody() == own_ || fixture->IsSensor() || !accept_(*fixture)) return;
    for (std::size_t i = 0; i < N; ++i) {
      // Only a nearer hit than the probe's nearest so far is reported.
      b2RayCastInput ray = rays_[i];
      ray.maxFraction = hits_[i].fraction;
      b2RayCastOutput out;
      if (!fixture->RayCast(&out, ray, childIndex)) continue;
      hits_[i] = {true, out.fraction, out.normal};
    }
  }

  bool WithinOwnBounds_(const b2RayCastInput& ray) const {
    for (const b2Fixture* fixture = own_->GetFixtureList(); fixture != nullptr;
         fixture = fixture->GetNext()) {
      if (fixture->IsSensor()) continue;
      for (int32 child = 0; child < fixture->GetShape()->GetChildCount(); ++child) {
        const b2AABB& bounds = broadPhase_.GetFatAABB(ProxyOf(*fixture, child).proxyId);
        const auto inside = [&](const b2Vec2& p) {
          return bounds.lowerBound.x <= p.x && p.x <= bounds.upperBound.x &&
                 bounds.lowerBound.y <= p.y && p.y <= bounds.upperBound.y;
        };
        if (inside(ray.p1) && inside(ray.p2)) return true;
      }
    }
    return false;
  }

  const b2Body* own_;
  const std::function<bool(const b2Fixture&)>& accept_;
  const b2BroadPhase& broadPhase_;
  std::array<b2RayCastInput, N> rays_{};
  std::array<SurfaceHit, N> hits_{};
};

// The bounds of the body's solid fixtures; false when it has none.
bool SolidBounds(const b2Body* body, b2AABB& box) {
  bool solid = false;
  for (const b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr;
       fixture = fixture->GetNext()) {
    if (fixture->IsSensor()) continue;
    b2AABB part;
    fixture->GetShape()->ComputeAABB(&part, body->GetTransform(), 0);
    if (solid) {
      box.Combine(part);
    } else {
      box = part;
    }
    solid = true;
  }
  return solid;
}
}  // namespace

void AccelerateHorizontally(b2Body* body, int direction, float accelerationTime, float maxSpeed,
                            float dt) {
  if (!Positive("acceleration time", "accelerationTime", accelerationTime)) return;
  const float step = maxSpeed / accelerationTime * dt;
  const float vx = body->GetLinearVelocity().x;
  float next = 0.0f;
  if (std::fabs(vx) <= maxSpeed * (1.0f + kRounding)) {
    if (direction == 1) next = vx + step;
    if (direction == -1) next = vx - step;
    next = std::fmax(-maxSpeed, std::fmin(next, maxSpeed));
  } else if (direction == 1 || direction == -1) {
    // Beyond the range (after a knock-back): back one step, over several frames.
    next = vx > maxSpeed ? vx - step : vx + step;
  }
  SetHorizontal(body, next);
}

void DecelerateHorizontally(b2Body* body, float decelerationTime, float maxSpeed, float dt) {
  if (!Positive("deceleration time", "decelerationTime", decelerationTime)) return;
  const float vx = body->GetLinearVelocity().x;
  float step = std::fmax(0.0f, maxSpeed / decelerationTime * dt);
  step = std::fmin(step, std::fabs(vx));
  SetHorizontal(body, vx > 0.0f ? vx - step : vx + step);
}

b2Vec2 FindGroundNormal(const b2Body* body, const std::function<bool(const b2Fixture&)>& isGround) {
  b2Vec2 flattest(0.0f, 0.0f);
  bool found = false;
  for (const b2ContactEdge* edge = body->GetContactList(); edge != nullptr; edge = edge->next) {
    b2Contact* contact = edge->contact;
    if (!contact->IsTouching() || !contact->IsEnabled()) continue;
    const bool ownIsA = contact->GetFixtureA()->GetBody() == body;
    const b2Fixture* own = ownIsA ? contact->GetFixtureA() : contact->GetFixtureB();
    const b2Fixture* other = ownIsA ? contact->GetFixtureB() : contact->GetFixtureA();
    if (own->IsSensor() || other->IsSensor() || !isGround(*other)) continue;
    b2WorldManifold manifold;
    contact->GetWorldManifold(&manifold);
    // The manifold's normal points from A to B; the ground's points to the body.
    const b2Vec2 normal = ownIsA ? -manifold.normal : manifold.normal;
    if (!(normal.y >= kWalkableNormalY)) continue;
    if (!found || normal.y > flattest.y) flattest = normal;
    found = true;
  }
  return flattest;
}

void AlongGround(b2Body* body, b2Vec2 normal, b2Vec2 previous,
                 const std::function<void()>& change) {
  // Faster than this away from the ground, the body is leaving it.
  constexpr float kLeavingSpeed = 0.5f;
  if (!(normal.y > 0.0f)) {
    change();
    return;
  }
  const b2Vec2 along(normal.y, -normal.x);  // rightwards along the ground
  const b2Vec2 v = body->GetLinearVelocity();
  float speed = b2Dot(v, along);
  float away = b2Dot(v, normal);
  if (away > kLeavingSpeed) {
    const bool crest = previous.y > 0.0f && std::fabs(b2Dot(v, previous)) <= kLeavingSpeed;
    if (!crest) {
      change();
      return;
    }
    speed = std::copysign(v.Length(), speed);
    away = 0.0f;
  }
  body->SetLinearVelocity(b2Vec2(speed, away));
  change();
  const b2Vec2 level = body->GetLinearVelocity();
  body->SetLinearVelocity(level.x * along + level.y * normal);
  const b2Vec2 gravity = body->GetGravityScale() * body->GetWorld()->GetGravity();
  body->ApplyForceToCenter(-body->GetMass() * b2Dot(gravity, along) * along, false);
}

bool WallBeside(const b2Body* body, int side, const std::function<bool(const b2Fixture&)>& isWall) {
  b2AABB box;
  if (!SolidBounds(body, box)) return false;
  // Reaches past the side sensors.
  constexpr float kReach = 0.125f;
  const float height = 0.5f * (box.lowerBound.y + box.upperBound.y);
  const b2Vec2 from(0.5f * (box.lowerBound.x + box.upperBound.x), height);
  const b2Vec2 to(side < 0 ? box.lowerBound.x - kReach : box.upperBound.x + kReach, height);
  SurfaceProbes<1> probe(body, isWall, {from}, {to});
  probe.CastAgainstWorld();
  return probe[0].hit && std::fabs(probe[0].normal.y) < kWalkableNormalY;
}

void StickToGround(b2Body* body, float dt, const std::function<bool(const b2Fixture&)>& isGround) {
  // tan 50 degrees: how far walkable ground falls away per unit across.
  constexpr float kSteepestDrop = 1.1917536f;
  // Resting bodies keep their skins apart by this much.
  constexpr float kRestingGap = 2.0f * b2_polygonRadius;
  // Slower than this, the next step moves the body too little to leave the
  // ground: a body standing still stays where the solver holds it.
  constexpr float kStillStep = 0.01f * b2_linearSlop;
  const b2Vec2 v = body->GetLinearVelocity();
  // Rising steeper than walkable ground: thrown off it, not walking.
  if (!(dt > 0.0f) || v.y > std::fabs(v.x) * kSteepestDrop + 0.5f) return;
  if (v.Length() * dt <= kStillStep) return;
  b2AABB box;
  if (!SolidBounds(body, box)) return;
  // The body's underside after the step, probed in its middle and halfway to
  // either side; the highest ground found there is what it would stand on.
  // As far as walkable ground falls away (or rises) over the step and over
  // the distance between the probes.
  const float quarter = 0.25f * (box.upperBound.x - box.lowerBound.x);
  const float reach = (std::fabs(v.x) * dt + quarter) * kSteepestDrop + 2.0f * b2_linearSlop;
  const float bottom = box.lowerBound.y + v.y * dt;
  const float middle = 0.5f * (box.lowerBound.x + box.upperBound.x) + v.x * dt;
  const std::array<b2Vec2, 3> from = {b2Vec2(middle - quarter, bottom + reach),
                                      b2Vec2(middle, bottom + reach),
                                      b2Vec2(middle + quarter, bottom + reach)};
  std::array<b2Vec2, 3> to = from;
  for (b2Vec2& end : to) end.y = bottom - reach;
  // Mostly the step keeps the body on the ground it rests on, and a hit of
  // that ground above this height shows it: the probes down to it need only
  // the fixtures the body touches or nearly touches.
  const float resting = bottom - (kRestingGap + b2_linearSlop);
  std::array<b2Vec2, 3> toResting = from;
  for (b2Vec2& end : toResting) end.y = resting;
  SurfaceProbes<3> onGround(body, isGround, from, toResting);
  if (onGround.CastAgainstContacts()) {
    for (std::size_t i = 0; i < from.size(); ++i) {
      if (onGround[i].hit && onGround[i].normal.y >= kWalkableNormalY) return;
    }
  }
  SurfaceProbes<3> probes(body, isGround, from, to);
  probes.CastAgainstWorld();
  bool found = false;
  float highest = 0.0f;
  for (std::size_t i = 0; i < from.size(); ++i) {
    const SurfaceHit& hit = probes[i];
    if (!hit.hit || !(hit.normal.y >= kWalkableNormalY)) continue;
    const float y = from[i].y + hit.fraction * (to[i].y - from[i].y);
    if (!found || y > highest) highest = y;
    found = true;
  }
  if (!found) return;
  const float gap = bottom - highest;
  if (highest >= resting) return;
  // Towards the ground under the next step, at the speed it has.
  b2Vec2 towards(v.x * dt, v.y * dt - (gap - kRestingGap));
  towards.Normalize();
  body->SetLinearVelocity(v.Length() * towards);
}

void JumpToHeight(b2Body* body, float height) {
  if (!Positive("jump height", "height", height)) return;
  const float gravity = body->GetWorld()->GetGravity().y * body->GetGravityScale();
  if (!(gravity <= 0.0f)) {
    if (FirstWarning("gravity", gravity)) {
      VANTORQ_LOG_WARN(
          "[physics] a jump needs gravity that pulls downwards, velocity left "
          "unchanged [gravity: "
          << body->GetWorld()->GetGravity().y << ", gravityScale: " << body->GetGravityScale()
          << "]");
    }
    return;
  }
  const float launch = std::sqrt(-2.0f * gravity * height);
  // A jump in mid-fall rises as far as one from rest.
  body->SetLinearVelocity(b2Vec2(body->GetLinearVelocity().x, 0.0f));
  if (body->GetType() != b2_dynamicBody) return;
  body->SetAwake(true);
  body->ApplyLinearImpulse(b2Vec2(0.0f, body->GetMass() * launch), body->GetWorldCenter(), true);
}

}  // namespace vantorq::physics
