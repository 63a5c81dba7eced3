#pragma once
// Owns every game object. Additions and removals wait for the next update;
// each update runs the components of every object.

#include <memory>
#include <vector>

namespace vantorq {

class CoreInterface;
class GameObject;

class GameObjectList {
 public:
  explicit GameObjectList(CoreInterface* core);
  ~GameObjectList();
  GameObjectList(const GameObjectList&) = delete;
  GameObjectList& operator=(const GameObjectList&) = delete;

  // Takes the object over; it joins the list at the next update.
  GameObject* Add(std::unique_ptr<GameObject> object);
  // The object leaves (and is destroyed) at the end of the next update.
  void Remove(GameObject* object);
  // Posts the frame stages 4 to 8 around its work.
  void Update(float dt);
  // Destroys every object, last first.
  void Clear();

  const std::vector<std::unique_ptr<GameObject>>& GetObjects() const { return objects_; }
  std::size_t GetQueuedCount() const { return additions_.size(); }

 private:
  void PostStage_(int stage);

  CoreInterface* core_;  // not owned
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<std::unique_ptr<GameObject>> additions_;
  std::vector<GameObject*> removals_;
};

}  // namespace vantorq
