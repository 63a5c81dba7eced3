#pragma once
// A spawner placed as a map object: creates entities of one type, or of types
// rolled from a spawn table, one creation every spawnRate seconds until its
// amount is used up, with an optional cap on how many of its objects live at
// once. New objects appear at a random point of the spawner's own shape or of
// one of the level's spawn areas nearest to it. Spawning starts at once, on
// the user event "spawn_start" or when the player comes near; "spawn_stop"
// halts it.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "common/enums/drawlayer.h"
#include "game/components/functions/spawncomponents.h"
#include "game/events/triggerevents.h"
#include "game/gameobject/component.h"
#include "game/gameobject/safegameobjectptr.h"
#include "game/valueparsing/namedenums.h"

namespace vantorq {

namespace rendering {
class AABBNode;
}

// Even-odd rule: an edge from a to b counts when it spans the point's height
// (a.y <= y < b.y or the other way) and crosses that height right of it.
bool IsPointInPolygon(const std::vector<glm::vec2>& polygon, glm::vec2 point);

// A uniformly random point of the shape (relative to its object), drawn from
// the calling thread's engine: inside the box for Rect, inside the inscribed
// ellipse for Ellipse, inside the polygon for Polygon (after 100 misses, or
// with fewer than three points, its first point), along the chain for
// Polyline; (0, 0) for a Point or an empty shape.
glm::vec2 RandomPointInObjectShape(const std::vector<glm::vec2>& points, TMXObjectShapeType kind);

class EntitySpawnPointComponent : public GameComponent<EntitySpawnPointComponent> {
 public:
  static constexpr float kMinSpawnRate = 0.001f;
  static constexpr float kMaxSpawnRate = 1000000.0f;

  explicit EntitySpawnPointComponent(const ComponentCreationData& data);
  ~EntitySpawnPointComponent() override;

  void Update(float dt) override;
  void OnCustomUserEvent(const CustomUserEvent& event);

  // One spawn step: false when a creation failed.
  bool SelectAndSpawnObject();
  // Creates one object; false when it could not be made or placed.
  bool SpawnObject(const std::string& type);
  // Where the next object goes: relative to the spawner for Internal, a world
  // position otherwise; false when no spawn area could be found.
  bool ChooseSpawnLocation(glm::vec2& location);

  std::string spawnTable;
  std::string spawnEntity;
  float elapsed = 0.0f;
  float baseTime = 0.0f;
  float spawnRate = 1.0f;
  std::int32_t amountLeft = -1;  // -1: unlimited
  std::vector<glm::vec2> shapePoints;
  TMXObjectShapeType shapeKind = TMXObjectShapeType::Point;
  bool enabled = false;
  bool randomRotation = false;
  std::int32_t aliveCap = 0;  // 0: no cap
  float distanceEnable = -1.0f;
  bool hasKeepAliveSpawnDelay = false;
  bool autoSetTarget = false;
  bool hasSpawned = false;
  bool spawnOnce = false;
  float spawnStartDelay = 0.0f;
  glm::vec2 spawnOffset{0.0f, 0.0f};
  float spawnRotation = 0.0f;
  EntitySpawnerLocationChooseType locationChoosing = EntitySpawnerLocationChooseType::Internal;
  // Keyed by address; an entry whose object is gone counts as dead.
  std::unordered_map<const GameObject*, SafeGameObjectPtr> spawned;
  rendering::DrawLayer spawnLayer = rendering::DrawLayer::INVALID;
  SpawnInheritance inheritance;

 private:
  void Enable_();
  void Purge_();

  rendering::AABBNode* boxNode_ = nullptr;  // owned by the object's node
  // Set while no spawn area is to be had, so that it is reported once.
  bool areaMissingReported_ = false;
};

}  // namespace vantorq
