/*
 * Folds key, mouse button and cursor events into records that can be polled later. Press and
 * release times are copied from `now`, so the owner has to advance it before passing events on.
 */
#include "input/mapping/inputstate.h"

namespace vantorq {

bool KeyboardInputState::OnSystemEvent(const SystemEvent& event) {
  if (!event.Is(SystemEventType::Key)) return false;
  if (event.KeyAction() == InputAction::Press) {
    keys[event.key] = {1, now, 0.0f};
    return true;
  }
  if (event.KeyAction() == InputAction::Release) {
    keys[event.key] = {0, 0.0f, now};
    return true;
  }
  // A key repeat ends here and leaves pressTime at the first press.
  return false;
}

bool MouseInputState::OnSystemEvent(const SystemEvent& event) {
  if (event.Is(SystemEventType::MouseButton)) {
    if (event.mouseAction == 1)
      buttons[event.mouseButton] = {1, now, 0.0f};
    else
      buttons[event.mouseButton] = {0, 0.0f, now};
    return true;
  }
  if (event.Is(SystemEventType::CursorPos)) {
    cursor.x = static_cast<float>(event.x);
    cursor.y = static_cast<float>(event.y);
    return true;
  }
  return false;
}

}  // namespace vantorq
