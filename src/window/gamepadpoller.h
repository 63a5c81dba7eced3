#pragma once
// Joysticks give no callbacks: their state is polled once per frame and every
// difference from the frame before becomes a system event (a device that
// appeared or went away, an axis that moved, a button that changed).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "input/systemevent.h"

namespace vantorq {

// What one joystick slot reports now.
struct JoystickReading {
  std::string name;  // empty when no device is in the slot
  std::vector<float> axes;
  std::vector<unsigned char> buttons;  // non-zero: pressed
};

class JoystickSource {
 public:
  virtual ~JoystickSource() = default;
  // Overwrites `reading`, reusing its storage.
  virtual void Read(int joystick, JoystickReading& reading) = 0;
};

// Pads that the platform knows as gamepads, in the game's layout: buttons A,
// B, X, Y, left and right bumper, back, start, left and right stick press,
// d-pad up, right, down, left; axes left X, left Y (up positive), right X,
// right Y (up positive), left and right trigger (resting at -1).
// `buttons` and `axes` are the platform's gamepad state (15 buttons with the
// guide button ninth, 6 axes with Y pointing down).
void MapGamepadToGameLayout(const unsigned char* buttons, const float* axes,
                            JoystickReading& reading);

// GLFW's joysticks; pads with a known mapping are reported in the game layout,
// others as the platform numbers them.
class GlfwJoystickSource : public JoystickSource {
 public:
  void Read(int joystick, JoystickReading& reading) override;
};

struct JoystickSlotState {
  std::string name;
  std::vector<float> axisValues;
  std::vector<bool> buttonStates;
};

class GamePadPoller {
 public:
  static constexpr int kSlots = 15;

  using Push = std::function<void(SystemEvent&)>;
  GamePadPoller(Push push, std::unique_ptr<JoystickSource> source);

  void Poll();

  const std::array<JoystickSlotState, kSlots>& GetSlots() const { return slots_; }

 private:
  Push push_;
  std::unique_ptr<JoystickSource> source_;
  std::array<JoystickSlotState, kSlots> slots_;
  JoystickReading reading_;  // kept so that polling allocates nothing
};

}  // namespace vantorq
