/*
 * Turns a hard landing of the owner into a shock wave that kicks nearby enemies away. Contact
 * events from the owner's queue supply the impact velocity, from which OnHitFloor works out the
 * height of the fall. If that reaches releaseHeight, enemies are gathered with a circle query,
 * then tested corner by corner for distance and for walls in between. Box2D works in metres while
 * the effect data is in pixels, so positions and heights are scaled by kPpm on the way.
 */
#include "game/effects/hydraulicpipe.h"

#include <box2d/box2d.h>

#include <cmath>
#include <unordered_set>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "coreinterface/coreinterface.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/effects/effectobjects.h"
#include "game/events/feedbackevents.h"
#include "game/gameobject/gameobject.h"
#include "game/mechanics/fightsystem/effectsystem/effectcreationdataconverter.h"
#include "physics/physicsqueries.h"
#include "physics/physicsworld.h"

namespace vantorq::effectsystem {

namespace {
constexpr float kPpm = physics::kPixelsPerMetre;
// Enemies are looked for this far (pixels) whatever the reach.
constexpr float kSearchRadius = 400.0f;
// The queries are handed these sets, the enemy one by address, so they live at namespace scope and
// outlast every query.
const std::unordered_set<FixtureID> kEnemies{FixtureID::NPC};
const std::unordered_set<FixtureID> kWalls{FixtureID::WALL};

HydraulicPipeData ReadPipe(const EffectCreationData& data) {
  HydraulicPipeData read;
  EffectCreationDataConverter::Get(data, "releaseHeight", read.releaseHeight);
  EffectCreationDataConverter::Get(data, "aoeSize", read.aoeSize);
  EffectCreationDataConverter::Get(data, "throwBack", read.throwBack);
  EffectCreationDataConverter::Get(data, "visualEffect", read.visualEffect);
  return read;
}

// Whether a wall lies between the two points, looked for both ways.
bool WallBetween(physics::RaycastQuery& sight, glm::vec2 a, glm::vec2 b) {
  // One query object serves many corners, so hits left from the previous pair would count as a
  // wall here.
  sight.hits.clear();
  sight.Cast(a, b);
  // A Box2D ray does not hit a polygon it starts inside, so a wall that covers one end is found
  // only by the cast from the other.
  sight.Cast(b, a);
  return !sight.hits.empty();
}
}  // namespace

HydraulicPipe::HydraulicPipe(EffectList& list, EffectContext& context,
                             const EffectCreationData& data)
    : EffectBase(list, context, data),
      EffectData<HydraulicPipeData>(ReadPipe(data)),
      ScopedEventHandler(&context.GetGameObject()->GetEventQueue()),
      body(context.GetGameObject()->GetComponent<PhysicsBodyComponent>()) {
  // The owner must already have its physics body when the effect is made. Otherwise construction
  // fails before the contact handler is connected.
  if (body == nullptr) {
    VANTORQ_THROW("HydraulicPipe needs physics body component at object '"
                  << context.GetGameObject()->GetName() << "'");
  }
  Connect(this, &HydraulicPipe::OnBeginContact);
}

void HydraulicPipe::SetStacks(std::int32_t count) {
  // The first stack gives the plain base reach and each further one adds 100 pixels: a base of 150
  // with 3 stacks gives 350.
  current.aoeSize = base.aoeSize + static_cast<float>(count * 100 - 100);
}

void HydraulicPipe::BuildParams(EffectQuery::Info& info) const {
  info.params["aoeSize"] = current.aoeSize;
  info.params["releaseHeight"] = current.releaseHeight;
  info.params["throwBack"] = current.throwBack;
}

void HydraulicPipe::OnBeginContact(const BeginContactDetailEvent& event) {
  if (event.other.fixtureId != FixtureID::WALL) return;
  if (event.own.fixtureId == FixtureID::ACTOR) {
    // Remembered for the bottom sensor, whose own contact may report a body that has already been
    // stopped vertically.
    lastWallContactVelocity = event.own.linearVelocity;
  } else if (event.own.fixtureId == FixtureID::SENSOR_BOTTOM) {
    const glm::vec2 v = event.own.linearVelocity;
    // A vertical speed of exactly zero says nothing about the fall, so the velocity of the last
    // wall contact stands in for it.
    OnHitFloor(v.y != 0.0f ? v : lastWallContactVelocity);
  }
}

void HydraulicPipe::OnHitFloor(glm::vec2 velocity) {
  physics::PhysicsWorld& world = context.GetCore()->GetPhysicsWorld();
  const float g = std::fabs(world.GetWorld().GetGravity().y);
  const float t = std::fabs(velocity.y) / g;
  // This is the drop from rest that ends at this speed, v squared over 2g. At 10 m/s under a
  // gravity of 10, t is 1 s and the height is 5 m, then scaled to pixels.
  const float height = 0.5f * g * t * t * kPpm;
  // Without gravity no fall height can be told (0 x infinity): no shock wave,
  // rather than one at every touch of the ground.
  if (!(height >= current.releaseHeight)) return;

  const glm::vec2 p = OwnerPosition(context);
  physics::AABBQuery candidates(world, &kEnemies, physics::AABBQueryMode::OnePerGameObject);
  candidates.QueryCircle({p.x, p.y, kSearchRadius});
  physics::RaycastQuery sight(world, kWalls, physics::RaycastMode::FirstHit);
  for (const physics::AABBQueryResult& candidate : candidates.results) {
    // The cast to b2PolygonShape below is valid only for polygon fixtures, so circles, edges and
    // chains are passed over with a warning.
    if (candidate.fixture->GetType() != b2Shape::e_polygon) {
      VANTORQ_LOG_WARN("fixture has invalid shape for aoe damage, skipping");
      continue;
    }
    const auto* polygon = static_cast<const b2PolygonShape*>(candidate.fixture->GetShape());
    const b2Body* victimBody = candidate.fixture->GetBody();
    bool hit = false;
    float dx = 0.0f;
    for (int32 i = 0; i < polygon->m_count; ++i) {
      const b2Vec2 w = victimBody->GetWorldPoint(polygon->m_vertices[i]);
      const glm::vec2 vertex{w.x * kPpm, w.y * kPpm};
      const glm::vec2 d = vertex - p;
      // Reach is measured to the corners, not to the body's centre or the nearest edge. One corner
      // that is both in range and in sight is enough.
      if (std::sqrt(d.x * d.x + d.y * d.y) > current.aoeSize) continue;
      if (!WallBetween(sight, p, vertex)) {
        hit = true;
        dx = victimBody->GetWorldCenter().x * kPpm - p.x;
      }
    }
    if (!hit || candidate.gameObject == nullptr) continue;
    // The enemy is pushed to the side of the owner its centre of mass is on. One exactly above or
    // below goes towards negative x.
    const float s = dx > 0.0f ? 1.0f : -1.0f;
    // Dividing by the square root of two keeps the whole kick as long as throwBack: 100 gives
    // about 70.7 on each axis.
    const float diagonal = current.throwBack / std::sqrt(2.0f);
    ApplyPhysicsKickEvent kick;
    kick.kick = {s * diagonal, diagonal};
    kick.resetVelocity = true;
    candidate.gameObject->PostEvent(kick);
  }
  // The effect is shown for every landing that is high enough, even when no enemy was hit.
  context.GetGameObject()->PostEvent(
      VisualFeedbackEvent(current.visualEffect, {0.0f, 0.0f}, 0.0f, "", false, true, nullptr));
}

}  // namespace vantorq::effectsystem
