#pragma once
// The sibling a component cannot work without, created before it on the same
// object; otherwise the error every such component throws.

#include "common/platform/runtimeerror.h"
#include "game/gameobject/gameobject.h"

namespace vantorq {

[[noreturn]] inline void ThrowMissingComponent(const char* requester, const char* componentName) {
  VANTORQ_THROW("'" << requester << "' requests component '" << componentName
                    << "', either missing or components specified in wrong order");
}

template <typename T>
T* RequireComponent(GameObject* object, const char* requester, const char* componentName) {
  T* component = object != nullptr ? object->GetComponent<T>() : nullptr;
  if (component == nullptr) ThrowMissingComponent(requester, componentName);
  return component;
}

// The same for a sibling of exactly the class T (a derived class does not do).
template <typename T>
void RequireExactComponent(GameObject* object, const char* requester, const char* componentName) {
  if (object == nullptr || !object->HasComponent<T>()) {
    ThrowMissingComponent(requester, componentName);
  }
}

}  // namespace vantorq
