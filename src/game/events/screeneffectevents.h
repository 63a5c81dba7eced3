#pragma once
// Global events that shake, flash or fade the screen, zoom the camera and
// change the ambient light; the screen shake, screen overlay, camera zoom and
// ambient light handlers hear them.

#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "eventsystem/eventqueue.h"
#include "game/valueparsing/namedenums.h"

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

// Fades the screen's overlay to `color` (RGBA 0 to 1), from `from` when given,
// else from where it stands.
struct ScreenFadeEvent : eventsystem::Event<ScreenFadeEvent> {
  glm::vec4 color{0.0f, 0.0f, 0.0f, 0.0f};
  float duration = 0.0f;
  TweenEquation tween = TweenEquation::linear;
  std::optional<glm::vec4> from;
};

struct SetCameraZoomEvent : eventsystem::Event<SetCameraZoomEvent> {
  float zoom = 1.0f;
  float duration = 0.0f;
  TweenEquation tween = TweenEquation::linear;
};

// Fades the scene's ambient light to `color` over `duration` seconds.
struct SetAmbientLightEvent : eventsystem::Event<SetAmbientLightEvent> {
  glm::vec3 color{0.0f, 0.0f, 0.0f};
  float duration = 0.0f;
  TweenEquation tween = TweenEquation::linear;
};

// Shows the full-screen "damage taken" overlay once; heard by the screen
// overlay handler.
struct ShowDamageTakenOverlay : eventsystem::Event<ShowDamageTakenOverlay> {};

// Ends every shake at once; the view is back in place in the same frame.
struct StopScreenShakeEvent : eventsystem::Event<StopScreenShakeEvent> {};

}  // namespace vantorq
