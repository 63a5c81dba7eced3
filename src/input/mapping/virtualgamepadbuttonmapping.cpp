/*
 * Compares each axis value with the ranges for that axis and posts a button event when the value
 * crosses a border. Each range remembers its last value, so a stick held inside it gives one
 * press, however many axis events follow.
 */
#include "input/mapping/virtualgamepadbuttonmapping.h"

#include <algorithm>

namespace vantorq {

VirtualGamePadButtonMapping::VirtualGamePadButtonMapping(SystemEventQueueInterface* queue)
    : queue_(queue),
      // The "down" directions need nearly a full push; the triggers rest at -1.
      ranges_{{0, -1.0f, -0.1f, 0.0f, 100}, {0, 0.1f, 1.0f, 0.0f, 101},
              {1, -1.0f, -0.9f, 0.0f, 103}, {1, 0.1f, 1.0f, 0.0f, 102},
              {2, -1.0f, -0.1f, 0.0f, 104}, {2, 0.1f, 1.0f, 0.0f, 105},
              {3, -1.0f, -0.9f, 0.0f, 107}, {3, 0.1f, 1.0f, 0.0f, 106},
              {5, -0.9f, 1.0f, 0.0f, 109},  {4, -0.9f, 1.0f, 0.0f, 108}} {}

void VirtualGamePadButtonMapping::Transform(SystemEvent& event) {
  if (!event.Is(SystemEventType::JoystickAxis)) return;
  const std::int32_t axis = event.joystickAxis;
  const float raw = event.joystickAxisValue;
  const std::uint8_t joystick = event.axisJoystickId;
  for (auto& range : ranges_) {
    if (range.axis != axis) continue;
    // A raw value slightly beyond 1 would otherwise fall outside a range ending at 1 and count as
    // a release.
    const float value = std::clamp(raw, -1.0f, 1.0f);
    // Moving axis 0 from -0.5 to 0.5 releases button 100, then presses 101.
    const bool inside = range.low <= value && value <= range.high;
    const bool wasInside = range.low <= range.lastValue && range.lastValue <= range.high;
    range.lastValue = value;
    if (inside == wasInside) continue;
    SystemEvent button(SystemEventType::JoystickButton);
    button.buttonJoystickId = joystick;
    button.joystickButton = range.button;
    button.joystickButtonAction = inside ? 1 : 0;
    queue_->PostSystemEvent(button);
  }
}

}  // namespace vantorq
