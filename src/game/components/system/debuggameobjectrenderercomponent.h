#pragma once
// Draws the outlines of game objects for debugging. It owns a drawing node on
// the scene overlay layer and hears system events with priority 0.

#include <vector>

#include "game/gameobject/component.h"
#include "input/systemeventqueue.h"

namespace vantorq {

namespace rendering {
class DefaultVerticeRenderer;
}

class DebugGameObjectRendererComponent : public GameComponent<DebugGameObjectRendererComponent>,
                                         public SystemEventHandler {
 public:
  explicit DebugGameObjectRendererComponent(const ComponentCreationData& data);
  ~DebugGameObjectRendererComponent() override;

  void OnSystemEvent(SystemEvent& event) override;

  rendering::DefaultVerticeRenderer* GetNode() const { return node_; }

 private:
  rendering::DefaultVerticeRenderer* node_;  // owned by the object's node
  std::vector<GameObject*> objects_;         // whose outlines are drawn; not owned
};

}  // namespace vantorq
