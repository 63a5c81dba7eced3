#pragma once
// Requests to the camera that follows the player, sent to the player object.

#include "eventsystem/eventqueue.h"

namespace vantorq {

class GameObject;

// Follow the target instead, smoothed over `followDelay` frames of 1/60 s,
// until the matching pop.
struct PushCameraTargetEvent : eventsystem::Event<PushCameraTargetEvent> {
  PushCameraTargetEvent() = default;
  PushCameraTargetEvent(GameObject* target, float followDelay)
      : target(target), followDelay(followDelay) {}
  GameObject* target = nullptr;
  float followDelay = 1.0f;
};

// Back to the previous target, from now on with this delay.
struct PopCameraTargetEvent : eventsystem::Event<PopCameraTargetEvent> {
  PopCameraTargetEvent() = default;
  explicit PopCameraTargetEvent(float followDelay) : followDelay(followDelay) {}
  float followDelay = 1.0f;
};

}  // namespace vantorq
