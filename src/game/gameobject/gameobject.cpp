/*
 * Carries an object's components through their life: sorted insertion, per-frame walks, a shutdown
 * handshake on the object's event queue, and teardown by destroy order. A walk delivers queued
 * events first, then calls the components, and only then applies the adds and removes requested
 * meanwhile. Shutdown runs from the start event through the wait map to Remove, which hands the
 * object to the list.
 */
#include "game/gameobject/gameobject.h"

#include <algorithm>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "common/profiler/profiler.h"
#include "coreinterface/coreinterface.h"
#include "game/gameobject/componentfactory.h"
#include "game/gameobject/gameobjectlist.h"
#include "graphics/scenegraph/scenegraph.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/scenegraph/visitor/cullingvisitor.h"

namespace vantorq {

GameObjectList* GameObjectListOf(CoreInterface* core) {
  return core != nullptr ? &core->GetGameObjectList() : nullptr;
}

// --- ComponentContainer -----------------------------------------------------

ComponentContainer::~ComponentContainer() {
  // These are plain pointers to components owned elsewhere, so clearing destroys nothing; the
  // pending adds own theirs and go last to first.
  pendingRemoves.clear();
  while (!pendingAdds.empty()) pendingAdds.pop_back();
}

void ComponentContainer::AddComponent(std::unique_ptr<ComponentBase> component) {
  if (component == nullptr) return;
  if (iterating) {
    // Inserting now would shift the vector under the index loop in Walk_, which could then call
    // one component twice and miss another.
    pendingAdds.push_back(std::move(component));
    return;
  }
  InsertSorted_(std::move(component));
}

void ComponentContainer::InsertSorted_(std::unique_ptr<ComponentBase> component) {
  const std::int32_t order = component->GetUpdateOrder();
  // Stops at the first greater order, so equal orders keep the order they were added in: a new 1
  // put into 0, 1, 2 lands after the old 1.
  auto it = std::find_if(components.begin(), components.end(),
                         [order](const auto& c) { return c->GetUpdateOrder() > order; });
  components.insert(it, std::move(component));
}

void ComponentContainer::RemoveComponent(ComponentBase* component) {
  auto it = std::find_if(components.begin(), components.end(),
                         [component](const auto& c) { return c.get() == component; });
  if (it == components.end()) return;
  if (iterating) {
    // The component stays alive until the walk ends, so it may remove itself from its own hook; if
    // its turn is still to come, it still gets it.
    pendingRemoves.push_back(component);
    return;
  }
  // Taken out of the vector before it is destroyed, so its destructor does not run in the middle
  // of the erase.
  std::unique_ptr<ComponentBase> removed = std::move(*it);
  components.erase(it);
  removed.reset();
}

template <typename F>
void ComponentContainer::Walk_(float dt, F hook) {
  // Set before the dispatch, so adds and removes made by event handlers are put off as well.
  iterating = true;
  eventQueue.DispatchQueuedEvents();
  const std::size_t count = components.size();
  for (std::size_t i = 0; i < count; ++i) (components[i].get()->*hook)(dt);
  iterating = false;
  // With iterating off, AddComponent inserts at once. A component added during the walk gets its
  // first hook in the next one.
  while (!pendingAdds.empty()) {
    std::unique_ptr<ComponentBase> component = std::move(pendingAdds.front());
    pendingAdds.pop_front();
    AddComponent(std::move(component));
  }
  while (!pendingRemoves.empty()) {
    ComponentBase* component = pendingRemoves.front();
    pendingRemoves.pop_front();
    RemoveComponent(component);
  }
}

void ComponentContainer::Update(float dt) { Walk_(dt, &ComponentBase::Update); }

void ComponentContainer::LateUpdate(float dt) { Walk_(dt, &ComponentBase::LateUpdate); }

// --- GameObject ---------------------------------------------------------------

GameObject::GameObject(std::string name, std::string type, const GameObjectCreationInfo& info,
                       std::int32_t persistent)
    : core(info.core),
      persistent(persistent),
      updateGroup(info.updateGroup),
      name(std::move(name)),
      type(std::move(type)),
      drawLayer(info.drawLayer),
      objectId(info.objectId) {
  if (info.parent != nullptr) {
    // The parent's tree owns this child; ownTransform stays empty until DetachFromParent takes the
    // transform over.
    transform = info.parent->CreateChild();
  } else {
    ownTransform = std::make_unique<rendering::Transform>();
    transform = ownTransform.get();
  }
  // The creation values build on what the transform starts with: position and angle are added,
  // scale is multiplied.
  transform->SetPosition(transform->GetPosition() + info.position);
  transform->SetAngle(transform->GetAngle() + info.angle);
  transform->SetScale(transform->GetScale() * info.scale);
  objectNode = std::make_unique<rendering::BaseNode>("<object_node>");
  connections.push_back(eventQueue.Connect(this, &GameObject::HandleStartGameObjectShutdown));
  connections.push_back(eventQueue.Connect(this, &GameObject::HandleWaitForComponentShutdown));
  connections.push_back(eventQueue.Connect(this, &GameObject::HandleComponentShutdownComplete));
}

ComponentCreationData GameObject::MakeComponentCreationData() {
  ComponentCreationData data;
  data.core = core;
  data.gameObject = this;
  data.transform = transform;
  data.objectNode = objectNode.get();
  data.drawLayer = drawLayer;
  return data;
}

GameObject::~GameObject() {
  // One listener at a time, taken out before it runs: a listener may remove
  // or destroy other watchers of this object, and those must not be reached
  // through a stale entry afterwards.
  while (!destroyListeners.empty()) {
    auto it = destroyListeners.begin();
    std::function<void(GameObject*)> listener = std::move(it->second);
    destroyListeners.erase(it);
    if (listener) listener(this);
  }
  // Posted while the object's components still exist; below they go one by one.
  eventQueue.Post(OnBeforeGameObjectDestroyed(this));

  // Higher destroy orders first; among equal orders the later component first.
  std::stable_sort(components.begin(), components.end(), [](const auto& a, const auto& b) {
    // Sorted ascending because the loop below takes from the back: orders 5, 0, 5 become 0, 5, 5,
    // and the second 5 goes first.
    return a->GetDestroyOrder() < b->GetDestroyOrder();
  });
  while (!components.empty()) {
    std::unique_ptr<ComponentBase> last = std::move(components.back());
    components.pop_back();
    last.reset();
  }
  // Listeners added since the loop above ran dry are dropped without being called.
  destroyListeners.clear();
  for (auto& connection : connections) connection.Reset();
  connections.clear();
  // Components attach their drawing nodes here, so it must outlive them.
  objectNode.reset();
  // A transform owned by a parent stays with the parent's tree.
  ownTransform.reset();
}

void GameObject::CallComponents_(void (ComponentBase::*hook)()) {
  const std::size_t count = components.size();
  // This loop does not set iterating, so a hook's changes can take effect at once: the second test
  // keeps the index in range after a removal, and the fixed count limits the number of calls.
  for (std::size_t i = 0; i < count && i < components.size(); ++i) (components[i].get()->*hook)();
}

void GameObject::Update(float dt) {
  VANTORQ_PROFILE_BLOCK(name.c_str(), 0xFF4CAF50);
  ComponentContainer::Update(dt);
}

void GameObject::LateUpdate(float dt) {
  VANTORQ_PROFILE_BLOCK(name.c_str(), 0xFF4CAF50);
  ComponentContainer::LateUpdate(dt);
}

void GameObject::OnComponentsCreated() {
  state = GameObjectState::CreatingComponents;
  CallComponents_(&ComponentBase::OnComponentsCreated);
  state = GameObjectState::ComponentsCreated;
}

void GameObject::OnWorldBuildComplete() {
  // The size is read anew each turn, so a component that a hook appends at the end is called too.
  for (std::size_t i = 0; i < components.size(); ++i) {
    ComponentBase* component = components[i].get();
    try {
      component->OnWorldBuildComplete();
    } catch (const RuntimeError&) {
      // Adds the component's class name while keeping the original error nested inside; exceptions
      // of other types pass through unchanged.
      VANTORQ_THROW_NESTED("unable to complete component "
                           << ComponentFactory::GetComponentName(component->GetClassId()));
    }
  }
}

AABB GameObject::GetAABB() {
  rendering::CullingVisitor visitor(true);
  visitor.Visit(*objectNode);
  return visitor.bounds;
}

void GameObject::DetachFromParent() {
  rendering::Transform* parent = transform->GetParent();
  if (parent == nullptr) return;
  rendering::Transform temporary;
  // The world placement is saved while the parent is still attached, then written back once the
  // transform is a root, so the object does not jump. Under an unrotated, unscaled parent at x
  // 100, a local x of 10 becomes 110.
  temporary.SetFromWorldTransform(*transform);
  ownTransform = parent->RemoveChild(transform);
  transform->SetFromWorldTransform(temporary);
}

std::uint64_t GameObject::AddDestroyListener(std::function<void(GameObject*)> listener) {
  // Ids count up and are not reused, so removing a listener that has already run erases nothing.
  const std::uint64_t id = nextListenerId++;
  destroyListeners.emplace(id, std::move(listener));
  return id;
}

void GameObject::RemoveDestroyListener(std::uint64_t id) { destroyListeners.erase(id); }

void GameObject::StartShutdown() { eventQueue.Post(StartGameObjectShutdown()); }

void GameObject::Remove() {
  if (state == GameObjectState::Released) {
    VANTORQ_LOG_WARN("gameobject '" << name << "' is already waiting for destruction");
    return;
  }
  VANTORQ_ASSERT(core != nullptr, "gameobject without core");
  if (core == nullptr) return;
  core->GetGameObjectList().RemoveGameObject(this);
}

void GameObject::HandleStartGameObjectShutdown(const StartGameObjectShutdown&) {
  // Only the state stops a second handshake: an object set active again by
  // the list runs it once more.
  if (state == GameObjectState::ShuttingDown || state == GameObjectState::Released) return;
  shuttingDown = true;
  // Set before the event goes out, so a second start posted in answer to it is stopped by the test
  // above.
  state = GameObjectState::ShuttingDown;
  eventQueue.Post(ShutdownComponentEvent());
  // Components that need time must have entered the map during the post above. Finished entries
  // stay in it, so if the last one completed during that post, Remove is not called a second time
  // here.
  if (shutdownWaitMap.empty()) Remove();
}

void GameObject::HandleWaitForComponentShutdown(const WaitForComponentShutdown& event) {
  // Null means still busy. A repeated wait leaves the existing entry alone, so it cannot undo a
  // completion.
  shutdownWaitMap.emplace(event.component, nullptr);
}

void GameObject::HandleComponentShutdownComplete(const ComponentShutdownComplete& event) {
  auto it = shutdownWaitMap.find(event.component);
  if (it == shutdownWaitMap.end()) {
    VANTORQ_LOG_WARN("component never called WaitForComponentShutdown");
    return;
  }
  if (it->second != nullptr) {
    VANTORQ_LOG_WARN("component already called ComponentShutdownComplete");
    return;
  }
  // A non-null value marks the component as done. With two waiting, the first completion leaves
  // one null and nothing happens; the second calls Remove.
  it->second = event.component;
  const bool allDone = std::all_of(shutdownWaitMap.begin(), shutdownWaitMap.end(),
                                   [](const auto& entry) { return entry.second != nullptr; });
  if (allDone) Remove();
}

}  // namespace vantorq
