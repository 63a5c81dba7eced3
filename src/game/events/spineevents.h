#pragma once
// Events of the skeletal-animation graphics component, on its object's queue.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "eventsystem/eventqueue.h"
#include "game/valueparsing/namedenums.h"
#include "graphics/systems/spine/spineanimation.h"

namespace vantorq {

using rendering::SpineAnimationTrack;

struct SetAnimationEvent : eventsystem::Event<SetAnimationEvent> {
  SetAnimationEvent() = default;
  // The animation at once on track 0, with the object's mix and time scale.
  SetAnimationEvent(std::string name, bool looped) : animation(std::move(name)), loop(looped) {}

  std::string animation;
  bool loop = false;
  bool queue = false;
  SpineAnimationTrack track = 0;
  // The track is cleared once this entry completes (unless it loops or has a successor).
  bool clearWhenComplete = false;
  bool clearTrack = false;
  float mix = -1.0f;       // -1: the object's mix for the pair
  float timeScale = 1.0f;  // 1: unchanged
};

// Plays the animation once on the track, then returns the track to what it
// was playing (with that entry's loop flag).
struct PushAnimationEvent : eventsystem::Event<PushAnimationEvent> {
  PushAnimationEvent() = default;
  explicit PushAnimationEvent(std::string name, float mixDuration = -1.0f, float scale = 1.0f)
      : animation(std::move(name)), mix(mixDuration), timeScale(scale) {}

  std::string animation;
  SpineAnimationTrack track = 0;
  float mix = -1.0f;       // -1: the object's mix for the pair
  float timeScale = 1.0f;  // 1: unchanged
};

struct ClearAnimationTrackEvent : eventsystem::Event<ClearAnimationTrackEvent> {
  SpineAnimationTrack track = 0;
};

struct SetObjectDirectionEvent : eventsystem::Event<SetObjectDirectionEvent> {
  ObjectDirection direction = ObjectDirection::Neutral;
};

struct SetAnimationFlipEvent : eventsystem::Event<SetAnimationFlipEvent> {
  std::int32_t flipX = 0;
  std::int32_t flipY = 0;
};

// Every event of the skeleton's animation state, dispatched at once. The
// pointers belong to the runtime and live only during the dispatch.
struct SpineTimelineEvent : eventsystem::Event<SpineTimelineEvent> {
  spine::AnimationState* state = nullptr;
  spine::EventType type = spine::EventType::kStart;
  spine::TrackEntry* entry = nullptr;
  spine::Event* event = nullptr;  // only for kEvent

  // A completion of the named animation (exact bytes).
  bool IsAnimationComplete(std::string_view name) const {
    return type == spine::EventType::kComplete && entry != nullptr && entry->animation != nullptr &&
           entry->animation->name == name;
  }
};

}  // namespace vantorq
