#pragma once
// Loot: objects created from a spawn table where something died, opened or
// paid out. SpawnLootComponent spawns once when its object dies or is
// removed; ChestSpawnLootComponent makes its object a chest the player uses,
// which plays its opening animation and sound and spawns its loot at once or
// on a named event of the opening animation.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "common/enums/drawlayer.h"
#include "game/components/functions/spawncomponents.h"
#include "game/events/entitydiedevent.h"
#include "game/events/fightevents.h"
#include "game/events/physicsevents.h"
#include "game/events/spineevents.h"
#include "game/events/statrecords.h"
#include "game/events/useevents.h"
#include "game/gameobject/component.h"
#include "game/gameobject/safegameobjectptr.h"
#include "game/mechanics/drops/spawntable.h"

namespace vantorq {

// (probability, spawn table name).
using LootSlot = std::pair<float, std::string>;

// Where and how one table's loot comes out.
struct LootPlacement {
  glm::vec2 position{0.0f, 0.0f};  // pixels
  float angle = 0.0f;
  rendering::DrawLayer layer = rendering::DrawLayer::Loot;
};

// Creates the entities of a roll (its count of its type), each handed to the
// object list at once and then to `spawned`. An entity type without a
// blueprint is reported by the factory and skipped.
void SpawnItem(CoreInterface* core, const SpawnTableItem& item, const LootPlacement& placement,
               const std::function<void(GameObject*)>& spawned);
// Rolls the table and spawns the roll; a missing table is reported once and
// spawns nothing.
void SpawnFromTable(CoreInterface* core, const SpawnTableSet& tables, const std::string& table,
                    const LootPlacement& placement,
                    const std::function<void(GameObject*)>& spawned);

// The random kick and spin that loot leaves its source with.
struct LootKick {
  glm::vec4 linearKickRange{0.0f};  // x min, x max, y min, y max; Box2D units
  glm::vec2 angularVelocityRange{0.0f};
  glm::vec2 spawnOffset{0.0f};  // pixels from the source

  void Read(const ComponentCreationData& data);
  // Kick (y drawn before x) and spin on the new object.
  void Apply(GameObject* object) const;
  LootPlacement PlacementAt(GameObject* source) const;
};

class SpawnLootComponent : public GameComponent<SpawnLootComponent> {
 public:
  explicit SpawnLootComponent(const ComponentCreationData& data);

  void OnRelease() override;
  void OnEntityDied(const EntityDiedEvent& event);
  // Once: the loot slots, the drop slots, then every listed table.
  void SpawnLoot();

  const SpawnTableSet* tables;
  bool spawnOnDeath = false;
  bool spawnOnRemove = false;
  std::vector<LootSlot> lootSlots;
  std::vector<LootSlot> dropSlots;
  std::vector<std::string> spawnTables;
  LootKick kick;
  SpawnInheritance inheritance;
  bool spawned = false;

 private:
  void SpawnTable_(const std::string& table);
};

class ChestSpawnLootComponent : public GameComponent<ChestSpawnLootComponent> {
 public:
  explicit ChestSpawnLootComponent(const ComponentCreationData& data);

  void Update(float dt) override;
  void OnExecuteUse(const ExecuteObjectUseEvent& event);
  void OnTimelineEvent(const SpineTimelineEvent& event);
  void OnBeginContact(const BeginContactEvent& event);
  void OnEndContact(const EndContactEvent& event);
  void Open();
  // Rolls the loot slots and uses up one spawn, while spawns are left.
  void SpawnLootSlots();

  const SpawnTableSet* tables;
  std::vector<LootSlot> lootSlots;
  LootKick kick;
  std::uint32_t spawnsLeft = 0;
  std::string playSoundOnUse;
  std::string spawnOnSpineEvent;
  std::string playAnimationOnUse;
  std::string playAnimationOnEnterActiveRange;
  std::string playAnimationOnLeaveActiveRange;
  float useTimeout = 0.0f;
  bool startInUse = false;

  float clock = 0.0f;
  float spawnTime = 0.0f;
  // A spawn waits for its timeout; kept apart from the spawn time, which may
  // well be 0.
  bool spawnPending = false;
  bool opening = false;

 private:
  void ReachAnimation_(FixtureID other, const std::string& animation);
};

}  // namespace vantorq
