#pragma once
// Fades its object's scene node in after creation and out when the object
// shuts down, holding the object's removal until the fade-out has run.

#include "game/gameobject/component.h"
#include "game/gameobject/gameobjectevents.h"

namespace vantorq {

class FadeComponent : public GameComponent<FadeComponent> {
 public:
  explicit FadeComponent(const ComponentCreationData& data);

  void Update(float dt) override;
  void OnShutdownComponent(const ShutdownComponentEvent& event);

  float fadeIn = 0.0f;
  float fadeOut = 0.0f;  // seconds from full opacity
  // Linear from `from` to `to` over `duration`.
  float from = 0.0f;
  float to = 0.0f;
  float duration = 1.0f;
  float elapsed = 0.0f;
  bool fadingOut = false;
  bool finished = true;
  bool completionSent = true;
};

}  // namespace vantorq
