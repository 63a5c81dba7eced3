/*
 * Shared steps for item effects, built on the EffectContext that leads to the owning game object,
 * its attack stats and the core. An effect that throws something typically picks a place with
 * MiddleOf or OwnerPosition, spawns there, checks the result for null and then calls HandToOwner,
 * which posts to the new object without a null check. The remaining helpers turn numbers into
 * override text, stack counts into chances, and boxes into lists of objects. No state is kept here
 * between calls.
 */
#include "game/effects/effectobjects.h"

#include <cmath>
#include <cstdio>

#include "coreinterface/coreinterface.h"
#include "game/events/feedbackevents.h"
#include "game/events/fightevents.h"
#include "game/gameobject/gameobject.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/transform.h"
#include "physics/fixturegroups.h"
#include "physics/physicsqueries.h"
#include "util/random/easyrandom.h"

namespace vantorq::effectsystem {

std::string OverrideText(float value) {
  // The first snprintf writes nothing and only measures, so large values are not cut off: 1.5
  // becomes "1.500000", 8 characters. A negative error result gives an empty text.
  const int length = std::snprintf(nullptr, 0, "%f", static_cast<double>(value));
  std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  // The extra byte is for the terminator, which lands on the one std::string already keeps after
  // its last character.
  std::snprintf(text.data(), text.size() + 1, "%f", static_cast<double>(value));
  return text;
}

GameObject* SpawnEffectObject(EffectContext& context, const std::string& type, glm::vec2 position,
                              rendering::Transform* parent, const PropertyOverwrites& overrides) {
  CoreInterface* core = context.GetCore();
  EntityCreationData data(core, type, rendering::DrawLayer::Effects, 0, position, 0.0f,
                          {1.0f, 1.0f}, type, parent, overrides, ObjectShape{});
  return core->GetEntityFactory().CreateAndAddGameObject(data);
}

void HandToOwner(EffectContext& context, GameObject* spawned, bool withStats) {
  GameObject* owner = context.GetGameObject();
  if (withStats) {
    // An owner without attack stats still gets default-constructed ones posted, so the spawned
    // object does not keep its own.
    statsystem::AttackStats stats;
    if (auto* host = context.GetAttackStats()) stats = host->Get();
    spawned->PostEvent(SetBaseStatsEvent::Make(statsystem::StatsKind::Attack, stats, false));
  }
  SetAttackResultReceiverObject receiver;
  receiver.object = owner;
  spawned->PostEvent(receiver);
}

glm::vec2 OwnerPosition(EffectContext& context) {
  return context.GetGameObject()->GetTransform()->GetWorldPosition();
}

glm::vec2 MiddleOf(GameObject& object) {
  const AABB box = object.GetAABB();
  // An empty box has no usable corners, so halving between them would not give a place near the
  // object.
  if (box.IsEmpty()) return object.GetTransform()->GetWorldPosition();
  return box.min + (box.max - box.min) * 0.5f;
}

float ScaledChance(std::int32_t count, float base) {
  const float chance = static_cast<float>(count) * base;
  // Both tests are negated so that NaN fails the first one and gives 0. Three copies at 0.4 make
  // 1.2, which is held at 1.
  if (!(chance > 0.0f)) return 0.0f;
  if (!(chance < 1.0f)) return 1.0f;
  return chance;
}

bool Roll(float chance) { return random::Chance(chance, random::GetThreadEngine()); }

void ShowOnOwner(EffectContext& context, const std::string& effect, const std::string& bone,
                 bool followBone, bool noRotation) {
  context.GetGameObject()->PostEvent(
      VisualFeedbackEvent(effect, {0.0f, 0.0f}, 0.0f, bone, followBone, noRotation, nullptr));
}

AABB CameraRect(EffectContext& context) {
  // The view rectangle is a corner plus a size, while AABB wants two corners: (100, 50, 800, 600)
  // becomes min (100, 50) and max (900, 650).
  const glm::vec4 view = context.GetCore()->GetCamera().GetViewRect();
  AABB box;
  box.min = {view.x, view.y};
  box.max = {view.x + view.z, view.y + view.w};
  return box;
}

std::vector<GameObject*> ObjectsInBox(EffectContext& context, const AABB& box,
                                      const std::string& group) {
  physics::AABBQuery query(context.GetCore()->GetPhysicsWorld(), &physics::GetFixtureGroup(group),
                           physics::AABBQueryMode::OnePerGameObject);
  query.Query(box);
  std::vector<GameObject*> found;
  for (const physics::AABBQueryResult& hit : query.results) {
    // Results without a game object are dropped, so callers can use each pointer unchecked.
    if (hit.gameObject != nullptr) found.push_back(hit.gameObject);
  }
  return found;
}

float OwnerDamageMultiplier(EffectContext& context) {
  auto* host = context.GetAttackStats();
  return host != nullptr ? host->Get().damageMultiplier : 1.0f;
}

float DamageMultiplierOf(const StatsChangedEvent& event, float current) {
  // The kind is checked before As, because the event can carry another stats type that has no
  // damage multiplier.
  if (event.statsKind != statsystem::StatsKind::Attack) return current;
  return event.As<statsystem::AttackStats>().damageMultiplier;
}

}  // namespace vantorq::effectsystem
