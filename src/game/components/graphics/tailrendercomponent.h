#pragma once
// A trail: a fading, narrowing strip of one atlas image along the positions
// its object passed through in the last lifeTime seconds. When the object
// begins to shut down, no new positions are recorded and the object stays
// until the whole strip has faded. Main thread only.

#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "eventsystem/eventqueue.h"
#include "game/gameobject/component.h"
#include "game/gameobject/gameobjectevents.h"
#include "graphics/util/textureatlas/textureatlas.h"

namespace vantorq {

namespace rendering {
class DefaultVerticeRenderer;
class Transform;
}  // namespace rendering

class TailRenderComponent : public GameComponent<TailRenderComponent> {
 public:
  struct TrailPoint {
    glm::vec2 position{0.0f, 0.0f};  // world pixels
    float time = 0.0f;               // the clock when recorded
  };

  // Throws for an unknown atlas id; an unknown image gives an all-zero frame.
  explicit TailRenderComponent(const ComponentCreationData& data);
  ~TailRenderComponent() override;

  void Update(float dt) override;

  const std::vector<TrailPoint>& GetPoints() const { return points; }
  rendering::DefaultVerticeRenderer* GetNode() const { return node; }
  bool IsCompleted() const { return completed; }

 private:
  void OnShutdown(const ShutdownComponentEvent& event);
  void Record(glm::vec2 position);
  void Rebuild();
  // 1 while a point is young, falling to 0 at lifeTime.
  float Fade(float age) const;

  float tailWidth;
  float falloffStartTime;
  float lifeTime;
  float tailWidthFalloffFactor;
  rendering::TextureAtlasFrame frame{};
  float clock = 0.0f;
  bool shuttingDown = false;
  bool completed = false;
  std::vector<TrailPoint> points;
  glm::vec2 lastPosition{0.0f, 0.0f};
  std::unique_ptr<rendering::Transform> ownTransform;  // identity: vertices are in world space
  rendering::DefaultVerticeRenderer* node = nullptr;   // owned by the object's node
  eventsystem::ScopedConnection shutdownConnection;
};

}  // namespace vantorq
