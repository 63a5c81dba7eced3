#pragma once
// Components that do all their work while they are created: each queues one
// global screen event and then does nothing for the rest of its life.

#include "game/gameobject/component.h"

namespace vantorq {

// Reads "strength" and "duration" and queues a ScreenShakeEvent at the
// object's world position.
class ScreenShakeComponent : public GameComponent<ScreenShakeComponent> {
 public:
  explicit ScreenShakeComponent(const ComponentCreationData& data);
  ~ScreenShakeComponent() override;
};

// Reads "duration" and "color" (components 0 to 255) and queues a
// ScreenFlashEvent with the colour scaled to 0 to 1.
class ScreenFlashComponent : public GameComponent<ScreenFlashComponent> {
 public:
  explicit ScreenFlashComponent(const ComponentCreationData& data);
  ~ScreenFlashComponent() override;
};

}  // namespace vantorq
