#pragma once
// The numbered actions that input is turned into: game actions for the
// player, menu actions for the screens. Executers post them as system events.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace vantorq {

struct SystemEventQueueInterface;

enum class GameAction : std::int32_t {
  MOVE_LEFT_START = 0,
  MOVE_LEFT_STOP,
  MOVE_RIGHT_START,
  MOVE_RIGHT_STOP,
  JUMP,
  JUMP_STOP,
  DOWN,
  DOWN_STOP,
  FIRE_PRIMARY_START,
  FIRE_PRIMARY_STOP,
  FIRE_SECONDARY_START,
  FIRE_SECONDARY_STOP,
  USE_START,
  USE_STOP,
  SLOT0,
  SLOT1,
  SLOT2,
  SLOT3,
  SLOT4,
  SLOT5,
  SLOT6,
  SLOT7,
  SLOT8,
  SLOT9,
  NEXT_SLOT,
  PREV_SLOT,
  DASH,
  INVALID,
};

enum class MenuAction : std::int32_t {
  MENU_LEFT = 0,
  MENU_RIGHT,
  MENU_UP,
  MENU_DOWN,
  MENU_BACK,
  MENU_SELECT,
  MENU_VALUE_DOWN,
  MENU_VALUE_UP,
  MENU_OPEN_INGAME,
  MENU_OPEN_INVENTORY,
  MENU_OPEN_STATS,
  MENU_OPEN_ARCHIVEMENTS,
  MENU_OPEN_CREDITS,
  MENU_OPEN_OPTIONS,
};

// Joystick buttons as the platform numbers them (0-23) and the virtual
// buttons derived from stick and trigger ranges (100-109).
enum class GamePadButton : std::int32_t {
  GAMEPAD_A = 0,
  GAMEPAD_B = 1,
  GAMEPAD_X = 2,
  GAMEPAD_Y = 3,
  GAMEPAD_LS = 4,
  GAMEPAD_RS = 5,
  GAMEPAD_SPECIAL = 6,
  GAMEPAD_MENU = 7,
  GAMEPAD_LA_PRESS = 8,
  GAMEPAD_RA_PRESS = 9,
  GAMEPAD_DPAD_UP = 10,
  GAMEPAD_DPAD_RIGHT = 11,
  GAMEPAD_DPAD_DOWN = 12,
  GAMEPAD_DPAD_LEFT = 13,
  GAMEPAD_VBTN_LA_LEFT = 100,
  GAMEPAD_VBTN_LA_RIGHT = 101,
  GAMEPAD_VBTN_LA_UP = 102,
  GAMEPAD_VBTN_LA_DOWN = 103,
  GAMEPAD_VBTN_RA_LEFT = 104,
  GAMEPAD_VBTN_RA_RIGHT = 105,
  GAMEPAD_VBTN_RA_UP = 106,
  GAMEPAD_VBTN_RA_DOWN = 107,
  GAMEPAD_VBTN_LT = 108,
  GAMEPAD_VBTN_RT = 109,
};

// Name tables, built on first use; lookups are exact and case-sensitive.
const std::unordered_map<std::int32_t, std::string>& GameActionNames();
// The name of a game action, empty for a number without one.
std::string GameActionName(std::int32_t action);
// The name of a menu action, empty for a number without one.
std::string MenuActionToString(std::int32_t action);
const std::unordered_map<std::string, std::int32_t>& GamePadButtonNameMap();
const std::unordered_map<std::string, std::int32_t>& MouseButtonNameMap();
// Button numbers to the names the binding texts use: the 24 buttons and the
// 10 virtual stick and trigger buttons; the mouse's eight buttons by number
// ("GLFW_MOUSE_BUTTON_1" for 0, never "..._LEFT").
const std::map<std::int32_t, std::string>& GamePadButtonToStringMap();
const std::map<std::int32_t, std::string>& MouseButtonToStringMap();
// The name of a button; empty for a number without one.
std::string GamePadButtonToString(std::int32_t button);
std::string MouseButtonToString(std::int32_t button);

struct ActionExecuterBase {
  virtual ~ActionExecuterBase() = default;
  // Posts the action; true when a receiver took it (stopped or consumed it).
  virtual bool Execute() = 0;
  // Whether the action is a menu action.
  virtual bool IsMenuAction() const { return false; }
  virtual std::string GetName() const = 0;
  virtual std::unique_ptr<ActionExecuterBase> Clone() const = 0;
};

struct GameActionExecuter : ActionExecuterBase {
  GameActionExecuter(SystemEventQueueInterface* queue, std::int32_t action)
      : queue(queue), action(action) {}
  bool Execute() override;
  std::string GetName() const override { return GameActionName(action); }
  std::unique_ptr<ActionExecuterBase> Clone() const override {
    return std::make_unique<GameActionExecuter>(queue, action);
  }

  SystemEventQueueInterface* queue;  // not owned
  std::int32_t action;
};

struct MenuActionExecuter : ActionExecuterBase {
  MenuActionExecuter(SystemEventQueueInterface* queue, std::int32_t action)
      : queue(queue), action(action) {}
  bool Execute() override;
  bool IsMenuAction() const override { return true; }
  std::string GetName() const override { return MenuActionToString(action); }
  std::unique_ptr<ActionExecuterBase> Clone() const override {
    return std::make_unique<MenuActionExecuter>(queue, action);
  }

  SystemEventQueueInterface* queue;  // not owned
  std::int32_t action;
};

}  // namespace vantorq
