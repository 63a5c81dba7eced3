#pragma once
// Owns every game object and decides each frame which are updated: always,
// while in the update area around the camera, while visible, or never (see
// GameObjectUpdateGroup). Additions and removals are queued and applied at
// the end of the frame's update; objects that enter or leave the updated set
// are activated or disabled. Objects with known bounds live in a spatial hash.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "common/math/geometry.h"
#include "game/gameobject/gameobjectspatialhash.h"

namespace vantorq {

class CoreInterface;
class GameObject;
namespace rendering {
class BaseNode;
}

class GameObjectListInterface {
 public:
  virtual void AddGameObject(std::unique_ptr<GameObject> object) = 0;
  virtual void RemoveGameObject(GameObject* object) = 0;

 protected:
  ~GameObjectListInterface() = default;
};

class GameObjectList final : public GameObjectListInterface {
 public:
  // A world's release takes its objects from the front one at a time: a
  // vector would move all the others each time.
  using Objects = std::deque<std::unique_ptr<GameObject>>;
  using AlwaysUpdateList = std::deque<GameObject*>;

  explicit GameObjectList(CoreInterface* core);
  ~GameObjectList();
  GameObjectList(const GameObjectList&) = delete;
  GameObjectList& operator=(const GameObjectList&) = delete;

  // Queued until the next change pass. Null is ignored.
  void AddGameObject(std::unique_ptr<GameObject> object) override;
  // Released and destroyed at the next change pass. Null is ignored.
  void RemoveGameObject(GameObject* object) override;

  // The frame's passes; posts the frame stages 4 to 8 around them.
  void Update(float dt);
  // Applies the queued additions and removals.
  void HandleObjectChanges();
  // Tells every object that the level is built; a failing object is logged
  // and removed.
  void NotifyWorldBuild();
  // Releases and destroys every object that is not persistent.
  void ReleaseNonPersistentGameObjects();
  // Destroys every object, without release hooks (teardown).
  void Clear();

  GameObject* FindGameObjectByName(const std::string& name) const;
  // Appends the objects of the list named `name` or of the type `type`, in
  // the list's order; an empty text matches nothing. Looked up in an index,
  // not by a walk over every object.
  void CollectByNameOrType(const std::string& name, const std::string& type,
                           std::vector<GameObject*>& result) const;
  void ForEachGameObjectWithName(const std::string& name,
                                 std::function<void(GameObject*)> function) const;
  AABB GetUpdateQueryBox() const;
  // The camera's visible rectangle, offset included.
  AABB GetVisibleRect() const;
  void SetFixedQueryCenter(glm::vec2 center) { fixedQueryCenter_ = center; }

  std::unique_ptr<GameObject> ReleaseGameObject(GameObject* object);
  void InsertGameObject(std::unique_ptr<GameObject>& object);
  void UpdateObject(GameObject* object, void (GameObject::*update)(float), float dt);

  const Objects& GetObjects() const { return objects_; }
  const std::vector<GameObject*>& GetActiveObjects() const { return activeObjects_; }
  std::size_t GetQueuedCount() const { return pendingAdds_.size(); }
  std::uint64_t GetRangeUpdatedCount() const { return rangeUpdatedCount_; }
  std::uint64_t GetAlwaysUpdatedCount() const { return alwaysUpdatedCount_; }
  std::uint64_t GetAddedCount() const { return addedCount_; }
  std::uint64_t GetRemovedCount() const { return removedCount_; }
  std::size_t GetAlwaysUpdateListSize() const { return alwaysUpdateList_.size(); }
  std::size_t GetSpatialHashSize() const { return spatialHash_.Size(); }
  bool IsInAlwaysUpdateList(GameObject* object) const;
  // What the render pipeline walks: the hash and the objects kept outside it.
  GameObjectSpatialHash& GetSpatialHash() { return spatialHash_; }
  const AlwaysUpdateList& GetAlwaysUpdateList() const { return alwaysUpdateList_; }
  // Sets `objects` to those whose bounds meet the view box and those kept
  // outside the hash (unordered; the latter whatever their place).
  void CollectInView(const AABB& view, std::vector<GameObject*>& objects);
  // The render pipeline's query (the core hands it over): the node trees of
  // the objects in the view box and of those kept outside the hash, in object
  // id order, one entry per object (null for an object without a tree).
  void CollectDrawNodes(const AABB& view, std::vector<rendering::BaseNode*>& nodes);

 private:
  struct ObjectListEntry {
    AABB bounds;
    bool inAlwaysUpdateList = false;
  };

  void PostStage_(int stage);
  // Empty bounds, group Always, or bounds the hash cannot take.
  bool BelongsToAlwaysList_(GameObject* object, const AABB& bounds) const;
  void WarnUnhashable_(GameObject* object, const AABB& bounds) const;
  void Activate_(GameObject* object);
  void Deactivate_(GameObject* object);
  void DestroyQueued_();
  void Index_(GameObject* object);
  void Unindex_(GameObject* object);
  // Takes the object out of the always-update list, which must hold it.
  void EraseAlwaysUpdate_(GameObject* object, const char* message);

  CoreInterface* core_;  // not owned
  Objects objects_;
  std::unordered_map<GameObject*, ObjectListEntry> objectInfo_;
  GameObjectSpatialHash spatialHash_{2048, 2048};
  AlwaysUpdateList alwaysUpdateList_;
  std::vector<GameObject*> queryResult_;
  std::vector<GameObject*> drawQuery_;
  std::vector<GameObject*> activeObjects_;
  std::vector<GameObject*> previousActiveObjects_;
  std::vector<GameObject*> objectsToDisable_;
  std::deque<std::unique_ptr<GameObject>> pendingAdds_;
  std::deque<GameObject*> pendingRemoves_;
  std::uint64_t rangeUpdatedCount_ = 0;
  std::uint64_t alwaysUpdatedCount_ = 0;
  std::uint64_t addedCount_ = 0;
  std::uint64_t removedCount_ = 0;
  glm::vec2 fixedQueryCenter_{0.0f, 0.0f};
  glm::vec2 fixedQuerySize_{6144.0f, 8192.0f};
  bool clearing_ = false;
  // Objects by name and by type, each in the list's order (the order in which
  // they joined it).
  using Ordered = std::map<std::uint64_t, GameObject*>;
  std::unordered_map<std::string, Ordered> byName_;
  std::unordered_map<std::string, Ordered> byType_;
  std::unordered_map<GameObject*, std::uint64_t> joined_;
  std::uint64_t nextJoin_ = 0;
};

}  // namespace vantorq
