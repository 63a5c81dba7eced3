#include "game/gameobject/gameobject.h"

namespace vantorq {

GameObject::GameObject(std::uint64_t id, std::string entityType, std::string name,
                       rendering::DrawLayer layer, UpdateGroup group, bool persistent)
    : id_(id),
      entityType_(std::move(entityType)),
      name_(std::move(name)),
      layer_(layer),
      group_(group),
      persistent_(persistent) {}

GameObject::~GameObject() {
  // Components go last first, so that later ones may rely on earlier ones.
  while (!components_.empty()) components_.pop_back();
}

void GameObject::AddComponent(std::unique_ptr<ComponentBase> component) {
  components_.push_back(std::move(component));
}

void GameObject::OnComponentsCreated() {
  for (auto& component : components_) component->OnComponentsCreated();
}

void GameObject::Update(float dt) {
  for (auto& component : components_) component->Update(dt);
}

ComponentBase* GameObject::FindComponent(const std::string& name) const {
  for (const auto& component : components_) {
    if (component->GetName() == name) return component.get();
  }
  return nullptr;
}

GlobalObjectRegistry& GlobalObjectRegistry::Get() {
  static GlobalObjectRegistry registry;
  return registry;
}

}  // namespace vantorq
