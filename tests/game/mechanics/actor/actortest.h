#pragma once
// What the actor tests share: a player object on a test core and components
// built through the registry, as an entity definition names them.

#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "game/gameobject/componentfactory.h"
#include "game/gameobject/gameobject.h"
#include "game/registry/componenttable.h"

namespace vantorq::test {

inline std::unique_ptr<GameObject> MakePlayerObject(CoreInterface& core,
                                                    glm::vec2 position = {0.0f, 0.0f}) {
  GameObjectCreationInfo info;
  info.core = &core;
  info.drawLayer = rendering::DrawLayer::Actor;
  info.position = position;
  return std::make_unique<GameObject>("player", "actor", info, 0);
}

// The object owns the new component; throws what its constructor throws.
template <typename T = ComponentBase>
T* AddThroughRegistry(GameObject& object, const std::string& key, const PropertyMap& properties) {
  ComponentFactory::SetTable(&ComponentRegistrationTable);
  ComponentCreationData data = object.MakeComponentCreationData();
  data.properties = &properties;
  data.componentName = &key;
  auto component = ComponentFactory::CreateComponent_(data);
  T* raw = dynamic_cast<T*>(component.get());
  object.AddComponent(std::move(component));
  return raw;
}

}  // namespace vantorq::test
