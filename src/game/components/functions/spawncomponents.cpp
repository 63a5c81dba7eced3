/*
 * Entities are created here through the core's entity factory, in response to contacts, to death
 * or release, or directly in a constructor. The contact and death spawners keep a SpawnInheritance
 * whose handlers remember the newest attack stats and result receiver, and PassOn posts these to
 * the entities made from their entity ids. Read must run before Connect, since the flags decide
 * which events are heard. Creation can yield null, so results are checked before events are posted
 * to them.
 */
#include "game/components/functions/spawncomponents.h"

#include <algorithm>
#include <exception>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "common/log/log.h"
#include "coreinterface/coreinterface.h"
#include "exception/crashreporter.h"
#include "game/entityfactory/entityfactory.h"
#include "game/entityfactory/propertyget.h"
#include "game/events/targetevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "graphics/scenegraph/transform.h"

namespace vantorq {

// --- SpawnInheritance -----------------------------------------------------------------

void SpawnInheritance::Read(const ComponentCreationData& data) {
  propagateStats = PropertyGet::as<bool>(data, "propagateStats");
  propagateAttackHandler = PropertyGet::as<bool>(data, "propagateAttackHandler");
}

void SpawnInheritance::Connect(eventsystem::EventQueue& queue,
                               std::vector<eventsystem::ScopedConnection>& connections) {
  // The queue is given the address of this struct, so it must stay where it is for as long as the
  // connections live.
  if (propagateStats) connections.push_back(queue.Connect(this, &SpawnInheritance::OnSetBaseStats));
  if (propagateAttackHandler) {
    connections.push_back(queue.Connect(this, &SpawnInheritance::OnSetAttackResultReceiver));
  }
}

void SpawnInheritance::OnSetBaseStats(const SetBaseStatsEvent& event) {
  // Other kinds of stats are ignored because only the attack record is passed on; a later attack
  // event replaces the copy kept from an earlier one.
  if (event.kind != statsystem::StatsKind::Attack) return;
  baseStats = event.As<statsystem::AttackStats>();
}

// A null receiver is reported by the reference and changes nothing: the
// receiver before it stays.
void SpawnInheritance::OnSetAttackResultReceiver(const SetAttackResultReceiverObject& event) {
  receiver.Watch(event.object);
}

void SpawnInheritance::PassOn(GameObject* object) const {
  if (propagateStats) {
    // Sent even when no stats event has arrived, in which case the default-constructed record goes
    // out.
    object->PostEvent(SetBaseStatsEvent::Make(statsystem::StatsKind::Attack, baseStats, false));
  }
  // A receiver that has gone since it was set leaves the reference empty, and then no event is
  // sent.
  if (propagateAttackHandler && receiver) {
    SetAttackResultReceiverObject event;
    event.object = receiver.Get();
    object->PostEvent(event);
  }
}

GameObject* CreateEntity(CoreInterface* core, const std::string& type, rendering::DrawLayer layer,
                         glm::vec2 position, float angle) {
  // The scale is fixed at one, so an entity made this way does not take over the size of its
  // spawner.
  const EntityCreationData creation(core, type, layer, 1, position, angle, {1.0f, 1.0f}, "",
                                    nullptr, {}, {});
  return core->GetEntityFactory().CreateAndAddGameObject(creation);
}

// --- SpawnOnContactComponent ------------------------------------------------------------

SpawnOnContactComponent::SpawnOnContactComponent(const ComponentCreationData& data)
    : GameComponent<SpawnOnContactComponent>(data) {
  entityId = PropertyGet::as<GameObjectName>(data, "entityId").name;
  allowedFixtures = PropertyGet::as<std::vector<FixtureID>>(data, "allowedFixtures");
  inheritance.Read(data);
  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  inheritance.Connect(queue, connections);
  connections.push_back(queue.Connect(this, &SpawnOnContactComponent::OnBeginContact));
  connections.push_back(queue.Connect(this, &SpawnOnContactComponent::OnPolygonContact));
  connections.push_back(queue.Connect(this, &SpawnOnContactComponent::OnRayContact));
}

bool SpawnOnContactComponent::Counts_(FixtureID fixture) const {
  return allowedFixtures.empty() || std::find(allowedFixtures.begin(), allowedFixtures.end(),
                                              fixture) != allowedFixtures.end();
}

void SpawnOnContactComponent::OnBeginContact(const BeginContactEvent& event) {
  // A spawn that fails with an exception costs this contact only: it is
  // reported and the game goes on. Hardware faults are the crash reporter's.
  try {
    HandleBeginContact_(event);
  } catch (const std::exception& error) {
    ReportCrash_(error.what());
  } catch (...) {
    ReportCrash_("unknown exception");
  }
}

void SpawnOnContactComponent::ReportCrash_(const std::string& what) const {
  const std::string text =
      fmt::format("Crash in SpawnOnContactComponent object: [id:'{}', type:'{}']. Exception: {}",
                  gameObject->GetName(), gameObject->GetType(), what);
  VANTORQ_LOG_FATAL(text);
  crashreport::PushCrashTelemetryRecord(text);
}

void SpawnOnContactComponent::HandleBeginContact_(const BeginContactEvent& event) {
  if (!Counts_(event.otherFixture)) return;
  // Box2D gives a sensor's contacts no points: the manifold was computed for
  // this contact alone.
  if (event.manifoldEvaluated) {
    VANTORQ_LOG_WARN("contact with no points (sensor only) for '"
                     << gameObject->GetName() << "'. forcing manifold evaluation");
  }
  // Fixtures that do not overlap by then leave no point to spawn at.
  if (event.hasPoint) SpawnAt(event.point);
}

void SpawnOnContactComponent::OnPolygonContact(const PolygonContact& event) {
  if (Counts_(event.role)) SpawnAt(event.point);
}

void SpawnOnContactComponent::OnRayContact(const RayContact& event) {
  if (Counts_(event.role)) SpawnAt(event.point);
}

void SpawnOnContactComponent::SpawnAt(glm::vec2 point) {
  // The limit itself passes: after a spawn at (0, 0), a contact at (3, 3) lies about 4.24 away and
  // is dropped, while (3, 4) lies exactly 5 away and spawns.
  for (const glm::vec2& earlier : spawnedAt) {
    if (glm::distance(earlier, point) < kMinSpawnDistance) return;
  }
  if (entityId.empty()) return;
  GameObject* object = CreateEntity(core, entityId, gameObject->GetDrawLayer(), point, 0.0f);
  if (object == nullptr) return;
  // Only a successful spawn claims its surroundings; after a failed one, a later contact at the
  // same place may try again.
  spawnedAt.push_back(point);
  inheritance.PassOn(object);
}

// --- SpawnOnDeathComponent -----------------------------------------------------------------

SpawnOnDeathComponent::SpawnOnDeathComponent(const ComponentCreationData& data)
    : GameComponent<SpawnOnDeathComponent>(data) {
  for (GameObjectName& name : PropertyGet::as<std::vector<GameObjectName>>(data, "entityIds")) {
    entityIds.push_back(std::move(name.name));
  }
  spawnOnRemove = PropertyGet::as<bool>(data, "spawnOnRemove");
  inheritance.Read(data);
  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  inheritance.Connect(queue, connections);
  connections.push_back(queue.Connect(this, &SpawnOnDeathComponent::OnEntityDied));
  connections.push_back(queue.Connect(this, &SpawnOnDeathComponent::OnAddDeathEffect));
}

void SpawnOnDeathComponent::OnEntityDied(const EntityDiedEvent&) {
  // The flag selects a single trigger: the death event when it is unset, OnRelease when it is set.
  // An object released without a death event therefore spawns only in the second case.
  if (!spawnOnRemove) SpawnEntities();
}

void SpawnOnDeathComponent::OnRelease() {
  if (spawnOnRemove) SpawnEntities();
}

void SpawnOnDeathComponent::OnAddDeathEffect(const AddDeathEffect& event) {
  // Effects must arrive before the spawn runs; one added later stays in the list unused.
  deathEffects.push_back(event.entityType);
}

void SpawnOnDeathComponent::SpawnEntities() {
  if (spawned) return;
  rendering::Transform* transform = gameObject->GetTransform();
  // Place, angle and layer are read once, so all entities of this spawn start from identical
  // values.
  const glm::vec2 position = transform->GetWorldPosition();
  const float angle = transform->GetWorldAngle();
  const rendering::DrawLayer layer = gameObject->GetDrawLayer();
  for (const std::string& type : entityIds) {
    if (GameObject* object = CreateEntity(core, type, layer, position, angle)) {
      inheritance.PassOn(object);
    }
  }
  // Death effects receive neither stats nor a receiver, unlike the listed entities above.
  for (const std::string& type : deathEffects) CreateEntity(core, type, layer, position, angle);
  spawned = true;
}

// --- EntityCreatorComponent -----------------------------------------------------------------

EntityCreatorComponent::EntityCreatorComponent(const ComponentCreationData& data)
    : GameComponent<EntityCreatorComponent>(data) {
  entityId = PropertyGet::as<GameObjectName>(data, "entityId").name;
  rendering::DrawLayer layer = PropertyGet::as<rendering::DrawLayer>(data, "layer");
  // An invalid layer counts as no choice, and the creator's own layer is used.
  if (layer == rendering::DrawLayer::INVALID) layer = gameObject->GetDrawLayer();
  asChild = PropertyGet::as<bool>(data, "asChild");
  // The new object's update group is the one its own definition names; the
  // property is read so that a bad value is still reported.
  PropertyGet::as<std::string>(data, "updateGroup");
  orphan = PropertyGet::as<bool>(data, "orphan");
  callShutdown = PropertyGet::as<bool>(data, "callShutdown");
  autoSetTarget = PropertyGet::as<bool>(data, "autoSetTarget");

  EntityCreationData creation(core, entityId, layer, 1, {0.0f, 0.0f}, 0.0f, {1.0f, 1.0f}, entityId,
                              nullptr, {}, {});
  rendering::Transform* transform = gameObject->GetTransform();
  // A child keeps the zero position, zero angle and unit scale set above, which are relative to
  // its parent. A free entity has no parent and needs the creator's world values copied, scale
  // included.
  if (asChild) {
    creation.parent = transform;
  } else {
    creation.position = transform->GetWorldPosition();
    creation.angle = transform->GetWorldAngle();
    creation.scale = transform->GetWorldScale();
  }
  GameObject* created = core->GetEntityFactory().CreateAndAddGameObject(creation);
  // Holding the child lets the destructor deal with it later; a free entity is not touched there.
  if (asChild) attached.Watch(created);
  if (created != nullptr && autoSetTarget) {
    // The player is looked up once, at construction; if there is none at that moment, no target
    // event is posted.
    if (GameObject* player = GlobalObjectRegistry::Get().player.Get()) {
      created->PostEvent(SetTargetEvent(player));
    }
  }
}

EntityCreatorComponent::~EntityCreatorComponent() {
  // The reference is empty when the child has already gone, and nothing is done then.
  if (GameObject* child = attached.Get()) {
    // The child's transform belongs to this object's transform tree, which
    // goes with this object: a child removed only at the next frame must own
    // its transform until then.
    child->DetachFromParent();
    // Without orphan the child is removed along with its creator. With it, callShutdown decides
    // between starting the child's shutdown and letting it live on, merely detached.
    if (!orphan) {
      child->Remove();
    } else if (callShutdown) {
      child->StartShutdown();
    }
  }
  attached.Reset();
}

}  // namespace vantorq
