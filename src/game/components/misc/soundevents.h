#pragma once
// Sounds requested of an object's sound object: posted on the object's own
// queue, answered at once by its SoundObjectComponent. Ids are the sound
// data's 32-bit ids.

#include <cstdint>

#include "eventsystem/eventqueue.h"

namespace vantorq {

struct WWisePlayEvent : eventsystem::Event<WWisePlayEvent> {
  WWisePlayEvent() = default;
  explicit WWisePlayEvent(std::uint32_t id) : eventId(id) {}
  std::uint32_t eventId = 0;
};

struct WWiseSetSwitch : eventsystem::Event<WWiseSetSwitch> {
  WWiseSetSwitch() = default;
  WWiseSetSwitch(std::uint32_t group, std::uint32_t state) : switchGroup(group), switchId(state) {}
  std::uint32_t switchGroup = 0;
  std::uint32_t switchId = 0;
};

struct WWiseSetRTPC : eventsystem::Event<WWiseSetRTPC> {
  WWiseSetRTPC() = default;
  WWiseSetRTPC(std::uint32_t id, float to) : parameter(id), value(to) {}
  std::uint32_t parameter = 0;
  float value = 0.0f;
};

}  // namespace vantorq
