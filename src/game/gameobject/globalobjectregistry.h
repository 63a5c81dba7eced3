#pragma once
// The few references the whole game shares: the system objects by id, the
// player and the debug drawing component. Entries made through the Register
// operations go away with their objects, so nothing here dangles.

#include <cstdint>
#include <unordered_map>

#include "game/gameobject/safegameobjectptr.h"

namespace vantorq {

class DebugRenderComponent;
class GameObject;

class GlobalObjectRegistry {
 public:
  static GlobalObjectRegistry& Get();
  // The object registered under the id, or null.
  static GameObject* GetSystemObject(std::uint32_t id);

  GlobalObjectRegistry() = default;
  ~GlobalObjectRegistry();
  GlobalObjectRegistry(const GlobalObjectRegistry&) = delete;
  GlobalObjectRegistry& operator=(const GlobalObjectRegistry&) = delete;

  // Registers the object under the id until the object is destroyed.
  void RegisterSystemObject(std::uint32_t id, GameObject* object);
  // Keeps the component until its object is destroyed.
  void RegisterDebugRenderComponent(DebugRenderComponent* component, GameObject* owner);
  // Forgets the component when it is the registered one (a component can go
  // before its object).
  void UnregisterDebugRenderComponent(const DebugRenderComponent* component);

  std::unordered_map<std::uint32_t, GameObject*> objects;
  SafeGameObjectPtr player;
  DebugRenderComponent* debugRenderComponent = nullptr;

 private:
  void Unregister_(GameObject* object);

  GameObject* debugRenderOwner_ = nullptr;
  // The destroy listener this registry holds on each object it watches.
  std::unordered_map<GameObject*, std::uint64_t> listeners_;
};

}  // namespace vantorq
