#pragma once
// Sounds requested of an object's sound object, posted on the object's own
// queue and answered at once by its SoundObjectComponent; or of the game as a
// whole, on the global queue, answered by the GlobalSoundHandlerComponent.
// Ids are the sound data's 32-bit ids (soundengine::GetIDFromString of a
// name).

#include <cstdint>

#include "eventsystem/eventqueue.h"

namespace vantorq {

struct WWisePlayEvent : eventsystem::Event<WWisePlayEvent> {
  WWisePlayEvent() = default;
  explicit WWisePlayEvent(std::uint32_t id) : eventId(id) {}
  std::uint32_t eventId = 0;
};

struct WWisePlayTrigger : eventsystem::Event<WWisePlayTrigger> {
  WWisePlayTrigger() = default;
  explicit WWisePlayTrigger(std::uint32_t id) : triggerId(id) {}
  std::uint32_t triggerId = 0;
};

// A state is global: every object hears the group's value.
struct WWiseSetState : eventsystem::Event<WWiseSetState> {
  WWiseSetState() = default;
  WWiseSetState(std::uint32_t group, std::uint32_t state) : stateGroupId(group), stateId(state) {}
  std::uint32_t stateGroupId = 0;
  std::uint32_t stateId = 0;
};

// A switch is the receiving object's own.
struct WWiseSetSwitch : eventsystem::Event<WWiseSetSwitch> {
  WWiseSetSwitch() = default;
  WWiseSetSwitch(std::uint32_t group, std::uint32_t state)
      : switchGroupId(group), switchStateId(state) {}
  std::uint32_t switchGroupId = 0;
  std::uint32_t switchStateId = 0;
};

struct WWiseSetRTPC : eventsystem::Event<WWiseSetRTPC> {
  WWiseSetRTPC() = default;
  WWiseSetRTPC(std::uint32_t id, float to) : rtpcId(id), value(to) {}
  std::uint32_t rtpcId = 0;
  float value = 0.0f;
};

// Stops one playing instance, or with 0 every sound of the receiver. Heard by
// the global sound handler only.
struct WWiseStopEvent : eventsystem::Event<WWiseStopEvent> {
  WWiseStopEvent() = default;
  explicit WWiseStopEvent(std::uint32_t id) : playingId(id) {}
  std::uint32_t playingId = 0;
};

}  // namespace vantorq
