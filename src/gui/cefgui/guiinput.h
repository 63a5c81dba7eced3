#pragma once
// Window input as the browser receives it: mouse and key events with the
// browser's modifier flags and Windows key codes.

#include <cstdint>
#include <optional>

#include "input/mapping/inputstate.h"
#include "input/systemevent.h"

namespace vantorq {

enum GuiEventFlags : std::uint32_t {
  kGuiFlagCapsLockOn = 1,
  kGuiFlagShiftDown = 2,
  kGuiFlagControlDown = 4,
  kGuiFlagAltDown = 8,
  kGuiFlagLeftMouseButton = 16,
  kGuiFlagMiddleMouseButton = 32,
  kGuiFlagRightMouseButton = 64,
  kGuiFlagNumLockOn = 256,
  kGuiFlagIsKeyPad = 512,
  kGuiFlagIsLeft = 1024,
  kGuiFlagIsRight = 2048,
};

struct GuiInputEvent {
  enum class Kind { MouseMove, MouseDown, MouseUp, MouseWheel, RawKeyDown, KeyUp, Char };
  Kind kind = Kind::MouseMove;
  std::int32_t x = 0;  // pixels, y from the top
  std::int32_t y = 0;
  std::int32_t wheelDeltaY = 0;  // notches x 120
  std::int32_t clickCount = 0;
  std::int32_t windowsKeyCode = 0;
  std::int32_t glfwKey = 0;
  std::uint32_t codepoint = 0;
  std::uint32_t modifiers = 0;
  bool operator==(const GuiInputEvent&) const = default;
};

// What the translation needs besides the event.
struct GuiInputContext {
  const KeyboardInputState* keyboard = nullptr;
  const MouseInputState* mouse = nullptr;
  std::int32_t cursorX = 0;  // y from the bottom, as window events carry it
  std::int32_t cursorY = 0;
  std::int32_t framebufferHeight = 0;
  bool capsLock = false;
  bool numLock = false;
};

std::uint32_t GetGuiKeyModifiers(const GuiInputContext& context, std::int32_t key);
std::uint32_t GetGuiMouseModifiers(const GuiInputContext& context);
// The browser event of a window event (after the states have recorded it),
// none for events the browser does not get.
std::optional<GuiInputEvent> TranslateGuiInput(const SystemEvent& event,
                                               const GuiInputContext& context);

}  // namespace vantorq
