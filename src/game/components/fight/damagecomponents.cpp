/*
 * Finds the victims of bullets, explosions and instant shots, pushes them and asks for their
 * damage; a separate component speeds up projectile bodies. Victims come from a body contact, an
 * area query, one ray or a fan of rays, and each path ends in AskAttack, which posts the request
 * on the attacking object itself. SetAttackResultReceiverObject names who hears of hits and misses
 * and also fires the instant shots, so the object must be placed and turned before it is sent.
 * Victims are watched during a strike loop, because one strike may destroy others.
 */
#include "game/components/fight/damagecomponents.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "common/log/log.h"
#include "common/platform/assert.h"
#include "common/platform/runtimeerror.h"
#include "coreinterface/coreinterface.h"
#include "game/components/fight/applyeffectcomponent.h"
#include "game/components/fight/damagerouter.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/components/physics/physicscontacthandler.h"
#include "game/entityfactory/entityfactory.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/requirecomponent.h"
#include "graphics/scenegraph/transform.h"
#include "physics/physicsqueries.h"
#include "physics/physicsworld.h"
#include "util/random/easyrandom.h"

namespace vantorq {

namespace {

// Box2D works in metres and the distances here are mostly pixels: multiply by this to get pixels,
// divide to get metres.
constexpr float kPpm = physics::kPixelsPerMetre;
// The roles instant shots strike; the player's robot (ACTOR) is never among them.
const physics::FixtureGroup kInstantHitRoles{FixtureID::WALL, FixtureID::NPC,
                                             FixtureID::DESTROYABLE_OBJECT};
// The draw layer handed to visuals: none of our own, the blueprint's decides.
constexpr auto kVisualLayer = static_cast<rendering::DrawLayer>(71);

glm::vec2 ToPixels(const b2Vec2& v) { return glm::vec2(v.x, v.y) * kPpm; }

// The point of the segment a-b nearest to p; a zero-length segment is its point.
glm::vec2 NearestOnSegment(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  const glm::vec2 ab = b - a;
  const float lengthSquared = ab.x * ab.x + ab.y * ab.y;
  // Written as a negation so that a NaN length also ends here instead of reaching the division.
  if (!(lengthSquared > 0.0f)) return a;
  // t is the share of the way from a to b. For a (0,0), b (10,0) and p (4,3) it is 40 / 100 = 0.4,
  // giving (4,0); for p (15,3) it would be 1.5 and is clamped to 1, giving b.
  const float t = std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / lengthSquared, 0.0f, 1.0f);
  return a + t * ab;
}

float Length(glm::vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// World vertices of a polygon fixture, pixels.
std::vector<glm::vec2> WorldVertices(const b2Fixture* fixture) {
  // The cast is unchecked: callers must have tested the fixture for e_polygon first, as AreaHit
  // does for both of its uses.
  const auto* polygon = static_cast<const b2PolygonShape*>(fixture->GetShape());
  const b2Body* body = fixture->GetBody();
  std::vector<glm::vec2> vertices;
  vertices.reserve(static_cast<std::size_t>(polygon->m_count));
  for (int32 i = 0; i < polygon->m_count; ++i) {
    vertices.push_back(ToPixels(body->GetWorldPoint(polygon->m_vertices[i])));
  }
  return vertices;
}

// The nearest point of the polygon's outline to p.
glm::vec2 NearestOnOutline(glm::vec2 p, const std::vector<glm::vec2>& vertices) {
  glm::vec2 best = vertices.front();
  float bestDistance = FLT_MAX;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    // The modulo joins the last vertex to the first, so the closing edge is tested too.
    const glm::vec2 q = NearestOnSegment(p, vertices[i], vertices[(i + 1) % vertices.size()]);
    const float distance = Length(q - p);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = q;
    }
  }
  return best;
}

// Whether p lies inside the convex, counter-clockwise polygon.
bool InsideConvex(glm::vec2 p, const std::vector<glm::vec2>& vertices) {
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const glm::vec2 a = vertices[i];
    const glm::vec2 b = vertices[(i + 1) % vertices.size()];
    // The cross product is negative when p lies to the right of the edge a-b. For the edge
    // (0,0)-(10,0), p (5,3) gives 30 and stays in, p (5,-1) gives -10 and is outside. A point on
    // the edge gives 0 and counts as inside.
    if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) < 0.0f) return false;
  }
  return true;
}

void WarnInvalidShape(const b2Fixture* fixture, bool withType) {
  if (withType) {
    VANTORQ_LOG_WARN("fixture has invalid shape (" << static_cast<int>(fixture->GetType())
                                                   << ") for aoe damage, skipping");
  } else {
    VANTORQ_LOG_WARN("fixture has invalid shape for aoe damage, skipping");
  }
}

// A radius below 0 is a fault of the data, reported as such; it then reaches
// nothing.
float CheckedRadius(float radius) {
  VANTORQ_ASSERT(radius >= 0.0f, "invalid aoe radius");
  // NaN fails the comparison and becomes 0 as well. For a bullet, 0 selects the direct hit in
  // Execute instead of an area.
  return radius >= 0.0f ? radius : 0.0f;
}

void PostScaleLength(CoreInterface* core, const std::string& type, const std::string& name,
                     glm::vec2 position, float angle, glm::vec2 scale, float length) {
  EntityCreationData data;
  data.core = core;
  data.type = type;
  data.drawLayer = kVisualLayer;
  data.position = position;
  data.angle = angle;
  data.scale = scale;
  data.name = name;
  GameObject* raw = nullptr;
  // A visual that can't be created costs only the picture. HitScanDamageComponent draws its lines
  // before it deals damage, so an exception let through here would cancel the shot.
  try {
    raw = core->GetEntityFactory().CreateAndAddGameObject(data);
  } catch (const RuntimeError& error) {
    VANTORQ_LOG_ERROR("unable to create visual '" << type << "': " << error.what());
    return;
  }
  if (raw == nullptr) return;
  ScaleObjectLength event;
  event.length = length;
  event.width = 10.0f;
  raw->PostEvent(event);
}

}  // namespace

// --- BaseDamageComponent --------------------------------------------------------

BaseDamageComponent::BaseDamageComponent(const ComponentCreationData& data)
    : GameComponent<BaseDamageComponent>(data) {
  RequireComponent<DamageRouterComponent>(
      gameObject, "vantorq::BaseDamageComponent::BaseDamageComponent", "DamageRouterComponent");
  minDamage = PropertyGet::as<float>(data, "minDamage");
  maxDamage = PropertyGet::as<float>(data, "maxDamage");
  knockBack = PropertyGet::as<float>(data, "knockBack");
  throwBack = PropertyGet::as<float>(data, "throwBack");
  attack.armorPenetration = PropertyGet::as<float>(data, "armorPenetration");
  attack.armorReduction = PropertyGet::as<float>(data, "armorReduction");
  attack.piercing = PropertyGet::as<float>(data, "piercing");
  attack.critChance = PropertyGet::as<float>(data, "critChance");
  attack.critDamageMultiplier = PropertyGet::as<float>(data, "critDamageMultiplier");
  attack.damageMultiplier = PropertyGet::as<float>(data, "damageMultiplier");
  // Connected in the base, so the derived damage components all react to the receiver event.
  connections.push_back(
      gameObject->GetEventQueue().Connect(this, &BaseDamageComponent::OnSetReceiver));
}

void BaseDamageComponent::OnSetReceiver(const SetAttackResultReceiverObject& event) {
  // A null object keeps the receiver there was, yet the shot still fires. The watch is set first
  // because the shot reports its hits to the receiver while it runs.
  if (event.object != nullptr) receiver.Watch(event.object);
  ExecuteInstantHit();
}

float BaseDamageComponent::DrawDamage() const {
  // Reversed bounds are a data fault: the range reports them, and its draw
  // still lies between them.
  return random::Range<float>(minDamage, maxDamage)(random::GetThreadEngine());
}

glm::vec2 BaseDamageComponent::WorldPosition() const {
  return gameObject->GetTransform()->GetWorldPosition();
}

float BaseDamageComponent::WorldAngle() const {
  return gameObject->GetTransform()->GetWorldAngle();
}

void BaseDamageComponent::WarnBothPushes() const {
  // This is only a warning: StrikeVictim still applies both pushes.
  if (knockBack != 0.0f && throwBack != 0.0f) {
    VANTORQ_LOG_WARN("using knockback and throwback, intended?");
  }
}

void BaseDamageComponent::StrikeVictim(GameObject* victim, const Strike& strike) {
  // The pushes go out before the attack, which may destroy the victim. Each is direction times
  // strength times weight: throwBack 200 at weight 0.5 along (1,0) kicks with (100,0). Strengths
  // of 0 or below send no event.
  if (throwBack > 0.0f) {
    ApplyPhysicsKickEvent kick;
    kick.kick = strike.dir * throwBack * strike.weight;
    kick.resetVelocity = strike.resetVelocity;
    victim->PostEvent(kick);
  }
  if (knockBack > 0.0f) {
    ApplyKnockbackEvent knock;
    knock.knockback = strike.dir * knockBack * strike.weight;
    victim->PostEvent(knock);
  }
  if (strike.tellReceiver) TellReceiver(victim);
  AskAttack(victim, strike.damage, strike.attackKind);
}

void BaseDamageComponent::TellReceiver(GameObject* victim) {
  if (!receiver) return;
  BulletDeltDamageTo delt;
  delt.target = victim;
  receiver->PostEvent(delt);
}

void BaseDamageComponent::AskAttack(GameObject* victim, float damage, std::int32_t attackKind) {
  AttackingGameObject attacking;
  attacking.target = victim;
  // Posted on the attacker before the request, so that its ApplyEffectComponent can put the damage
  // list's effects on the victim first.
  gameObject->PostEvent(attacking);
  RequestAttack(victim, damage, attackKind);
}

void BaseDamageComponent::RequestAttack(GameObject* victim, float damage, std::int32_t attackKind) {
  RequestAttackEvent request;
  request.target = victim;
  request.damage = damage;
  // The armour, piercing, crit and multiplier figures only travel along; the damage sent here is
  // not yet changed by them.
  request.attack = attack;
  request.attackKind = attackKind;
  gameObject->PostEvent(request);
}

// Strikes each object in reach and in sight once, with damage and push fading by distance, and
// returns whether anyone was struck. Reach and sight are judged on the one fixture the query
// recorded for the object, the distance on all polygon fixtures of its body.
bool BaseDamageComponent::AreaHit(const AreaSettings& settings) {
  const glm::vec2 c = settings.centre;
  const float r = settings.radius;
  // No reach, no hit: the falloff of a radius of 0 is 0 / 0.
  if (!(r > 0.0f) || !std::isfinite(c.x) || !std::isfinite(c.y)) return false;
  physics::PhysicsWorld& world = core->GetPhysicsWorld();
  physics::AABBQuery candidates(world, settings.group, physics::AABBQueryMode::OnePerGameObject);
  // The query box is the square around the circle, so its corners also yield objects out of reach:
  // with radius 100, one at (90,90) from the centre is about 127 away. The vertex and outline
  // tests below sort those out.
  candidates.Query(AABB{c - glm::vec2(r, r), c + glm::vec2(r, r)});
  physics::RaycastQuery sight(world, physics::fixturegroups::wall, physics::RaycastMode::FirstHit);
  auto clearPath = [&sight](glm::vec2 a, glm::vec2 b) {
    // Hits pile up in the query, so the last path's must go first. The cast runs both ways because
    // Box2D reports no hit for a polygon that contains the ray's start; the way back finds a wall
    // around the centre.
    sight.hits.clear();
    sight.Cast(a, b);
    sight.Cast(b, a);
    return sight.hits.empty();
  };

  // A victim's death may take other objects (and their bodies) with it at
  // once; watch every candidate so that a destroyed one is never touched.
  std::vector<SafeGameObjectPtr> watches;
  watches.reserve(candidates.results.size());
  for (const auto& record : candidates.results) watches.push_back(WatchObject(record.gameObject));

  bool struck = false;
  for (std::size_t i = 0; i < candidates.results.size(); ++i) {
    GameObject* victim = watches[i].Get();
    // The receiver of the reports is spared by its own blast. Without a receiver, Get() gives null
    // and this test skips nobody.
    if (victim == nullptr || victim == receiver.Get()) continue;
    const physics::AABBQueryResult& record = candidates.results[i];
    if (record.fixture->GetType() != b2Shape::e_polygon) {
      WarnInvalidShape(record.fixture, settings.typeInWarning);
      continue;
    }
    const b2Body* body = record.fixture->GetBody();
    const std::vector<glm::vec2> vertices = WorldVertices(record.fixture);
    bool visible = false;
    bool anyVertexInReach = false;
    for (const glm::vec2& vertex : vertices) {
      if (Length(vertex - c) > r) continue;
      anyVertexInReach = true;
      if (clearPath(c, vertex)) {
        visible = true;
        break;
      }
    }
    // A body larger than the area may have no vertex in it at all, though
    // the blast is on its side or inside it (a rocket on a boss's flank): then
    // the blast inside its outline, or the nearest outline point in reach and
    // in sight, counts. A body with a vertex in reach is judged by its
    // vertices alone, so one hidden behind a wall stays untouched.
    if (!anyVertexInReach) {
      const glm::vec2 nearest = NearestOnOutline(c, vertices);
      visible = InsideConvex(c, vertices) || (Length(nearest - c) <= r && clearPath(c, nearest));
    }

    float distance = FLT_MAX;  // metres
    for (const b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
      if (f->GetType() != b2Shape::e_polygon) {
        WarnInvalidShape(f, false);
        continue;
      }
      const std::vector<glm::vec2> outline = WorldVertices(f);
      // This measures to the outline, also when the centre lies inside the body. The recorded
      // fixture is a polygon of this same body, so at least one distance replaces FLT_MAX.
      distance = std::min(distance, Length(NearestOnOutline(c, outline) - c) / kPpm);
    }
    if (!visible) continue;

    // The first 20 pixels cost nothing, then the effect drops steeply. With r 100, a distance of
    // 20 gives 1, a distance of 70 gives ratio 0.5 and 1 / (20 * 0.125 + 1), about 0.29, and a
    // distance of 100 gives ratio 0.8 and about 0.09.
    const float d = std::max(0.0f, distance * kPpm - 20.0f);
    const float ratio = d / r;
    const float falloff = 1.0f / (20.0f * ratio * ratio * ratio + 1.0f);
    glm::vec2 push = ToPixels(body->GetWorldCenter()) - c;
    const float pushLength = Length(push);
    // A body centred on the blast is pushed straight up.
    push = pushLength > 0.0f ? push / pushLength : glm::vec2(0.0f, 1.0f);

    Strike strike;
    strike.dir = push;
    // Damage is drawn anew for each victim, then scaled by the same falloff as the pushes.
    strike.damage = DrawDamage() * falloff;
    strike.weight = falloff;
    strike.resetVelocity = settings.resetVelocity;
    strike.tellReceiver = settings.tellReceiver;
    strike.attackKind = settings.attackKind;
    StrikeVictim(victim, strike);
    struck = true;
  }
  return struck;
}

// --- BulletDamageComponent ------------------------------------------------------

BulletDamageComponent::BulletDamageComponent(const ComponentCreationData& data)
    : BaseDamageComponent(data),
      ClassIdOverwriteBase<BulletDamageComponent, BaseDamageComponent>(this) {
  constexpr const char* kName = "vantorq::BulletDamageComponent::BulletDamageComponent";
  body = RequireComponent<PhysicsBodyComponent>(gameObject, kName, "PhysicsBodyComponent");
  RequireComponent<PhysicsContactHandler>(gameObject, kName, "PhysicsContactHandler");
  RequireComponent<ApplyEffectComponent>(gameObject, kName, "ApplyEffectComponent");
  aoeRadius = CheckedRadius(PropertyGet::as<float>(data, "aoeRadius"));
  maxHits = PropertyGet::as<int>(data, "maxHits");
  disableBodyAfterHit = PropertyGet::as<bool>(data, "disableBodyAfterHit");
  hitFixtureGroup = PropertyGet::as<std::string>(data, "hitFixtureGroup");
  resetVelocity = PropertyGet::as<bool>(data, "resetVelocity");
  WarnBothPushes();
  connections.push_back(
      gameObject->GetEventQueue().Connect(this, &BulletDamageComponent::OnBeginContact));
}

void BulletDamageComponent::OnBeginContact(const BeginContactEvent& event) {
  Execute(event.otherObject.Get());
}

void BulletDamageComponent::Execute(GameObject* other) {
  // Counted on entry, so with maxHits 1 a second contact that still arrives returns at once.
  if (hitCount >= maxHits) return;
  ++hitCount;
  if (aoeRadius == 0.0f) {
    // A contact without an object uses up a hit but leaves `hit` false, so the bullet can still be
    // reported as missed.
    if (other != nullptr) {
      Strike strike;
      // The push follows the way the bullet points, not its velocity.
      const float angle = WorldAngle();
      strike.dir = {std::cos(angle), std::sin(angle)};
      strike.damage = DrawDamage();
      StrikeVictim(other, strike);
      hit = true;
    }
  } else {
    AreaSettings settings;
    settings.centre = WorldPosition();
    settings.radius = aoeRadius;
    settings.group = &physics::GetFixtureGroup(hitFixtureGroup);
    settings.resetVelocity = resetVelocity;
    if (AreaHit(settings)) hit = true;
  }
  // After the last hit the bullet stays until its shutdown is done, so it must stop taking part:
  // it is halted, its contacts are switched off and its fixtures are given a filter that matches
  // nothing.
  if (hitCount >= maxHits && disableBodyAfterHit) {
    b2Body* b = body->body;
    if (b->GetType() != b2_staticBody) b->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    body->userData.contactsDisabled = true;
    b2Filter none;
    none.categoryBits = 0;
    none.maskBits = 0;
    // In Box2D, two fixtures with the same negative group never collide; with any other group the
    // masks decide, and those are 0.
    none.groupIndex = -1;
    for (b2Fixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext()) f->SetFilterData(none);
    gameObject->PostEvent(StartGameObjectShutdown());
  }
}

void BulletDamageComponent::OnRelease() {
  // A miss is known only when the bullet goes, since a later contact could still hit. One hit is
  // enough to keep this silent.
  if (!hit && receiver) receiver->PostEvent(BulletMissed());
}

// --- ExplodeDamageComponent -----------------------------------------------------

ExplodeDamageComponent::ExplodeDamageComponent(const ComponentCreationData& data)
    : BaseDamageComponent(data),
      ClassIdOverwriteBase<ExplodeDamageComponent, BaseDamageComponent>(this) {
  aoeRadius = CheckedRadius(PropertyGet::as<float>(data, "aoeRadius"));
  delayedExecution = PropertyGet::as<bool>(data, "delayedExecution");
  hitFixtureGroup = PropertyGet::as<std::string>(data, "hitFixtureGroup");
  resetVelocity = PropertyGet::as<bool>(data, "resetVelocity");
  WarnBothPushes();
  connections.push_back(gameObject->GetEventQueue().Connect(this, &ExplodeDamageComponent::OnUse));
}

void ExplodeDamageComponent::OnActivate() {
  // With delayedExecution the blast waits for a UseObjectEvent. That event is connected in both
  // cases, so it can also set off a further blast after the first.
  if (!delayedExecution) Execute();
}

void ExplodeDamageComponent::OnUse(const UseObjectEvent&) { Execute(); }

bool ExplodeDamageComponent::Execute() {
  AreaSettings settings;
  settings.centre = WorldPosition();
  settings.radius = aoeRadius;
  settings.group = &physics::GetFixtureGroup(hitFixtureGroup);
  settings.resetVelocity = resetVelocity;
  // The receiver gets no report for each victim of an explosion, though AreaHit still spares it.
  settings.tellReceiver = false;
  settings.typeInWarning = true;
  settings.attackKind = AttackKind::Explosion;
  return AreaHit(settings);
}

// --- HitRayDamageComponent ------------------------------------------------------

HitRayDamageComponent::HitRayDamageComponent(const ComponentCreationData& data)
    : BaseDamageComponent(data),
      ClassIdOverwriteBase<HitRayDamageComponent, BaseDamageComponent>(this) {
  RequireComponent<ApplyEffectComponent>(
      gameObject, "vantorq::HitRayDamageComponent::HitRayDamageComponent", "ApplyEffectComponent");
  world = &core->GetPhysicsWorld();
  length = PropertyGet::as<float>(data, "length");
  maxHits = PropertyGet::as<int>(data, "maxHits");
  visualRayObject = PropertyGet::as<GameObjectName>(data, "visualRayObject").name;
  hitFixtureGroup = PropertyGet::as<std::string>(data, "hitFixtureGroup");
}

void HitRayDamageComponent::ExecuteInstantHit() {
  const glm::vec2 pos = WorldPosition();
  const float theta = WorldAngle();
  const glm::vec2 dir{std::cos(theta), std::sin(theta)};
  // The ray starts 100 pixels behind the muzzle, so that a victim overlapping the muzzle is met
  // from outside; Box2D would not report a polygon the ray starts in.
  const glm::vec2 start = pos - 100.0f * dir;
  const float fullLength = length + 100.0f;
  physics::RaycastQuery ray(*world, kInstantHitRoles,
                            physics::RaycastMode::NearestPerGameObjectKeepUnowned);
  ray.Cast(start, pos + length * dir);
  std::vector<SafeGameObjectPtr> watches;
  watches.reserve(ray.hits.size());
  for (const auto& hit : ray.hits) watches.push_back(WatchObject(hit.gameObject));

  float vis = 0.0f;
  int count = 0;
  bool struck = false;
  for (std::size_t i = 0; i < ray.hits.size(); ++i) {
    const physics::RaycastHit& hit = ray.hits[i];
    // Measured from the shifted start. With length 900 the full length is 1000, so a fraction of
    // 0.4 is 400 along the ray and 300 from the muzzle.
    const float along = fullLength * hit.fraction;
    if (hit.gameObject != nullptr) {
      // Destroyed by an earlier victim's death within this shot.
      GameObject* victim = watches[i].Get();
      // A victim already gone does not count towards maxHits.
      if (victim == nullptr) continue;
      Strike strike;
      strike.dir = dir;
      strike.damage = DrawDamage();
      StrikeVictim(victim, strike);
      struck = true;
      RayContact contact;
      contact.object = victim;
      contact.point = start + along * dir;
      contact.role = hit.role;
      gameObject->PostEvent(contact);
      // The count is compared after it rises to at least 1, so a maxHits of 0 or below never
      // matches and only a wall ends the shot.
      if (++count == maxHits) {
        vis = std::max(0.0f, along - 100.0f);
        break;
      }
    }
    // A wall ends the shot whether or not it has a game object; one that has is struck above
    // first. Stopping here relies on the hits running from near to far.
    if (hit.role == FixtureID::WALL) {
      vis = std::max(0.0f, along - 100.0f);
      RayContact contact;
      contact.point = start + along * dir;
      contact.role = FixtureID::WALL;
      gameObject->PostEvent(contact);
      break;
    }
  }
  // vis is still 0 when neither a wall nor the hit limit stopped the ray, which is then drawn at
  // full length.
  if (vis == 0.0f) vis = length;
  if (!visualRayObject.empty()) {
    PostScaleLength(core, visualRayObject, visualRayObject, pos, theta,
                    gameObject->GetTransform()->GetWorldScale(), vis);
  }
  // A shot that met nothing but a wall counts as missed.
  if (!struck && receiver) receiver->PostEvent(BulletMissed());
}

// --- HitScanDamageComponent -----------------------------------------------------

HitScanDamageComponent::HitScanDamageComponent(const ComponentCreationData& data)
    : BaseDamageComponent(data),
      ClassIdOverwriteBase<HitScanDamageComponent, BaseDamageComponent>(this) {
  RequireComponent<ApplyEffectComponent>(gameObject,
                                         "vantorq::HitScanDamageComponent::HitScanDamageComponent",
                                         "ApplyEffectComponent");
  world = &core->GetPhysicsWorld();
  length = PropertyGet::as<float>(data, "length");
  rayCount = PropertyGet::as<int>(data, "rayCount");
  spread = PropertyGet::as<float>(data, "spread");
  penetration = PropertyGet::as<float>(data, "penetration");
}

// Casts the whole fan first and adds up damage and pushes per object, then strikes each object
// once. Striking ray by ray would let an early death change what later rays meet. All rays share
// one damage draw.
void HitScanDamageComponent::ExecuteInstantHit() {
  const float d = DrawDamage();
  const glm::vec2 pos = WorldPosition();
  const float theta = WorldAngle();
  struct Record {
    SafeGameObjectPtr object;
    // Only compared, to find the record of an object hit by several rays; whether the object still
    // lives is asked of the watch beside it.
    GameObject* key = nullptr;
    float damage = 0.0f;
    float throwBack = 0.0f;
    float knockBack = 0.0f;
  };
  std::vector<Record> records;
  std::vector<glm::vec2> impacts;
  const float fullLength = length + 32.0f;
  physics::RaycastQuery ray(*world, kInstantHitRoles,
                            physics::RaycastMode::NearestPerGameObjectKeepUnowned);
  for (int i = 0; i < rayCount; ++i) {
    // The fan starts at half the spread on one side and steps by spread / rayCount. With spread
    // 0.4 and 4 rays, the offsets from theta are 0.2, 0.1, 0 and -0.1.
    const float alpha = theta + spread * 0.5f - spread / static_cast<float>(rayCount) * i;
    const glm::vec2 dir{std::cos(alpha), std::sin(alpha)};
    const glm::vec2 start = pos - 32.0f * dir;
    ray.hits.clear();
    ray.Cast(start, pos + length * dir);
    bool first = true;
    float firstH = 0.0f;
    float shown = FLT_MAX;
    for (const physics::RaycastHit& hit : ray.hits) {
      // Distance from the muzzle; it is negative for a hit within the 32 pixels behind it.
      const float h = fullLength * hit.fraction - 32.0f;
      if (first) {
        first = false;
        firstH = h;
        shown = h;
        impacts.push_back(start + fullLength * hit.fraction * dir);
      }
      // Penetration is measured from the ray's first hit. With the first at 100 and penetration
      // 50, a hit at 140 still counts and one at 160 ends the ray. It must be above 0 for the
      // first hit itself to count, as that one's difference is 0.
      if (hit.role == FixtureID::WALL || std::fabs(firstH - h) >= penetration) break;
      shown = h;
      if (hit.gameObject == nullptr) continue;
      // Each ray carries an equal share, reduced by distance. With 4 rays, length 268 (full length
      // 300) and h 150, the weight is 0.25 / 1.5, about 0.167, so a draw of 60 adds 10. At h 0 the
      // share is the full 0.25.
      const float w = (1.0f / static_cast<float>(rayCount)) / (h / fullLength + 1.0f);
      auto it = std::find_if(records.begin(), records.end(),
                             [&hit](const Record& r) { return r.key == hit.gameObject; });
      if (it == records.end()) {
        records.push_back(Record{WatchObject(hit.gameObject), hit.gameObject});
        it = records.end() - 1;
      }
      it->damage += w * d;
      it->knockBack += w * knockBack;
      it->throwBack += w * throwBack;
    }
    // A ray without hits leaves `shown` at FLT_MAX, which the minimum turns into the full length;
    // a hit behind the muzzle gives a line of length 0.
    const float lineLength = std::min(shown > 0.0f ? shown : 0.0f, fullLength);
    PostScaleLength(core, "SHOTGUN_LINE", "", pos, alpha, {1.0f, 1.0f}, lineLength);
  }
  // Rays that land close together share one contact event at their mean point instead of sending
  // one each.
  for (const glm::vec2& centre : ClusterImpacts(impacts)) {
    PolygonContact contact;
    contact.point = centre;
    gameObject->PostEvent(contact);
  }
  const glm::vec2 dir{std::cos(theta), std::sin(theta)};
  for (Record& record : records) {
    GameObject* victim = record.object.Get();
    if (victim == nullptr) continue;  // destroyed by an earlier victim's death
    // StrikeVictim is not used here because the pushes are already weighted sums. The attack still
    // comes last, and both push events are sent even when their strength is 0.
    TellReceiver(victim);
    ApplyKnockbackEvent knock;
    knock.knockback = dir * record.knockBack;
    victim->PostEvent(knock);
    ApplyPhysicsKickEvent kick;
    kick.kick = dir * record.throwBack;
    victim->PostEvent(kick);
    AskAttack(victim, record.damage, AttackKind::Bullet);
  }
  if (records.empty() && receiver) receiver->PostEvent(BulletMissed());
}

std::vector<glm::vec2> ClusterImpacts(const std::vector<glm::vec2>& points) {
  std::vector<std::vector<glm::vec2>> clusters;
  for (const glm::vec2& point : points) {
    bool joined = false;
    for (auto& cluster : clusters) {
      const bool near = std::any_of(cluster.begin(), cluster.end(), [&point](const glm::vec2& q) {
        const glm::vec2 v = q - point;
        // 1024 is 32 squared: a point within 32 pixels of any member joins the cluster. There is
        // no stop at the first match, so points at x 0, 50 and 25 make two clusters that both take
        // the 25, with centres 12.5 and 37.5.
        return v.x * v.x + v.y * v.y <= 1024.0f;
      });
      if (near) {
        cluster.push_back(point);
        joined = true;
      }
    }
    if (!joined) clusters.push_back({point});
  }
  std::vector<glm::vec2> centres;
  centres.reserve(clusters.size());
  for (const auto& cluster : clusters) {
    glm::vec2 sum{0.0f, 0.0f};
    for (const glm::vec2& q : cluster) sum += q;
    // A cluster is created with its first point in it, so the size is never 0.
    centres.push_back(sum / static_cast<float>(cluster.size()));
  }
  return centres;
}

// --- AccelerateBodyComponent ----------------------------------------------------

AccelerateBodyComponent::AccelerateBodyComponent(const ComponentCreationData& data)
    : GameComponent<AccelerateBodyComponent>(data) {
  // The Box2D body is taken once, here, so the body component must already be built with its body.
  body = RequireComponent<PhysicsBodyComponent>(
             gameObject, "vantorq::AccelerateBodyComponent::AccelerateBodyComponent",
             "PhysicsBodyComponent")
             ->body;
  acceleration = PropertyGet::as<float>(data, "acceleration");
  initialSpeed = PropertyGet::as<float>(data, "initialSpeed");
  maxSpeed = PropertyGet::as<float>(data, "maxSpeed");
  const float angle = body->GetAngle();
  body->SetLinearVelocity(initialSpeed * b2Vec2(std::cos(angle), std::sin(angle)));
}

void AccelerateBodyComponent::Update(float) {
  const float angle = body->GetAngle();
  const b2Vec2 along(std::cos(angle), std::sin(angle));
  if (body->GetType() == b2_dynamicBody) {
    // Multiplying by the mass makes the gain in speed the same for light and heavy bodies. The
    // force follows the current angle, so a body that turns is driven in its new direction.
    body->ApplyForceToCenter(body->GetMass() * acceleration * along, true);
  }
  // Box2D gives static bodies no velocity. A kinematic body gets this far: it is not accelerated
  // above, but its speed is still limited.
  if (body->GetType() == b2_staticBody) return;
  const b2Vec2 velocity = body->GetLinearVelocity();
  const float speed = velocity.Length();
  // Scaling keeps the direction: (30,40) has speed 50, so a limit of 25 gives (15,20). The force
  // added above acts only in the next physics step, so the limit sees the speed from before it.
  if (speed > maxSpeed) body->SetLinearVelocity((maxSpeed / speed) * velocity);
}

}  // namespace vantorq
