#pragma once
// Draws, while the AABB flag is set, the bounds and the origin of every
// object in view whose draw layer lies in the configured range, refilled just
// before each frame is rendered. It owns a drawing node on the scene overlay
// layer and hears system events with priority 0.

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
  const std::vector<GameObject*>& GetCandidates() const { return objects_; }

 private:
  void Clear_();

  rendering::DefaultVerticeRenderer* node_;  // owned by the object's node
  std::vector<GameObject*> objects_;         // whose outlines are drawn; not owned
};

}  // namespace vantorq
