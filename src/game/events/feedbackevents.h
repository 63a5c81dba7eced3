#pragma once
// Requests to the object's game feedback (spawned effects) and to the HUD.
// The feedback events are posted on the object's own queue; the HUD and
// overlay-text events are queued on the global queue.

#include <cstdint>
#include <string>
#include <utility>

#include <glm/gtc/type_precision.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "eventsystem/eventqueue.h"
#include "game/events/guievents.h"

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

// Floating texts of the damage-number renderer, queued on the global queue.
// Each starts with its horizontal centre at `position`, moves by `travel`
// over its lifetime (the whole distance, not per second) and fades out
// during its last 0.2 s.
struct AddDamageOverlayNumber : eventsystem::Event<AddDamageOverlayNumber, 0> {
  std::int32_t damage = 0;
  glm::vec2 position{0.0f, 0.0f};         // world pixels
  glm::u8vec4 color{255, 255, 255, 255};  // RGBA
  std::uint16_t fontSize = 0;
  float duration = 0.0f;  // seconds
};

struct AddDamageOverlayText : eventsystem::Event<AddDamageOverlayText, 0> {
  std::string text;                                 // UTF-8
  glm::vec2 position{0.0f, 0.0f};                   // world pixels
  glm::vec2 travel{0.0f, 0.0f};                     // pixels over the lifetime
  glm::vec4 color{255.0f, 255.0f, 255.0f, 255.0f};  // RGBA, 0 to 255
  std::uint16_t fontSize = 0;
  float duration = 0.0f;  // seconds
};

}  // namespace vantorq
