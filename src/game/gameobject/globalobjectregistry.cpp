/*
 * Holds plain pointers to shared objects and clears them through destroy listeners. Both Register
 * operations add at most one listener per object, noted in listeners_, and its call to Unregister_
 * removes whatever the registry holds for that object.
 */
#include "game/gameobject/globalobjectregistry.h"

#include "game/gameobject/gameobject.h"

namespace vantorq {

// Built on the first call and shared from then on.
GlobalObjectRegistry& GlobalObjectRegistry::Get() {
  static GlobalObjectRegistry registry;
  return registry;
}

GameObject* GlobalObjectRegistry::GetSystemObject(std::uint32_t id) {
  const auto& objects = Get().objects;
  auto it = objects.find(id);
  return it != objects.end() ? it->second : nullptr;
}

GlobalObjectRegistry::~GlobalObjectRegistry() {
  player.Reset();
  // Objects still alive must not call back into a registry that is gone.
  for (const auto& [object, id] : listeners_) object->RemoveDestroyListener(id);
}

void GlobalObjectRegistry::RegisterSystemObject(std::uint32_t id, GameObject* object) {
  // A later registration under the same id replaces the earlier one; a null object makes the id
  // read as null.
  objects[id] = object;
  // One listener serves an object registered under several ids, since Unregister_ searches by
  // pointer and not by id.
  if (object == nullptr || listeners_.count(object) != 0) return;
  listeners_.emplace(object,
                     object->AddDestroyListener([this](GameObject* gone) { Unregister_(gone); }));
}

void GlobalObjectRegistry::RegisterDebugRenderComponent(DebugRenderComponent* component,
                                                        GameObject* owner) {
  debugRenderComponent = component;
  debugRenderOwner_ = owner;
  if (owner == nullptr || listeners_.count(owner) != 0) return;
  listeners_.emplace(owner,
                     owner->AddDestroyListener([this](GameObject* gone) { Unregister_(gone); }));
}

void GlobalObjectRegistry::UnregisterDebugRenderComponent(const DebugRenderComponent* component) {
  // A component that has already been replaced must not clear its successor.
  if (component == nullptr || debugRenderComponent != component) return;
  debugRenderComponent = nullptr;
  debugRenderOwner_ = nullptr;
}

void GlobalObjectRegistry::Unregister_(GameObject* object) {
  // Forgetting the listener keeps the destructor from calling into the destroyed object, and lets
  // a new object at the same address be watched afresh.
  listeners_.erase(object);
  for (auto it = objects.begin(); it != objects.end();) {
    if (it->second == object)
      it = objects.erase(it);
    else
      ++it;
  }
  if (debugRenderOwner_ == object) {
    debugRenderComponent = nullptr;
    debugRenderOwner_ = nullptr;
  }
}

}  // namespace vantorq
