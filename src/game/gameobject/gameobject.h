#pragma once
// An entity of the world: a name, a type, a draw layer, an update group and
// the components that give it behaviour. It owns its components.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/gameobject/componentcreationdata.h"
#include "graphics/pipeline/drawlayer.h"

namespace vantorq {

class CoreInterface;
class GameObject;

enum class UpdateGroup : std::int32_t { Always = 0, Activated = 1 };

class ComponentBase {
 public:
  explicit ComponentBase(const ComponentCreationData& data)
      : core_(data.core),
        owner_(data.gameObject),
        name_(data.componentName ? *data.componentName : std::string()) {}
  virtual ~ComponentBase() = default;
  ComponentBase(const ComponentBase&) = delete;
  ComponentBase& operator=(const ComponentBase&) = delete;

  // Once every component of the object exists.
  virtual void OnComponentsCreated() {}
  virtual void Update(float /*dt*/) {}

  CoreInterface* GetCore() const { return core_; }
  GameObject* GetOwner() const { return owner_; }
  const std::string& GetName() const { return name_; }

 private:
  CoreInterface* core_;
  GameObject* owner_;
  std::string name_;
};

class GameObject {
 public:
  GameObject(std::uint64_t id, std::string entityType, std::string name, rendering::DrawLayer layer,
             UpdateGroup group, bool persistent);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  void AddComponent(std::unique_ptr<ComponentBase> component);
  void OnComponentsCreated();
  void Update(float dt);

  std::uint64_t GetId() const { return id_; }
  const std::string& GetEntityType() const { return entityType_; }
  const std::string& GetName() const { return name_; }
  rendering::DrawLayer GetLayer() const { return layer_; }
  UpdateGroup GetUpdateGroup() const { return group_; }
  bool IsPersistent() const { return persistent_; }
  const std::vector<std::unique_ptr<ComponentBase>>& GetComponents() const { return components_; }
  // The first component with the registered name, or null.
  ComponentBase* FindComponent(const std::string& name) const;

 private:
  std::uint64_t id_;
  std::string entityType_;
  std::string name_;
  rendering::DrawLayer layer_;
  UpdateGroup group_;
  bool persistent_;
  std::vector<std::unique_ptr<ComponentBase>> components_;
};

// Process-wide: system objects by their fixed ids.
class GlobalObjectRegistry {
 public:
  static GlobalObjectRegistry& Get();
  std::map<std::uint32_t, GameObject*> objects;
};

}  // namespace vantorq
