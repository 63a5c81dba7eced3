#pragma once
// The one record for everything that reaches the game from outside its own
// simulation: window changes, keyboard, mouse and joystick input, frame stages
// and the game and menu actions that input is mapped to. `type` says which
// group of fields is meaningful; the groups are separate fields, not a union.

#include <cstdint>
#include <string>

namespace vantorq {

enum class SystemEventType : std::int32_t {
  Close = 0,
  Focus = 1,
  Position = 2,
  Size = 3,
  Iconify = 4,
  // 5 is never posted.
  Maximize = 6,
  FramebufferSize = 7,
  Char = 8,
  CursorPos = 9,
  MouseButton = 10,
  Scroll = 11,
  CursorEnter = 12,
  Key = 13,
  JoystickConnection = 14,
  JoystickAxis = 15,
  JoystickButton = 16,
  Frame = 17,
  GameActionInput = 18,
  MenuActionInput = 19,
};

enum class FrameStage : std::int32_t {
  FrameBegin = 0,
  InputProcessed = 1,
  BeforePhysics = 2,
  AfterPhysics = 3,
  BeforeObjectUpdate = 4,
  AfterObjectUpdate = 5,
  BeforeLateUpdate = 6,
  AfterLateUpdate = 7,
  AfterObjectChanges = 8,
  BeforeRender = 9,
  AfterRender = 10,
  FrameEnd = 11,
};

// What a key or button did, by the window's numbers; only keys repeat.
enum class InputAction : std::int32_t { Release = 0, Press = 1, Repeat = 2 };

struct SystemEvent {
  std::int32_t type = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool flag = false;
  std::uint32_t codepoint = 0;
  std::int32_t mouseButton = 0;
  std::int32_t mouseAction = 0;
  std::int32_t mouseMods = 0;
  std::int32_t key = 0;
  std::int32_t scancode = 0;
  std::int32_t keyAction = 0;
  std::int32_t keyMods = 0;
  std::string joystickName;
  std::uint8_t joystickId = 0;
  bool joystickConnected = false;
  std::uint8_t buttonJoystickId = 0;
  std::int32_t joystickButton = 0;
  std::int32_t joystickButtonAction = 0;
  std::uint8_t axisJoystickId = 0;
  std::int32_t joystickAxis = 0;
  float joystickAxisValue = 0.0f;
  std::int32_t code = 0;
  bool consumed = false;
  bool stop = false;

  SystemEvent() = default;
  explicit SystemEvent(SystemEventType t) : type(static_cast<std::int32_t>(t)) {}

  SystemEventType Type() const { return static_cast<SystemEventType>(type); }
  InputAction KeyAction() const { return static_cast<InputAction>(keyAction); }
  bool Is(SystemEventType t) const { return type == static_cast<std::int32_t>(t); }

  static SystemEvent MakeFrame(FrameStage stage) {
    SystemEvent event(SystemEventType::Frame);
    event.code = static_cast<std::int32_t>(stage);
    return event;
  }
};

// Input-class events are the only ones a `consumed` flag ends the dispatch of.
constexpr bool IsInputClass(std::int32_t type) {
  switch (static_cast<SystemEventType>(type)) {
    case SystemEventType::Char:
    case SystemEventType::CursorPos:
    case SystemEventType::MouseButton:
    case SystemEventType::Scroll:
    case SystemEventType::Key:
    case SystemEventType::JoystickAxis:
    case SystemEventType::JoystickButton:
    case SystemEventType::GameActionInput:
      return true;
    default:
      return false;
  }
}

}  // namespace vantorq
