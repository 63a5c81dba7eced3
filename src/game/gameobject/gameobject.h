#pragma once
// An entity of the world: a named, typed bundle of components with its own
// event queue, a transform, the scene node its components draw under, a draw
// layer, an update group and a life state. Owned by the game object list;
// ends through the shutdown handshake (see gameobjectevents.h).

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "common/enums/drawlayer.h"
#include "common/math/geometry.h"
#include "eventsystem/eventqueue.h"
#include "game/gameobject/component.h"
#include "game/gameobject/gameobjectevents.h"

namespace vantorq {

namespace rendering {
class Transform;
class BaseNode;
}  // namespace rendering

enum class GameObjectState : std::int32_t {
  Constructed = 0,
  CreatingComponents = 1,
  ComponentsCreated = 2,
  Active = 3,
  Inactive = 4,
  ShuttingDown = 5,
  Released = 6,
};

// When the list updates an object. An object that draws nothing (empty
// bounds) is handled like Always whatever its group.
enum class GameObjectUpdateGroup : std::int32_t {
  Always = 0,
  // While its bounds overlap the update query box.
  InUpdateRange = 1,
  // While in the query box and its bounds overlap the visible rectangle.
  Visible = 2,
  // Activated or disabled once at insertion, never updated.
  Never = 3,
};

struct GameObjectCreationInfo {
  CoreInterface* core = nullptr;
  rendering::DrawLayer drawLayer = rendering::DrawLayer::INVALID;
  std::int32_t objectId = 0;
  GameObjectUpdateGroup updateGroup = GameObjectUpdateGroup::Always;
  // The new object's transform becomes a child of this one (which owns it).
  rendering::Transform* parent = nullptr;
  glm::vec2 position{0.0f, 0.0f};
  float angle = 0.0f;
  glm::vec2 scale{1.0f, 1.0f};
};

// Owns the components, in update order (ties in order of addition), and
// defers additions and removals made while it walks them.
class ComponentContainer {
 public:
  ComponentContainer() = default;
  virtual ~ComponentContainer();
  ComponentContainer(const ComponentContainer&) = delete;
  ComponentContainer& operator=(const ComponentContainer&) = delete;

  // Null is ignored. No hook of the component is called.
  void AddComponent(std::unique_ptr<ComponentBase> component);
  // Constructs the component from the record and adds it; when the constructor
  // throws, the object is left unchanged.
  template <typename T>
  T* AddComponent(const ComponentCreationData& data) {
    auto component = std::make_unique<T>(data);
    T* raw = component.get();
    AddComponent(std::move(component));
    return raw;
  }
  // A component that is not held is ignored, so removing twice is harmless.
  void RemoveComponent(ComponentBase* component);
  void Update(float dt);
  void LateUpdate(float dt);

  // The first component that is a T (derived classes registered with
  // ClassIdOverwriteBase included), or null.
  template <typename T>
  T* GetComponent() const {
    for (const auto& component : components) {
      if (component->IsA(ClassIdOf<T>())) return static_cast<T*>(component.get());
    }
    return nullptr;
  }
  // Whether a component of exactly the class T is held (derived classes are not seen).
  template <typename T>
  bool HasComponent() const {
    for (const auto& component : components) {
      if (component->IsExactClass(ClassIdOf<T>())) return true;
    }
    return false;
  }

  const std::vector<std::unique_ptr<ComponentBase>>& GetComponents() const { return components; }
  eventsystem::EventQueue& GetEventQueue() { return eventQueue; }

 protected:
  template <typename F>
  void Walk_(float dt, F hook);
  void InsertSorted_(std::unique_ptr<ComponentBase> component);

  std::vector<std::unique_ptr<ComponentBase>> components;
  bool iterating = false;
  // Over the one pool shared by every object's queue.
  eventsystem::EventQueue eventQueue;
  std::deque<std::unique_ptr<ComponentBase>> pendingAdds;
  std::deque<ComponentBase*> pendingRemoves;
};

class GameObject : public ComponentContainer {
 public:
  GameObject(std::string name, std::string type, const GameObjectCreationInfo& info,
             std::int32_t persistent);
  ~GameObject() override;

  void Update(float dt);
  void LateUpdate(float dt);
  void OnComponentsCreated();
  // Throws RuntimeError "unable to complete component <name>" with the
  // component's own error nested when a component fails.
  void OnWorldBuildComplete();

  // Delivers the event at once on the object's own queue.
  template <typename E>
  void PostEvent(const E& event) {
    eventQueue.Post(event);
  }
  // Defers the event to the object's next Update or LateUpdate.
  template <typename E>
  void QueueEvent(const E& event) {
    eventQueue.QueueEvent(event);
  }

  // The world box of everything drawn under the object's node; empty when it draws nothing.
  AABB GetAABB();
  // Keeps the object where it is in the world, without its parent transform.
  void DetachFromParent();

  // Ids count from 0 and are never reused within the object.
  std::uint64_t AddDestroyListener(std::function<void(GameObject*)> listener);
  void RemoveDestroyListener(std::uint64_t id);

  // Starts the shutdown handshake.
  void StartShutdown();
  // Hands the object to the list for release (refused once released).
  void Remove();

  void HandleStartGameObjectShutdown(const StartGameObjectShutdown& event);
  void HandleWaitForComponentShutdown(const WaitForComponentShutdown& event);
  void HandleComponentShutdownComplete(const ComponentShutdownComplete& event);

  const std::string& GetName() const { return name; }
  const std::string& GetType() const { return type; }
  GameObjectState GetState() const { return state; }
  void SetState(GameObjectState value) { state = value; }
  // Set once a handshake has started; unlike the state, the list's
  // activation pass never resets it.
  bool IsShuttingDown() const { return shuttingDown; }
  GameObjectUpdateGroup GetUpdateGroup() const { return updateGroup; }
  // The list reads the group at every pass; a component may change it.
  void SetUpdateGroup(GameObjectUpdateGroup group) { updateGroup = group; }
  rendering::DrawLayer GetDrawLayer() const { return drawLayer; }
  std::int32_t GetObjectId() const { return objectId; }
  std::int32_t GetPersistent() const { return persistent; }
  rendering::Transform* GetTransform() const { return transform; }
  rendering::BaseNode* GetObjectNode() const { return objectNode.get(); }
  CoreInterface* GetCore() const { return core; }
  // The record for a component of this object: its core, the object, its
  // transform, object node and draw layer; the caller sets the rest.
  ComponentCreationData MakeComponentCreationData();

  // Calls the hook on every component in list order.
  void CallComponents_(void (ComponentBase::*hook)());

 private:
  CoreInterface* core;
  std::int32_t persistent;
  GameObjectState state = GameObjectState::Constructed;
  GameObjectUpdateGroup updateGroup;
  std::string name;
  std::string type;
  rendering::DrawLayer drawLayer;
  std::int32_t objectId;
  std::vector<eventsystem::ScopedConnection> connections;
  // Waited-for component -> itself once it has completed, null while busy.
  std::unordered_map<ComponentBase*, ComponentBase*> shutdownWaitMap;
  rendering::Transform* transform = nullptr;
  std::unique_ptr<rendering::Transform> ownTransform;
  std::unique_ptr<rendering::BaseNode> objectNode;
  std::unordered_map<std::uint64_t, std::function<void(GameObject*)>> destroyListeners;
  std::uint64_t nextListenerId = 0;
  bool shuttingDown = false;
};

}  // namespace vantorq
