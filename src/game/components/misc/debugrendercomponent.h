#pragma once
// The one place for debug geometry of the current frame: a vertex list drawn
// as triangles on the debug overlay, emptied at every frame's start. Other
// components find it through the global object registry (while it lives) and
// append to its node's vertices, then call the node's UpdateBounds.

#include "game/gameobject/component.h"
#include "input/systemeventqueue.h"

namespace vantorq {

namespace rendering {
class DefaultVerticeRenderer;
}

class DebugRenderComponent : public GameComponent<DebugRenderComponent>, public SystemEventHandler {
 public:
  explicit DebugRenderComponent(const ComponentCreationData& data);
  // Takes its node out of the object's node and leaves the registry.
  ~DebugRenderComponent() override;

  // Frame begin (stage 0) empties the list; every event passes on.
  void OnSystemEvent(SystemEvent& event) override;

  rendering::DefaultVerticeRenderer* GetNode() const { return node_; }

 private:
  rendering::DefaultVerticeRenderer* node_;  // owned by the object's node
};

}  // namespace vantorq
