/*
 * Names the numbered actions and buttons and posts actions to the system event queue. The button
 * tables for both directions are derived from one pair list per device, so a button added to the
 * list appears in both. Each table is a function-local static, built at the first call and
 * constant afterwards, so the returned references stay valid while the program runs. The executers
 * share PostAction and differ in the event type they post.
 */
#include "input/mapping/gameactions.h"

#include <map>
#include <utility>
#include <vector>

#include "input/systemeventqueue.h"

namespace vantorq {

// The numbers must match the GameAction enum, since nothing ties the two together at compile time.
// INVALID is an ordinary entry: 27 yields "INVALID", while 28 or -1 yields an empty name.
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

// Menu actions have their own numbering, so a number means nothing without its kind: 4 is
// "MENU_BACK" here and "JUMP" among the game actions.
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

namespace {

using NamePairs = std::vector<std::pair<std::int32_t, std::string>>;

// Both directions come from one list; a number listed twice keeps the name
// of its first pair, a name always finds its number.
const NamePairs& GamePadButtonPairs() {
  static const NamePairs pairs = [] {
    NamePairs list = {
        {0, "GAMEPAD_A"},          {1, "GAMEPAD_B"},          {2, "GAMEPAD_X"},
        {3, "GAMEPAD_Y"},          {4, "GAMEPAD_LS"},         {5, "GAMEPAD_RS"},
        {6, "GAMEPAD_SPECIAL"},    {7, "GAMEPAD_MENU"},       {8, "GAMEPAD_LA_PRESS"},
        {9, "GAMEPAD_RA_PRESS"},   {10, "GAMEPAD_DPAD_UP"},   {11, "GAMEPAD_DPAD_RIGHT"},
        {12, "GAMEPAD_DPAD_DOWN"}, {13, "GAMEPAD_DPAD_LEFT"},
    };
    // Buttons 14 to 23 have no constant in GamePadButton and get generated names, such as
    // "GAMEPAD_BUTTON_14". Numbers 24 to 99 stay without a name.
    for (int i = 14; i <= 23; ++i) list.emplace_back(i, "GAMEPAD_BUTTON_" + std::to_string(i));
    const NamePairs virtualButtons = {
        {100, "GAMEPAD_VBTN_LA_LEFT"}, {101, "GAMEPAD_VBTN_LA_RIGHT"},
        {102, "GAMEPAD_VBTN_LA_UP"},   {103, "GAMEPAD_VBTN_LA_DOWN"},
        {104, "GAMEPAD_VBTN_RA_LEFT"}, {105, "GAMEPAD_VBTN_RA_RIGHT"},
        {106, "GAMEPAD_VBTN_RA_UP"},   {107, "GAMEPAD_VBTN_RA_DOWN"},
        {108, "GAMEPAD_VBTN_LT"},      {109, "GAMEPAD_VBTN_RT"},
    };
    list.insert(list.end(), virtualButtons.begin(), virtualButtons.end());
    return list;
  }();
  return pairs;
}

const NamePairs& MouseButtonPairs() {
  // The order matters: the numbered names come before the aliases, so 0 is shown as
  // "GLFW_MOUSE_BUTTON_1" and not as "GLFW_MOUSE_BUTTON_LEFT". The twelve pairs give twelve names
  // but only eight numbers.
  static const NamePairs pairs = {
      {0, "GLFW_MOUSE_BUTTON_1"},     {1, "GLFW_MOUSE_BUTTON_2"},
      {2, "GLFW_MOUSE_BUTTON_3"},     {3, "GLFW_MOUSE_BUTTON_4"},
      {4, "GLFW_MOUSE_BUTTON_5"},     {5, "GLFW_MOUSE_BUTTON_6"},
      {6, "GLFW_MOUSE_BUTTON_7"},     {7, "GLFW_MOUSE_BUTTON_8"},
      {7, "GLFW_MOUSE_BUTTON_LAST"},  {0, "GLFW_MOUSE_BUTTON_LEFT"},
      {1, "GLFW_MOUSE_BUTTON_RIGHT"}, {2, "GLFW_MOUSE_BUTTON_MIDDLE"},
  };
  return pairs;
}

// Aliases all survive here because the names are the keys: "GLFW_MOUSE_BUTTON_8" and
// "GLFW_MOUSE_BUTTON_LAST" both lead to 7.
std::unordered_map<std::string, std::int32_t> NumbersByName(const NamePairs& pairs) {
  std::unordered_map<std::string, std::int32_t> map;
  for (const auto& [number, name] : pairs) map.emplace(name, number);
  return map;
}

std::map<std::int32_t, std::string> NamesByNumber(const NamePairs& pairs) {
  std::map<std::int32_t, std::string> map;
  // emplace leaves an existing key alone, which is what makes the first pair of a number win;
  // assigning with [] would let the last one win.
  for (const auto& [number, name] : pairs) map.emplace(number, name);
  return map;
}

// Returns a copy, so the caller may keep or change it without touching the table.
std::string Lookup(const std::map<std::int32_t, std::string>& map, std::int32_t number) {
  auto it = map.find(number);
  return it == map.end() ? std::string() : it->second;
}

}  // namespace

const std::unordered_map<std::string, std::int32_t>& GamePadButtonNameMap() {
  static const auto names = NumbersByName(GamePadButtonPairs());
  return names;
}

const std::unordered_map<std::string, std::int32_t>& MouseButtonNameMap() {
  static const auto names = NumbersByName(MouseButtonPairs());
  return names;
}

const std::map<std::int32_t, std::string>& GamePadButtonToStringMap() {
  static const auto names = NamesByNumber(GamePadButtonPairs());
  return names;
}

const std::map<std::int32_t, std::string>& MouseButtonToStringMap() {
  static const auto names = NamesByNumber(MouseButtonPairs());
  return names;
}

std::string GamePadButtonToString(std::int32_t button) {
  return Lookup(GamePadButtonToStringMap(), button);
}

std::string MouseButtonToString(std::int32_t button) {
  return Lookup(MouseButtonToStringMap(), button);
}

namespace {
// The event lives on this stack frame and its flags are read back after posting. The result
// therefore reflects what receivers set on this very object before PostSystemEvent returned. The
// queue is used unchecked and must not be null.
bool PostAction(SystemEventQueueInterface* queue, SystemEventType type, std::int32_t action) {
  SystemEvent event(type);
  event.code = action;
  queue->PostSystemEvent(event);
  return event.stop || event.consumed;
}
}  // namespace

// The action number is not checked against the table, so a number without a name is posted as
// well.
bool GameActionExecuter::Execute() {
  return PostAction(queue, SystemEventType::GameActionInput, action);
}

bool MenuActionExecuter::Execute() {
  // The event type is what tells receivers that the code is a menu action, as the two numberings
  // overlap.
  return PostAction(queue, SystemEventType::MenuActionInput, action);
}

}  // namespace vantorq
