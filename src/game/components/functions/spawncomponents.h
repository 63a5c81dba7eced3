#pragma once
// Objects that create further entities: where their object hits something
// (SpawnOnContactComponent), where it dies or is removed
// (SpawnOnDeathComponent), and once when it is built, as an attached part or
// a free entity (EntityCreatorComponent). SpawnInheritance is what a spawner
// passes on to what it creates: its base attack stats and the receiver of
// attack results.

#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "common/enums/drawlayer.h"
#include "game/events/entitydiedevent.h"
#include "game/events/fightevents.h"
#include "game/events/physicsevents.h"
#include "game/events/statrecords.h"
#include "game/gameobject/component.h"
#include "game/gameobject/safegameobjectptr.h"

namespace vantorq {

struct SpawnInheritance {
  bool propagateStats = false;
  bool propagateAttackHandler = false;
  statsystem::AttackStats baseStats;  // the neutral record until told otherwise
  SafeGameObjectPtr receiver;

  // Reads "propagateStats" and "propagateAttackHandler", in this order.
  void Read(const ComponentCreationData& data);
  // Hears SetBaseStatsEvent and SetAttackResultReceiverObject on the queue,
  // each only when it is passed on.
  void Connect(eventsystem::EventQueue& queue,
               std::vector<eventsystem::ScopedConnection>& connections);
  void OnSetBaseStats(const SetBaseStatsEvent& event);
  void OnSetAttackResultReceiver(const SetAttackResultReceiverObject& event);
  // Sends the new object what is passed on, at once on its queue.
  void PassOn(GameObject* object) const;
};

// Creates an entity of the type and hands it to the object list; null when
// the factory cannot build it (the factory says why).
GameObject* CreateEntity(CoreInterface* core, const std::string& type, rendering::DrawLayer layer,
                         glm::vec2 position, float angle);

// Sent to a dying object: one more entity type to create where it dies.
struct AddDeathEffect : eventsystem::Event<AddDeathEffect> {
  AddDeathEffect() = default;
  explicit AddDeathEffect(std::string type) : entityType(std::move(type)) {}
  std::string entityType;
};

class SpawnOnContactComponent : public GameComponent<SpawnOnContactComponent> {
 public:
  // Contacts nearer than this to an earlier spawn spawn nothing.
  static constexpr float kMinSpawnDistance = 5.0f;

  explicit SpawnOnContactComponent(const ComponentCreationData& data);

  void OnBeginContact(const BeginContactEvent& event);
  void OnPolygonContact(const PolygonContact& event);
  void OnRayContact(const RayContact& event);
  // Creates the entity at the point (pixels) unless one was made near it.
  void SpawnAt(glm::vec2 point);

  std::string entityId;
  std::vector<FixtureID> allowedFixtures;
  SpawnInheritance inheritance;
  std::vector<glm::vec2> spawnedAt;

 private:
  bool Counts_(FixtureID fixture) const;
  void HandleBeginContact_(const BeginContactEvent& event);
  // Logs the failed spawn at FATAL and hands it to telemetry.
  void ReportCrash_(const std::string& what) const;
};

class SpawnOnDeathComponent : public GameComponent<SpawnOnDeathComponent> {
 public:
  explicit SpawnOnDeathComponent(const ComponentCreationData& data);

  void OnRelease() override;
  void OnEntityDied(const EntityDiedEvent& event);
  void OnAddDeathEffect(const AddDeathEffect& event);
  // Once: the listed types (with what is passed on), then the death effects.
  void SpawnEntities();

  std::vector<std::string> entityIds;
  bool spawnOnRemove = false;
  SpawnInheritance inheritance;
  std::vector<std::string> deathEffects;
  bool spawned = false;
};

class EntityCreatorComponent : public GameComponent<EntityCreatorComponent> {
 public:
  explicit EntityCreatorComponent(const ComponentCreationData& data);
  ~EntityCreatorComponent() override;

  std::string entityId;
  bool asChild = false;
  bool orphan = false;
  bool callShutdown = false;
  bool autoSetTarget = false;
  // Only an attached entity is held.
  SafeGameObjectPtr attached;
};

}  // namespace vantorq
