#pragma once
// The visible beam of an instant ray shot: a start piece, a middle piece
// stretched to fit and an end piece of one atlas, laid along the object's x
// axis over the shot's length (ScaleObjectLength). It fades in, fades out when
// its object shuts down and holds the object until the fade-out has ended.
// Main thread only.

#include <cstdint>

#include "common/tween/tween.h"
#include "eventsystem/eventqueue.h"
#include "game/events/fightevents.h"
#include "game/gameobject/component.h"
#include "game/gameobject/gameobjectevents.h"
#include "graphics/util/textureatlas/textureatlas.h"

namespace vantorq {

namespace rendering {
class DefaultVerticeRenderer;
}

class HitRayBulletLineComponent : public GameComponent<HitRayBulletLineComponent> {
 public:
  // Throws for an unknown atlas id; an unknown frame name draws that piece
  // with no area.
  explicit HitRayBulletLineComponent(const ComponentCreationData& data);
  ~HitRayBulletLineComponent() override;

  void Update(float dt) override;
  // Lays the pieces out anew for the current length.
  void BuildLine();

  rendering::DefaultVerticeRenderer* GetNode() const { return node; }
  float GetLength() const { return length; }

 private:
  void OnShutdown(const ShutdownComponentEvent& event);
  void OnScale(const ScaleObjectLength& event);

  rendering::DefaultVerticeRenderer* node = nullptr;  // owned by the object's node
  TimedEase<float> fade;
  float fadeIn;
  float fadeOut;
  rendering::TextureAtlasFrame startFrame{};
  rendering::TextureAtlasFrame middleFrame{};
  rendering::TextureAtlasFrame endFrame{};
  bool shuttingDown = false;
  bool shutdownReported = false;
  float length = 0.0f;
  eventsystem::ScopedConnection shutdownConnection;
  eventsystem::ScopedConnection scaleConnection;
};

}  // namespace vantorq
