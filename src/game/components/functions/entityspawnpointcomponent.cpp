/*
 * Times and places the creation of entities. Two values drive it: elapsed grows with each Update,
 * and a spawn is due once it reaches baseTime + spawnRate, so starting, delaying and restarting
 * are all done by moving baseTime. A due step goes from Update through SelectAndSpawnObject, which
 * picks the type, to SpawnObject, which gets a point from ChooseSpawnLocation and enters the new
 * object in spawned. Purge_ has to run before the spawn loop, because the size of spawned is what
 * is held against aliveCap. The free functions draw points from a shape and need no spawner.
 */
#include "game/components/functions/entityspawnpointcomponent.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <glm/geometric.hpp>

#include "common/log/log.h"
#include "common/math/geometry.h"
#include "common/platform/runtimeerror.h"
#include "config/gamedata.h"
#include "coreinterface/coreinterface.h"
#include "game/components/fight/damagerouter.h"
#include "game/entityfactory/entityfactory.h"
#include "game/entityfactory/propertyget.h"
#include "game/events/targetevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/globalobjectregistry.h"
#include "game/mechanics/drops/spawntable.h"
#include "game/world/areaindex.h"
#include "graphics/scenegraph/scenegraph.h"
#include "graphics/scenegraph/transform.h"
#include "util/random/easyrandom.h"

namespace vantorq {

namespace {
constexpr float kTwoPi = 6.28318530717958647692f;
// A thin polygon fills little of its box, so nearly every candidate can miss; the bound keeps the
// loop finite.
constexpr int kPolygonTries = 100;

// Draws a distance along the whole chain and walks the segments until it falls inside one, so long
// segments get proportionally more points. For (0,0), (3,0), (3,4) the length is 7; a drawn d of 5
// passes the first segment, leaves 2, and lands halfway along the second at (3,2).
glm::vec2 PointOnChain(const std::vector<glm::vec2>& points, random::Engine& engine) {
  float length = 0.0f;
  for (std::size_t i = 1; i < points.size(); ++i) length += glm::distance(points[i - 1], points[i]);
  float d = random::UnitDraw(engine) * length;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const float segment = glm::distance(points[i - 1], points[i]);
    // The test for a positive length keeps repeated points from causing a division by zero.
    if (segment > 0.0f && d < segment) {
      return points[i - 1] + (points[i] - points[i - 1]) * (d / segment);
    }
    d -= segment;
  }
  // Reached with a single point, with points that are all equal, or when rounding leaves d just
  // past the last segment.
  return {0.0f, 0.0f};
}
}  // namespace

// An empty polygon gives false: n - 1 wraps around, but the loop never runs. For the square (0,0),
// (2,0), (2,2), (0,2) and the point (1,1), the left edge crosses at 0 and does not count, the
// right one crosses at 2 and flips inside to true.
bool IsPointInPolygon(const std::vector<glm::vec2>& polygon, glm::vec2 point) {
  bool inside = false;
  const std::size_t n = polygon.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const glm::vec2& a = polygon[j];
    const glm::vec2& b = polygon[i];
    // Each span includes its lower end and leaves out its upper one, so a corner at the point's
    // height is not counted twice when the outline passes through it. A horizontal edge meets
    // neither condition, which keeps b.y - a.y from being 0 below.
    if ((a.y <= point.y && point.y < b.y) || (b.y <= point.y && point.y < a.y)) {
      const float crossing = a.x + (point.y - a.y) / (b.y - a.y) * (b.x - a.x);
      if (crossing > point.x) inside = !inside;
    }
  }
  return inside;
}

glm::vec2 RandomPointInObjectShape(const std::vector<glm::vec2>& points, TMXObjectShapeType kind) {
  if (points.empty()) return {0.0f, 0.0f};
  random::Engine& engine = random::GetThreadEngine();
  switch (kind) {
    case TMXObjectShapeType::Rect: {
      const AABB box = CalculateAABB(points);
      return random::RandomInRange2D(box.min, box.max, engine);
    }
    case TMXObjectShapeType::Ellipse: {
      const AABB box = CalculateAABB(points);
      if (box.IsEmpty()) return {0.0f, 0.0f};
      const glm::vec2 size = box.max - box.min;
      const float theta = kTwoPi * random::UnitDraw(engine);
      // Area grows with the square of the radius. The root makes r fall below 0.5 for a quarter of
      // the draws, matching the quarter of the area that lies there; without it points would crowd
      // around the centre.
      const float r = std::sqrt(random::UnitDraw(engine));
      return box.min + size * 0.5f +
             glm::vec2(size.x * 0.5f * r * std::cos(theta), size.y * 0.5f * r * std::sin(theta));
    }
    case TMXObjectShapeType::Polygon: {
      // Fewer than three points enclose nothing: every try would miss.
      if (points.size() < 3) return points.front();
      const AABB box = CalculateAABB(points);
      // Candidates are uniform over the box, so those that pass the test are uniform over the
      // polygon.
      for (int i = 0; i < kPolygonTries; ++i) {
        const glm::vec2 candidate = random::RandomInRange2D(box.min, box.max, engine);
        if (IsPointInPolygon(points, candidate)) return candidate;
      }
      return points.front();
    }
    case TMXObjectShapeType::Polyline:
      return PointOnChain(points, engine);
    case TMXObjectShapeType::Point:
      break;
  }
  return {0.0f, 0.0f};
}

// --- EntitySpawnPointComponent ------------------------------------------------------

EntitySpawnPointComponent::EntitySpawnPointComponent(const ComponentCreationData& data)
    : GameComponent<EntitySpawnPointComponent>(data) {
  spawnEntity = PropertyGet::as<GameObjectName>(data, "spawnEntity").name;
  spawnTable = PropertyGet::as<std::string>(data, "spawnTable");
  const float rate = PropertyGet::as<float>(data, "spawnRate");
  enabled = PropertyGet::as<bool>(data, "spawningEnabled");
  randomRotation = PropertyGet::as<bool>(data, "randomRotation");
  const bool scaleAmountByPosition = PropertyGet::as<bool>(data, "scaleAmountByPosition");
  distanceEnable = PropertyGet::as<float>(data, "distanceEnable");
  hasKeepAliveSpawnDelay = PropertyGet::as<bool>(data, "hasKeepAliveSpawnDelay");
  autoSetTarget = PropertyGet::as<bool>(data, "autoSetTarget");
  spawnOnce = PropertyGet::as<bool>(data, "spawnOnce");
  spawnStartDelay = PropertyGet::as<float>(data, "spawnStartDelay");
  spawnOffset = PropertyGet::as<glm::vec2>(data, "spawnOffset");
  spawnRotation = PropertyGet::as<float>(data, "spawnRotation");
  spawnLayer = PropertyGet::as<rendering::DrawLayer>(data, "spawnlayer");
  // Without a layer of its own in the data, the spawner hands its objects the layer it is on
  // itself.
  if (spawnLayer == rendering::DrawLayer::INVALID) spawnLayer = gameObject->GetDrawLayer();
  locationChoosing =
      PropertyGet::as<EntitySpawnerLocationChooseType>(data, "spawnLocationChoosing");
  inheritance.Read(data);
  const int minAmount = PropertyGet::as<int>(data, "minAmount");
  const int maxAmount = PropertyGet::as<int>(data, "maxAmount");
  const int minKeepAlive = PropertyGet::as<int>(data, "minKeepAliveAmount");
  const int maxKeepAlive = PropertyGet::as<int>(data, "maxKeepAliveAmount");
  const std::vector<glm::vec2> boundsOverride =
      PropertyGet::as<std::vector<glm::vec2>>(data, "objectBoundsOverride");

  // Only a given override is checked here; a shape that comes from the map is taken as it is.
  if (!boundsOverride.empty() &&
      (!IsConvexPolygon(boundsOverride) ||
       GetWindingOrder(boundsOverride.begin(), boundsOverride.end()) != WindingOrder::CW)) {
    VANTORQ_THROW("objectBoundsOverride is either not convex or in cw winding order");
  }
  random::Engine& engine = random::GetThreadEngine();
  // Both ranges are checked before the draw from them, so a reversed pair stops the creation with
  // an exception.
  if (maxAmount < minAmount) VANTORQ_THROW("min amount > max amount");
  // A drawn -1 is unlimited.
  amountLeft = random::Range<int>(minAmount, maxAmount)(engine);
  if (maxKeepAlive < minKeepAlive) VANTORQ_THROW("min keep alive > max keep alive");
  // With both limits 0 aliveCap keeps its default of 0, which means no cap.
  if (minKeepAlive != 0 || maxKeepAlive != 0) {
    aliveCap = random::Range<int>(minKeepAlive, maxKeepAlive)(engine);
  }
  if (spawnTable.empty() && spawnEntity.empty()) {
    VANTORQ_LOG_WARN("no table or entity specified, nothing will be spawned");
  }
  if (distanceEnable != -1.0f && spawnOnce) {
    VANTORQ_THROW("spawnOnce and distanceEnable are mutually exclusive");
  }
  // A rate of 0 becomes 0.001 here, which the check further down refuses when the amount is
  // unlimited.
  spawnRate = std::clamp(rate, kMinSpawnRate, kMaxSpawnRate);
  if (!(rate > kMinSpawnRate)) spawnRate = kMinSpawnRate;  // NaN too

  const ObjectShape* shape = data.shape;
  if (boundsOverride.empty()) {
    if (shape != nullptr) {
      shapePoints = shape->points;
      shapeKind = shape->shapeType;
    }
  } else {
    shapePoints = boundsOverride;
    shapeKind = TMXObjectShapeType::Polygon;
  }
  elapsed = spawnRate;
  if (data.objectNode != nullptr) {
    // The box follows the map shape even when an override supplies the points to spawn in.
    const AABB box = shape != nullptr ? CalculateAABB(shape->points) : AABB{};
    boxNode_ = data.objectNode->AddChild<rendering::AABBNode>(data.transform, box);
  }
  if (spawnRate < 0.01f && amountLeft == -1) {
    VANTORQ_THROW("invalid spawnrate. if amount is infinite(-1) spawnrate muste be above 0.01");
  }
  // Rounded to the nearest whole number, halves away from zero: an amount of 3 with a factor of
  // 1.5 becomes 5. The marker -1 must not be scaled, as -2 would count as used up in Update.
  if (scaleAmountByPosition) {
    const float factor = DifficultyScale(*gameObject, config::globalGamedata.amount);
    if (aliveCap != 0) aliveCap = static_cast<std::int32_t>(std::lround(aliveCap * factor));
    if (amountLeft != -1) {
      amountLeft = static_cast<std::int32_t>(std::lround(amountLeft * factor));
    }
  }
  // As elapsed starts at spawnRate, the first spawn is due after the delay alone and not after a
  // full interval. With a rate of 2 and a delay of 0.5, elapsed starts at 2 and the spawn is due
  // at 2.5.
  baseTime = spawnStartDelay;

  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  inheritance.Connect(queue, connections);
  connections.push_back(queue.Connect(this, &EntitySpawnPointComponent::OnCustomUserEvent));
}

// The node hangs in the tree of the object's node, so it is taken out through its parent. boxNode_
// is null when the creation data had no object node.
EntitySpawnPointComponent::~EntitySpawnPointComponent() {
  if (boxNode_ != nullptr && boxNode_->parent != nullptr) boxNode_->parent->RemoveChild(boxNode_);
}

// Makes the next spawn due spawnStartDelay from now: at elapsed 10 with a rate of 2 and a delay of
// 1, baseTime becomes 9 and the spawn is due at 11. With the old baseTime, the loop in Update
// would make up for all the time spent switched off.
void EntitySpawnPointComponent::Enable_() {
  enabled = true;
  baseTime = elapsed - spawnRate + spawnStartDelay;
}

void EntitySpawnPointComponent::Purge_() {
  for (auto it = spawned.begin(); it != spawned.end();) {
    if (it->second) {
      ++it;
      continue;
    }
    // At the cap, Update stops without moving baseTime, so the wait must be restarted when a place
    // becomes free: a full interval from now with hasKeepAliveSpawnDelay, otherwise due at once.
    // The size still counts the dead entry, so with a cap of 3 and two deaths only the first one
    // resets the time.
    if (aliveCap == static_cast<std::int32_t>(spawned.size())) {
      baseTime = hasKeepAliveSpawnDelay ? elapsed : elapsed - spawnRate;
    }
    it = spawned.erase(it);
  }
}

void EntitySpawnPointComponent::Update(float dt) {
  elapsed += dt;
  if (!enabled && distanceEnable != -1.0f) {
    if (GameObject* player = GlobalObjectRegistry::Get().player.Get()) {
      const glm::vec2 d = gameObject->GetTransform()->GetWorldPosition() -
                          player->GetTransform()->GetWorldPosition();
      // Squared distances are compared, which saves the root: a range of 300 is tested against
      // 90000.
      if (glm::dot(d, d) <= distanceEnable * distanceEnable) Enable_();
    }
  }
  // Runs even while spawning is off, so dead entries do not pile up.
  Purge_();
  // With spawnOnce, a success blocks the following Updates until "spawn_stop" clears hasSpawned.
  const bool allowed = !spawnOnce || !hasSpawned;
  if (!enabled || !allowed) return;
  // A long frame is made up for in several steps. With a rate of 0.5, baseTime 0 and elapsed 1.2,
  // steps run for 0.5 and 1.0, and the remaining 0.2 counts towards the next one.
  while (baseTime + spawnRate <= elapsed) {
    if (!(amountLeft > 0 || amountLeft == -1)) break;
    if (aliveCap != 0 && static_cast<std::int32_t>(spawned.size()) >= aliveCap) break;
    if (SelectAndSpawnObject()) {
      if (amountLeft != -1) --amountLeft;
      hasSpawned = true;
    }
    // Advances after a failure too: the amount is kept, but the next try waits its interval
    // instead of repeating within this loop.
    baseTime += spawnRate;
    if (!enabled) break;
  }
}

// A start while already running is ignored, as Enable_ would restart the wait. A stop clears
// hasSpawned, so a spawnOnce spawner can work again after the next start.
void EntitySpawnPointComponent::OnCustomUserEvent(const CustomUserEvent& event) {
  if (event.name == "spawn_start") {
    if (!enabled) Enable_();
  } else if (event.name == "spawn_stop") {
    if (enabled) {
      enabled = false;
      hasSpawned = false;
    }
  }
}

// A set spawnEntity wins over the table. A table roll is one step however many objects its item
// holds, and Update takes one off the amount for it. A missing table definition returns true, so
// that step is used up as well.
bool EntitySpawnPointComponent::SelectAndSpawnObject() {
  if (!spawnEntity.empty()) return SpawnObject(spawnEntity);
  if (spawnTable.empty()) return true;
  const SpawnTableItem item = RollSpawnTable(GlobalSpawnTable::Instance(), spawnTable);
  if (!item.present) {
    VANTORQ_LOG_WARN("unable to spawn object '" << spawnTable << "' missing spawntable definition");
    return true;
  }
  for (std::int32_t i = 0; i < item.count; ++i) {
    if (!SpawnObject(item.name)) return false;
  }
  return true;
}

bool EntitySpawnPointComponent::ChooseSpawnLocation(glm::vec2& location) {
  if (locationChoosing == EntitySpawnerLocationChooseType::Internal) {
    location = RandomPointInObjectShape(shapePoints, shapeKind);
    return true;
  }
  // Every choice other than Internal and ExternalAir looks for ground areas.
  const std::int32_t kind = locationChoosing == EntitySpawnerLocationChooseType::ExternalAir
                                ? kAirSpawnArea
                                : kGroundSpawnArea;
  std::vector<Area> candidates;
  const std::unique_ptr<AreaIndex>& index = core->GetAreaIndex();
  if (index != nullptr) {
    candidates = index->FindNearest(gameObject->GetTransform()->GetWorldPosition(), kind, 2);
  }
  if (candidates.empty()) return false;
  random::Engine& engine = random::GetThreadEngine();
  // Picking among the candidates at random spreads the objects instead of always using the same
  // area.
  const AABB& picked = candidates[random::RandomIndex(candidates, engine)].box;
  location = random::RandomInRange2D(picked.min, picked.max, engine);
  return true;
}

// Returns false before anything is created when no place is found, and Update then leaves the
// amount as it is.
bool EntitySpawnPointComponent::SpawnObject(const std::string& type) {
  glm::vec2 location;
  if (!ChooseSpawnLocation(location)) {
    // Placing it at the world origin instead would drop it anywhere.
    if (!areaMissingReported_) {
      VANTORQ_LOG_WARN("spawn point '" << gameObject->GetName()
                                       << "' finds no spawn area near it, nothing spawned");
      areaMissingReported_ = true;
    }
    return false;
  }
  // Cleared with each place found, so that a later shortage is reported again.
  areaMissingReported_ = false;
  rendering::Transform* transform = gameObject->GetTransform();
  location += spawnOffset;
  // Internal points are relative to the spawner and need its position added; area points are world
  // positions already.
  if (locationChoosing == EntitySpawnerLocationChooseType::Internal) {
    location += transform->GetPosition();
  }
  // A random angle lies between -pi and pi and ignores the spawner's own; a fixed one is added to
  // it.
  const float angle = randomRotation
                          ? random::UnitDraw(random::GetThreadEngine()) * kTwoPi - kTwoPi * 0.5f
                          : spawnRotation + transform->GetAngle();
  const EntityCreationData creation(core, type, spawnLayer, 1, location, angle, {1.0f, 1.0f}, type,
                                    nullptr, {}, {});
  GameObject* object = core->GetEntityFactory().CreateAndAddGameObject(creation);
  if (object == nullptr) return false;
  // Should the new object get the address of one that died since the last purge, it takes over
  // that entry.
  spawned[object].Watch(object);
  if (autoSetTarget) {
    if (GameObject* player = GlobalObjectRegistry::Get().player.Get()) {
      object->PostEvent(SetTargetEvent(player));
    }
  }
  inheritance.PassOn(object);
  return true;
}

}  // namespace vantorq
