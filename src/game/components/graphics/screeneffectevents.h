#pragma once
// Global events that shake or flash the screen; the screen shake and screen
// overlay handlers hear them.

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "eventsystem/eventqueue.h"

namespace vantorq {

struct ScreenShakeEvent : eventsystem::Event<ScreenShakeEvent> {
  glm::vec2 position{0.0f, 0.0f};  // world position of the shake's source
  float strength = 0.0f;
  float duration = 0.0f;
};

struct ScreenFlashEvent : eventsystem::Event<ScreenFlashEvent> {
  float duration = 0.0f;
  glm::vec4 color{0.0f, 0.0f, 0.0f, 0.0f};  // components 0 to 1
};

// Shows the full-screen "damage taken" overlay once; heard by the screen
// overlay handler.
struct ShowDamageTakenOverlay : eventsystem::Event<ShowDamageTakenOverlay> {};

}  // namespace vantorq
