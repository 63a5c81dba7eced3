#include "input/mapping/gameactions.h"

#include "input/systemeventqueue.h"

namespace vantorq {

const std::unordered_map<std::int32_t, std::string>& GameActionNames() {
  static const std::unordered_map<std::int32_t, std::string> names = {
      {0, "MOVE_LEFT_START"},
      {1, "MOVE_LEFT_STOP"},
      {2, "MOVE_RIGHT_START"},
      {3, "MOVE_RIGHT_STOP"},
      {4, "JUMP"},
      {5, "JUMP_STOP"},
      {6, "DOWN"},
      {7, "DOWN_STOP"},
      {8, "FIRE_PRIMARY_START"},
      {9, "FIRE_PRIMARY_STOP"},
      {10, "FIRE_SECONDARY_START"},
      {11, "FIRE_SECONDARY_STOP"},
      {12, "USE_START"},
      {13, "USE_STOP"},
      {14, "SLOT0"},
      {15, "SLOT1"},
      {16, "SLOT2"},
      {17, "SLOT3"},
      {18, "SLOT4"},
      {19, "SLOT5"},
      {20, "SLOT6"},
      {21, "SLOT7"},
      {22, "SLOT8"},
      {23, "SLOT9"},
      {24, "NEXT_SLOT"},
      {25, "PREV_SLOT"},
      {26, "DASH"},
      {27, "INVALID"},
  };
  return names;
}

std::string GameActionName(std::int32_t action) {
  const auto& names = GameActionNames();
  auto it = names.find(action);
  return it == names.end() ? std::string() : it->second;
}

std::string MenuActionToString(std::int32_t action) {
  static const std::unordered_map<std::int32_t, std::string> names = {
      {0, "MENU_LEFT"},           {1, "MENU_RIGHT"},         {2, "MENU_UP"},
      {3, "MENU_DOWN"},           {4, "MENU_BACK"},          {5, "MENU_SELECT"},
      {6, "MENU_VALUE_DOWN"},     {7, "MENU_VALUE_UP"},      {8, "MENU_OPEN_INGAME"},
      {9, "MENU_OPEN_INVENTORY"}, {10, "MENU_OPEN_STATS"},   {11, "MENU_OPEN_ARCHIVEMENTS"},
      {12, "MENU_OPEN_CREDITS"},  {13, "MENU_OPEN_OPTIONS"},
  };
  auto it = names.find(action);
  return it == names.end() ? std::string() : it->second;
}

const std::unordered_map<std::string, std::int32_t>& GamePadButtonNameMap() {
  static const std::unordered_map<std::string, std::int32_t> names = [] {
    std::unordered_map<std::string, std::int32_t> map = {
        {"GAMEPAD_A", 0},
        {"GAMEPAD_B", 1},
        {"GAMEPAD_X", 2},
        {"GAMEPAD_Y", 3},
        {"GAMEPAD_LS", 4},
        {"GAMEPAD_RS", 5},
        {"GAMEPAD_SPECIAL", 6},
        {"GAMEPAD_MENU", 7},
        {"GAMEPAD_LA_PRESS", 8},
        {"GAMEPAD_RA_PRESS", 9},
        {"GAMEPAD_DPAD_UP", 10},
        {"GAMEPAD_DPAD_RIGHT", 11},
        {"GAMEPAD_DPAD_DOWN", 12},
        {"GAMEPAD_DPAD_LEFT", 13},
        {"GAMEPAD_VBTN_LA_LEFT", 100},
        {"GAMEPAD_VBTN_LA_RIGHT", 101},
        {"GAMEPAD_VBTN_LA_UP", 102},
        {"GAMEPAD_VBTN_LA_DOWN", 103},
        {"GAMEPAD_VBTN_RA_LEFT", 104},
        {"GAMEPAD_VBTN_RA_RIGHT", 105},
        {"GAMEPAD_VBTN_RA_UP", 106},
        {"GAMEPAD_VBTN_RA_DOWN", 107},
        {"GAMEPAD_VBTN_LT", 108},
        {"GAMEPAD_VBTN_RT", 109},
    };
    for (int i = 14; i <= 23; ++i) map.emplace("GAMEPAD_BUTTON_" + std::to_string(i), i);
    return map;
  }();
  return names;
}

const std::unordered_map<std::string, std::int32_t>& MouseButtonNameMap() {
  static const std::unordered_map<std::string, std::int32_t> names = {
      {"GLFW_MOUSE_BUTTON_1", 0},     {"GLFW_MOUSE_BUTTON_2", 1},
      {"GLFW_MOUSE_BUTTON_3", 2},     {"GLFW_MOUSE_BUTTON_4", 3},
      {"GLFW_MOUSE_BUTTON_5", 4},     {"GLFW_MOUSE_BUTTON_6", 5},
      {"GLFW_MOUSE_BUTTON_7", 6},     {"GLFW_MOUSE_BUTTON_8", 7},
      {"GLFW_MOUSE_BUTTON_LAST", 7},  {"GLFW_MOUSE_BUTTON_LEFT", 0},
      {"GLFW_MOUSE_BUTTON_RIGHT", 1}, {"GLFW_MOUSE_BUTTON_MIDDLE", 2},
  };
  return names;
}

void GameActionExecuter::Execute() {
  SystemEvent event(SystemEventType::GameActionInput);
  event.code = action;
  queue->PostSystemEvent(event);
}

void MenuActionExecuter::Execute() {
  SystemEvent event(SystemEventType::MenuActionInput);
  event.code = action;
  queue->PostSystemEvent(event);
}

}  // namespace vantorq
