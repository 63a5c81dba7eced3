#pragma once
// Global events that shake or flash the screen; the screen shake and screen
// overlay handlers hear them.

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

// Ends every shake at once; the view is back in place in the same frame.
struct StopScreenShakeEvent : eventsystem::Event<StopScreenShakeEvent> {};

// The image of damage taken flashes up over the game.
struct ShowDamageTakenOverlay : eventsystem::Event<ShowDamageTakenOverlay> {};

// Fades the whole screen, the interface included, to a colour; without a
// start colour from wherever the running fade stands.
struct ScreenFadeEvent : eventsystem::Event<ScreenFadeEvent> {
  ScreenFadeEvent() = default;
  ScreenFadeEvent(glm::vec4 target, float duration, TweenEquation equation,
                  std::optional<glm::vec4> start = std::nullopt)
      : target(target), duration(duration), equation(equation), start(start) {}
  glm::vec4 target{0.0f, 0.0f, 0.0f, 0.0f};
  float duration = 0.0f;
  TweenEquation equation = TweenEquation::linear;
  std::optional<glm::vec4> start;
};

// Eases the scene's ambient light colour to a colour.
struct SetAmbientLightEvent : eventsystem::Event<SetAmbientLightEvent> {
  SetAmbientLightEvent() = default;
  SetAmbientLightEvent(glm::vec3 color, float duration, TweenEquation equation)
      : color(color), duration(duration), equation(equation) {}
  glm::vec3 color{0.0f, 0.0f, 0.0f};
  float duration = 0.0f;
  TweenEquation equation = TweenEquation::linear;
};

// Eases the camera view's zoom factor to a zoom.
struct SetCameraZoomEvent : eventsystem::Event<SetCameraZoomEvent> {
  SetCameraZoomEvent() = default;
  SetCameraZoomEvent(float zoom, float duration, TweenEquation equation)
      : zoom(zoom), duration(duration), equation(equation) {}
  float zoom = 1.0f;
  float duration = 0.0f;
  TweenEquation equation = TweenEquation::linear;
};

// A world has been built and its play starts.
struct WorldLoadDone : eventsystem::Event<WorldLoadDone> {};

}  // namespace vantorq
