/*
 * Turns one window event into one browser event, or into nothing. The caller records the event in
 * the key and mouse states first, since the modifier flags are read from those states and not from
 * the event. Positions are flipped from bottom-up to top-down rows on the way. Nothing is stored
 * here: the result depends only on the event and the context.
 */
#include "gui/cefgui/guiinput.h"

#include "common/platform/platform.h"

namespace vantorq {

namespace {

// A missing state map or a code never recorded counts as not held, so a context without keyboard
// or mouse still works.
bool Held(const std::map<std::int32_t, InputButtonState>* states, std::int32_t code) {
  if (states == nullptr) return false;
  const auto it = states->find(code);
  return it != states->end() && it->second.pressed == 1;
}

const std::map<std::int32_t, InputButtonState>* Keys(const GuiInputContext& context) {
  return context.keyboard != nullptr ? &context.keyboard->keys : nullptr;
}

std::uint32_t SharedModifiers(const GuiInputContext& context) {
  std::uint32_t flags = 0;
  if (context.capsLock) flags |= kGuiFlagCapsLockOn;
  // Each pair is the left and the right key of one modifier; either one sets the flag.
  if (Held(Keys(context), 340) || Held(Keys(context), 344)) flags |= kGuiFlagShiftDown;
  if (Held(Keys(context), 341) || Held(Keys(context), 345)) flags |= kGuiFlagControlDown;
  if (Held(Keys(context), 342) || Held(Keys(context), 346)) flags |= kGuiFlagAltDown;
  if (context.numLock) flags |= kGuiFlagNumLockOn;
  return flags;
}

}  // namespace

// Because the states are already updated, pressing the left Shift (340) reports itself: 2 for
// Shift plus 1024 for the left side, 1026 in all. On its release only 1024 remains, if the other
// Shift is up and no other modifier is on.
std::uint32_t GetGuiKeyModifiers(const GuiInputContext& context, std::int32_t key) {
  std::uint32_t flags = SharedModifiers(context);
  if (key >= 320 && key <= 336) flags |= kGuiFlagIsKeyPad;
  if (key >= 340 && key <= 343) flags |= kGuiFlagIsLeft;
  if (key >= 344 && key <= 347) flags |= kGuiFlagIsRight;
  return flags;
}

std::uint32_t GetGuiMouseModifiers(const GuiInputContext& context) {
  std::uint32_t flags = SharedModifiers(context);
  const auto* buttons = context.mouse != nullptr ? &context.mouse->buttons : nullptr;
  // The order is not numeric: button 1 is the right one and button 2 the middle one.
  if (Held(buttons, 0)) flags |= kGuiFlagLeftMouseButton;
  if (Held(buttons, 2)) flags |= kGuiFlagMiddleMouseButton;
  if (Held(buttons, 1)) flags |= kGuiFlagRightMouseButton;
  return flags;
}

std::optional<GuiInputEvent> TranslateGuiInput(const SystemEvent& event,
                                               const GuiInputContext& context) {
  GuiInputEvent out;
  // Window events count rows from the bottom (the last row is height - 1).
  out.x = context.cursorX;
  // With a height of 600, row 0 at the bottom becomes 599 and row 599 becomes 0.
  out.y = context.framebufferHeight - 1 - context.cursorY;
  switch (event.Type()) {
    case SystemEventType::Scroll:
      out.kind = GuiInputEvent::Kind::MouseWheel;
      out.wheelDeltaY = event.y * 120;
      out.modifiers = GetGuiMouseModifiers(context);
      return out;
    case SystemEventType::CursorPos:
      out.kind = GuiInputEvent::Kind::MouseMove;
      // Replaces the context's cursor, which may still be the position before this move.
      out.x = event.x;
      out.y = context.framebufferHeight - 1 - event.y;
      out.modifiers = GetGuiMouseModifiers(context);
      return out;
    case SystemEventType::MouseButton:
      // Every button acts on the page as the left one.
      out.kind =
          event.mouseAction == 1 ? GuiInputEvent::Kind::MouseDown : GuiInputEvent::Kind::MouseUp;
      // An action other than 1 counts as a release, here and for the kind above.
      out.clickCount = event.mouseAction == 1 ? 1 : 0;
      out.modifiers = GetGuiMouseModifiers(context);
      return out;
    case SystemEventType::Key:
      if (event.KeyAction() != InputAction::Press && event.KeyAction() != InputAction::Release) {
        return std::nullopt;  // repeats
      }
      out.kind = event.KeyAction() == InputAction::Press ? GuiInputEvent::Kind::RawKeyDown
                                                         : GuiInputEvent::Kind::KeyUp;
      // Key events carry no position, so the cursor set above is cleared.
      out.x = out.y = 0;
      out.glfwKey = event.key;
      out.windowsKeyCode = platform::ToWindowsKeyCode(event.key);
      out.modifiers = GetGuiKeyModifiers(context, event.key);
      return out;
    case SystemEventType::Char:
      out.kind = GuiInputEvent::Kind::Char;
      out.x = out.y = 0;
      out.codepoint = event.codepoint;
      // For a character this field holds the code point itself, not a key code from
      // ToWindowsKeyCode.
      out.windowsKeyCode = static_cast<std::int32_t>(event.codepoint);
      out.modifiers = GetGuiKeyModifiers(context, static_cast<std::int32_t>(event.codepoint));
      return out;
    default:
      return std::nullopt;
  }
}

}  // namespace vantorq
