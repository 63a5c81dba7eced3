#pragma once
// Helpers of the components that make scenery objects of their own (parallax
// layers, clouds, parallax groups) and keep them in their lists.

#include <string>

#include "common/math/geometry.h"
#include "game/gameobject/gameobject.h"
#include "graphics/scenegraph/visitor/cullingvisitor.h"

namespace vantorq {

// Ends an object that hangs under a transform its maker owns: the object keeps
// its place in the world without that transform (which may go before it), and
// leaves the list at the list's next change pass. One already leaving is left
// as it is.
inline void DetachAndRemove(GameObject* object) {
  if (object == nullptr || object->GetState() == GameObjectState::Released) return;
  object->DetachFromParent();
  object->Remove();
}

// The union of the node-local bounds drawn under the object's node; the empty
// box when it draws nothing.
inline AABB LocalDrawnBounds(GameObject* object) {
  rendering::CullingVisitor visitor(false);
  visitor.Visit(*object->GetObjectNode());
  return visitor.bounds;
}

}  // namespace vantorq
