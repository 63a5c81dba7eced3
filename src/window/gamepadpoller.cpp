/*
 * Turns joystick state into events by comparing what a source reads now with what each slot held
 * at the last poll. Poll goes through the slots in order and reuses one reading for them, so
 * nothing may keep a reference to it beyond its slot. Within a slot the connection event is pushed
 * first, then axes, then buttons, so a receiver hears of a device before its input.
 */
#include "window/gamepadpoller.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cmath>

namespace vantorq {

void MapGamepadToGameLayout(const unsigned char* buttons, const float* axes,
                            JoystickReading& reading) {
  // The guide button (8) has no place in the game's layout.
  static constexpr int kFromPlatform[14] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14};
  reading.buttons.resize(14);
  // Leaving out 8 moves the later buttons down by one: platform button 9 lands at index 8 and 14
  // at index 13, while 0 to 7 keep their places.
  for (int i = 0; i < 14; ++i) reading.buttons[i] = buttons[kFromPlatform[i]];
  // Both stick Y axes change sign, so a stick pushed up, -1 on the platform, reads 1 here.
  reading.axes = {axes[0], -axes[1], axes[2], -axes[3], axes[4], axes[5]};
}

void GlfwJoystickSource::Read(int joystick, JoystickReading& reading) {
  reading.name.clear();
  reading.axes.clear();
  reading.buttons.clear();
  const char* name = glfwGetJoystickName(joystick);
  if (name == nullptr) return;
  reading.name = name;
  GLFWgamepadstate state;
  // When the gamepad state cannot be read, control falls through to the raw axes and buttons
  // below.
  if (glfwJoystickIsGamepad(joystick) == GLFW_TRUE && glfwGetGamepadState(joystick, &state)) {
    MapGamepadToGameLayout(state.buttons, state.axes, reading);
    return;
  }
  int count = 0;
  const float* axes = glfwGetJoystickAxes(joystick, &count);
  if (axes != nullptr) reading.axes.assign(axes, axes + count);
  const unsigned char* buttons = glfwGetJoystickButtons(joystick, &count);
  if (buttons != nullptr) reading.buttons.assign(buttons, buttons + count);
}

GamePadPoller::GamePadPoller(Push push, std::unique_ptr<JoystickSource> source)
    : push_(std::move(push)), source_(std::move(source)) {}

void GamePadPoller::Poll() {
  for (int i = 0; i < kSlots; ++i) {
    JoystickSlotState& slot = slots_[i];
    source_->Read(i, reading_);
    const JoystickReading& reading = reading_;
    const auto id = static_cast<std::uint8_t>(i);
    if (reading.name.empty()) {
      if (!slot.name.empty()) {
        // The stored axes and buttons stay for a device that comes back.
        SystemEvent event(SystemEventType::JoystickConnection);
        event.joystickName = slot.name;
        event.joystickId = id;
        event.joystickConnected = false;
        push_(event);
        // Clearing the name makes the loss reported once; the next poll finds the slot already
        // empty.
        slot.name.clear();
      }
      continue;
    }
    if (reading.name != slot.name) {
      SystemEvent event(SystemEventType::JoystickConnection);
      event.joystickName = reading.name;
      event.joystickId = id;
      event.joystickConnected = true;
      push_(event);
      slot.name = reading.name;
    }
    // New axes start at 0, so a trigger resting at -1 sends an event at its first poll, while a
    // centred stick at 0 sends none.
    slot.axisValues.resize(reading.axes.size(), 0.0f);
    for (std::size_t j = 0; j < reading.axes.size(); ++j) {
      const float value = reading.axes[j];
      // No dead zone here; a value that is not a number always counts.
      if (value != slot.axisValues[j] || std::isnan(value)) {
        SystemEvent event(SystemEventType::JoystickAxis);
        event.axisJoystickId = id;
        event.joystickAxis = static_cast<std::int32_t>(j);
        event.joystickAxisValue = value;
        push_(event);
      }
      slot.axisValues[j] = value;
    }
    slot.buttonStates.resize(reading.buttons.size(), false);
    for (std::size_t j = 0; j < reading.buttons.size(); ++j) {
      const bool pressed = reading.buttons[j] != 0;
      if (pressed != slot.buttonStates[j]) {
        SystemEvent event(SystemEventType::JoystickButton);
        event.buttonJoystickId = id;
        event.joystickButton = static_cast<std::int32_t>(j);
        event.joystickButtonAction = pressed ? 1 : 0;
        push_(event);
      }
      slot.buttonStates[j] = pressed;
    }
  }
}

}  // namespace vantorq
