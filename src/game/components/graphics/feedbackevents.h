#pragma once
// Requests to the object's game feedback (spawned effects) and to the HUD.
// The feedback events are posted on the object's own queue; the HUD and
// overlay-text events are queued on the global queue.

#include <cstdint>
#include <string>
#include <utility>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "eventsystem/eventqueue.h"
#include "game/components/system/guievents.h"

namespace vantorq {

class SafeGameObjectPtr;

// Spawns the effect object named `effect` at the object (or at a bone of its
// skeleton); `spawned`, when given, is pointed at the new effect object.
struct VisualFeedbackEvent : eventsystem::Event<VisualFeedbackEvent> {
  VisualFeedbackEvent() = default;
  explicit VisualFeedbackEvent(std::string effectName) : effect(std::move(effectName)) {}
  VisualFeedbackEvent(std::string effectName, glm::vec2 at, float turn, std::string boneName,
                      bool follow, bool fixedRotation, SafeGameObjectPtr* out)
      : effect(std::move(effectName)),
        offset(at),
        angle(turn),
        bone(std::move(boneName)),
        followBone(follow),
        noRotation(fixedRotation),
        spawned(out) {}

  std::string effect;
  glm::vec2 offset{0.0f, 0.0f};  // pixels
  float angle = 0.0f;
  std::string bone;
  bool followBone = false;
  bool noRotation = false;
  SafeGameObjectPtr* spawned = nullptr;  // not owned; may be null
};

// Ends an effect spawned by VisualFeedbackEvent; with `remove` the effect
// object goes at once.
struct StopVisualFeedbackEvent : eventsystem::Event<StopVisualFeedbackEvent> {
  StopVisualFeedbackEvent() = default;
  StopVisualFeedbackEvent(SafeGameObjectPtr* target, bool removeIt)
      : effect(target), remove(removeIt) {}
  SafeGameObjectPtr* effect = nullptr;  // not owned
  bool remove = false;
};

// A floating text for the damage-number renderer, queued on the global queue:
// shown centred at the position, moved by the velocity over its lifetime and
// faded out at the end.
struct AddDamageOverlayText : eventsystem::Event<AddDamageOverlayText> {
  std::string text;
  glm::vec2 position{0.0f, 0.0f};                   // world pixels
  glm::vec2 velocity{0.0f, 0.0f};                   // pixels per second
  glm::vec4 color{255.0f, 255.0f, 255.0f, 255.0f};  // RGBA, 0 to 255
  std::uint16_t fontSize = 0;
  float lifetime = 0.0f;  // seconds
};

}  // namespace vantorq
