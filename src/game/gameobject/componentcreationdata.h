#pragma once
// The record every component constructor takes. It only borrows: everything
// it points to outlives the constructor call it is made for.

#include <string>
#include <unordered_map>

#include "common/enums/drawlayer.h"

namespace vantorq {

class CoreInterface;
class GameObject;
struct ObjectShape;
struct EntityBlueprint;
namespace rendering {
class Transform;
class BaseNode;
}  // namespace rendering

using PropertyMap = std::unordered_map<std::string, std::string>;

struct ComponentCreationData {
  CoreInterface* core = nullptr;
  GameObject* gameObject = nullptr;
  rendering::Transform* transform = nullptr;
  // The object's "<object_node>", where components attach their drawing nodes.
  rendering::BaseNode* objectNode = nullptr;
  rendering::DrawLayer drawLayer = rendering::DrawLayer::Light;
  const PropertyMap* properties = nullptr;
  // The registry key, "@" and the class name.
  const std::string* componentName = nullptr;
  const ObjectShape* shape = nullptr;
  const EntityBlueprint* blueprint = nullptr;
};

}  // namespace vantorq
