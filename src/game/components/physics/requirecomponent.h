#pragma once
// The sibling a component cannot work without, created before it on the same
// object; otherwise the error every such component throws.

#include "common/platform/runtimeerror.h"
#include "game/gameobject/gameobject.h"

namespace vantorq {

template <typename T>
T* RequireComponent(GameObject* object, const char* requester, const char* componentName) {
  T* component = object != nullptr ? object->GetComponent<T>() : nullptr;
  if (component == nullptr) {
    VANTORQ_THROW("'" << requester << "' requests component '" << componentName
                      << "', either missing or components specified in wrong order");
  }
  return component;
}

}  // namespace vantorq
