#pragma once
// Which keys and mouse buttons are held, and since when.

#include <cstdint>
#include <map>

#include "input/systemevent.h"

namespace vantorq {

struct InputButtonState {
  std::int32_t pressed = 0;
  float pressTime = 0.0f;
  float releaseTime = 0.0f;
};

struct KeyboardInputState {
  float now = 0.0f;  // the owner's clock, seconds
  std::map<std::int32_t, InputButtonState> keys;

  // True when the event changed a key.
  bool OnSystemEvent(const SystemEvent& event);
};

struct MouseInputState {
  std::map<std::int32_t, InputButtonState> buttons;
  struct {
    float x = 0.0f;
    float y = 0.0f;  // from the bottom row
  } cursor;
  float now = 0.0f;

  // True for mouse button and cursor events.
  bool OnSystemEvent(const SystemEvent& event);
};

}  // namespace vantorq
