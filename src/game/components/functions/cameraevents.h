#pragma once
// Scripted scenes hand the camera to another object for a while and take it
// back; posted at once on the player's queue, whose camera follower hears them.

#include "eventsystem/eventqueue.h"

namespace vantorq {

class GameObject;

struct PushCameraTargetEvent : eventsystem::Event<PushCameraTargetEvent> {
  GameObject* target = nullptr;  // lives during the dispatch
  float followDelay = 0.0f;      // smoothing, frames of 1/60 s
};

struct PopCameraTargetEvent : eventsystem::Event<PopCameraTargetEvent> {
  float followDelay = 0.0f;
};

}  // namespace vantorq
