/*
 * Checks how control bindings, held as text in the live configuration, turn key, mouse, wheel and
 * pad events into game and menu actions. A mapping takes in the bindings when it is built and
 * again on Reload; Transform then matches an input event against them and posts the resulting
 * actions to a queue double that records them. Bindings are therefore written before a mapping is
 * built or reloaded. The configuration is shared by the whole process, so tests that change it put
 * the defaults back. The last tests cover the action names and the records of pressed keys,
 * buttons and cursor.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "config/configloader.h"
#include "config/defaultconfig.h"
#include "input/mapping/gameactions.h"
#include "input/mapping/inputstate.h"
#include "input/mapping/usercontrolsmapping.h"
#include "logcapture.h"

namespace vantorq {
namespace {

// Keeps (type, code) of every posted action.
struct RecordingQueue : SystemEventQueueInterface {
  void PostSystemEvent(SystemEvent& event) override { posted.emplace_back(event.type, event.code); }
  void ReloadTransformers() override {}
  std::vector<std::pair<std::int32_t, std::int32_t>> posted;
};

// The event types that posted game and menu actions carry, written as plain numbers so that the
// comparisons also pin the values.
constexpr std::int32_t kGame = 18;
constexpr std::int32_t kMenu = 19;

// The action follows GLFW: 1 is press, 0 release and 2 repeat.
SystemEvent Key(int key, int action) {
  SystemEvent e(SystemEventType::Key);
  e.key = key;
  e.keyAction = action;
  return e;
}
SystemEvent Mouse(int button, int action) {
  SystemEvent e(SystemEventType::MouseButton);
  e.mouseButton = button;
  e.mouseAction = action;
  return e;
}
SystemEvent Scroll(int y) {
  SystemEvent e(SystemEventType::Scroll);
  e.y = y;
  return e;
}
SystemEvent Pad(int button, int action, int joystick = 0) {
  SystemEvent e(SystemEventType::JoystickButton);
  e.buttonJoystickId = static_cast<std::uint8_t>(joystick);
  e.joystickButton = button;
  e.joystickButtonAction = action;
  return e;
}

struct MappingCase {
  const char* name;
  bool keepDefaults;  // else every binding starts empty
  // Each text is a comma-separated list. The key needs a device part: game.controls.jump loses its
  // last part, is searched as game.controls and is rejected with a warning. The device part does
  // not limit the names, so a .keyboard list may hold pad names.
  std::map<std::string, std::string> bindings;
  std::vector<SystemEvent> input;
  std::vector<std::pair<std::int32_t, std::int32_t>> expected;
  // A blank piece counts as a name while an empty one does not: "GLFW_KEY_E, " warns about '' yet
  // "GLFW_KEY_E,,GLFW_KEY_F" is silent.
  std::string warning;  // expected once, or no warning at all when empty
};

void PrintTo(const MappingCase& c, std::ostream* out) { *out << c.name; }

// Empties the texts but keeps the entries. An empty binding names nothing and raises no warning,
// so cases that start from here fire only what they bind.
void ClearBindings() {
  auto [begin, end] = config::GetValuesWithPrefix("game.controls.");
  for (auto it = begin; it != end; ++it) it->second = DataValue(std::string());
}

class UserControls : public ::testing::TestWithParam<MappingCase> {
 protected:
  void SetUp() override { config::detail::ResetToDefaults(config::LiveConfig); }
  void TearDown() override { config::detail::ResetToDefaults(config::LiveConfig); }
};

TEST_P(UserControls, TurnInputIntoActions) {
  const MappingCase& c = GetParam();
  if (!c.keepDefaults) ClearBindings();
  for (const auto& [key, text] : c.bindings) config::GetValue(key) = DataValue(text);
  // Capture starts before the mapping is built, so that warnings raised while it takes in the
  // bindings are counted.
  test::LogCapture log;
  RecordingQueue queue;
  UserControlsMapping mapping(&queue);
  for (SystemEvent event : c.input) mapping.Transform(event);
  EXPECT_EQ(queue.posted, c.expected);
  const auto warnings = log.AtLevel(30000);
  if (c.warning.empty()) {
    // The message is evaluated only on failure, so front is not called on an empty list.
    EXPECT_TRUE(warnings.empty()) << warnings.front().message;
  } else {
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, c.warning);
  }
}

// Press and release post separate codes: W (87) gives 4, then 5, and its repeats nothing. Actions
// without a release code, such as 26 and the menu ones, fire on press only, so the right button
// gives 26 and 10, then just 11. A wheel notch posts the release where the action has one, hence 1
// for left, and otherwise fires once whatever its size: Scroll(0) and Scroll(-3) both count as
// down and give 24 each. A pad with id 3 fires as id 0 does.
INSTANTIATE_TEST_SUITE_P(
    Bindings, UserControls,
    ::testing::Values(
        MappingCase{"KeysPressReleaseNoRepeat",
                    false,
                    {{"game.controls.jump.keyboard", "GLFW_KEY_W, GLFW_KEY_SPACE"}},
                    {Key(87, 1), Key(87, 2), Key(87, 2), Key(87, 0), Key(32, 1), Key(65, 1)},
                    {{kGame, 4}, {kGame, 5}, {kGame, 4}},
                    ""},
        MappingCase{"DefaultRightMouseButtonDashesAndFires",
                    true,
                    {},
                    {Mouse(1, 1), Mouse(1, 0)},
                    {{kGame, 26}, {kGame, 10}, {kGame, 11}},
                    ""},
        MappingCase{"DefaultKeysAndPad",
                    true,
                    {},
                    {Key(65, 1), Key(65, 0), Mouse(0, 1), Mouse(0, 0), Pad(100, 1), Pad(0, 1),
                     Key(256, 1), Key(49, 1)},
                    {{kGame, 0},
                     {kMenu, 0},
                     {kGame, 1},
                     {kGame, 8},
                     {kGame, 9},
                     {kGame, 0},
                     {kGame, 4},
                     {kMenu, 5},
                     {kMenu, 4},
                     {kMenu, 8},
                     {kGame, 15}},
                    ""},
        MappingCase{"WheelUnderAReleasingBindingPostsTheRelease",
                    false,
                    {{"game.controls.left.keyboard", "MOUSE_SCROLL_UP"}},
                    {Scroll(1), Scroll(-1)},
                    {{kGame, 1}},
                    ""},
        MappingCase{"NoVerticalScrollIsDownAndNotchesFireOnce",
                    false,
                    {{"game.controls.next_slot.keyboard", "MOUSE_SCROLL_DOWN"}},
                    {Scroll(0), Scroll(-3), Scroll(2)},
                    {{kGame, 24}, {kGame, 24}},
                    ""},
        MappingCase{"EmptyPiecesAreSkippedSilently",
                    false,
                    {{"game.controls.use.keyboard", "GLFW_KEY_E,,GLFW_KEY_F"}},
                    {Key(69, 1), Key(70, 1)},
                    {{kGame, 12}, {kGame, 12}},
                    ""},
        MappingCase{"ATrailingBlankNamesNothing",
                    false,
                    {{"game.controls.dash.keyboard", "GLFW_KEY_E, "}},
                    {Key(69, 1)},
                    {{kGame, 26}},
                    "invalid key, button, scroll or gamepad event for input mapping, input: ''"},
        MappingCase{"NamesAreCaseSensitive",
                    false,
                    {{"game.controls.dash.keyboard", "glfw_key_e"}},
                    {Key(69, 1)},
                    {},
                    "invalid key, button, scroll or gamepad event for input mapping, input: "
                    "'glfw_key_e'"},
        MappingCase{"AKeyWithoutDevicePartIsNoBinding",
                    false,
                    {{"game.controls.jump", "GLFW_KEY_W"}},
                    {Key(87, 1)},
                    {},
                    "invalid binding id 'game.controls.jump', searched as 'game.controls'"},
        MappingCase{"PadButtonsOnMenuActionsFireOnPressOnly",
                    false,
                    {{"game.controls.menu.select.gamepad", "GAMEPAD_A"}},
                    {Pad(0, 1, 3), Pad(0, 0, 3)},
                    {{kMenu, 5}},
                    ""},
        MappingCase{"StickRangesAndExtraButtonsBindLikeButtons",
                    false,
                    {{"game.controls.down.gamepad", "GAMEPAD_VBTN_LA_DOWN, GAMEPAD_BUTTON_17"}},
                    {Pad(103, 1), Pad(103, 0), Pad(17, 1)},
                    {{kGame, 6}, {kGame, 7}, {kGame, 6}},
                    ""},
        MappingCase{"KeyboardListsMayHoldPadNames",
                    false,
                    {{"game.controls.primary.keyboard", "GAMEPAD_VBTN_RT, GLFW_MOUSE_BUTTON_LEFT"}},
                    {Pad(109, 1), Mouse(0, 0)},
                    {{kGame, 8}, {kGame, 9}},
                    ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UserControlsReload, OldBindingsStopFiring) {
  config::detail::ResetToDefaults(config::LiveConfig);
  ClearBindings();
  config::GetValue("game.controls.jump.keyboard") = DataValue(std::string("GLFW_KEY_W"));
  RecordingQueue queue;
  UserControlsMapping mapping(&queue);
  config::GetValue("game.controls.jump.keyboard") = DataValue(std::string("GLFW_KEY_UP"));
  mapping.Reload();
  SystemEvent w = Key(87, 1);
  SystemEvent up = Key(265, 1);
  mapping.Transform(w);
  mapping.Transform(up);
  // A single jump shows that GLFW_KEY_UP (265) fires and W (87) no longer does; a binding that
  // survived Reload would add a second entry.
  EXPECT_EQ(queue.posted, (std::vector<std::pair<std::int32_t, std::int32_t>>{{kGame, 4}}));
  config::detail::ResetToDefaults(config::LiveConfig);
}

// A queue whose receivers stop the listed actions, as a screen does with the
// keys it takes.
struct StoppingQueue : RecordingQueue {
  void PostSystemEvent(SystemEvent& event) override {
    // Recorded before it is stopped, so posted lists taken actions too. stop is set in the
    // caller's record, where the mapping can read it once the post returns.
    RecordingQueue::PostSystemEvent(event);
    for (const auto& [type, code] : stopped) {
      if (event.type == type && event.code == code) event.stop = true;
    }
  }
  std::vector<std::pair<std::int32_t, std::int32_t>> stopped;
};

// One key may be bound to several menu actions (Escape: back and the in-game
// menu). Once a screen takes one, the press is spent: the key that closes a
// shop must not open the in-game menu as well. Game actions stopped by a
// screen do not spend it: the menu still hears its keys.
TEST(UserControlsPress, AMenuActionTakenSpendsThePress) {
  config::detail::ResetToDefaults(config::LiveConfig);
  const struct {
    const char* name;
    int key;
    std::vector<std::pair<std::int32_t, std::int32_t>> stopped, posted;
  } cases[] = {
      {"escape taken as back", 256, {{kMenu, 4}}, {{kMenu, 4}}},
      {"escape passed on", 256, {}, {{kMenu, 4}, {kMenu, 8}}},
      {"move stopped, menu step posted", 65, {{kGame, 0}}, {{kGame, 0}, {kMenu, 0}}},
  };
  // Escape (256) tries 4 before 8: with 4 stopped, 8 does not follow, otherwise both are posted.
  // For A (65) game action 0 is stopped and menu action 0 still comes.
  for (const auto& c : cases) {
    StoppingQueue queue;
    queue.stopped = c.stopped;
    UserControlsMapping mapping(&queue);
    SystemEvent press = Key(c.key, 1);
    mapping.Transform(press);
    EXPECT_EQ(queue.posted, c.posted) << c.name;
  }
}

TEST(ActionNames, ExecutersNameTheirActions) {
  RecordingQueue queue;
  EXPECT_EQ(GameActionExecuter(&queue, 0).GetName(), "MOVE_LEFT_START");
  EXPECT_EQ(GameActionExecuter(&queue, 26).GetName(), "DASH");
  // Code 27 is the last entry and is itself named INVALID, so codes 0 to 27 make the 28 names
  // counted below. One past the end gives an empty name instead of failing; the menu names end at
  // 13 in the same way.
  EXPECT_EQ(GameActionExecuter(&queue, 27).GetName(), "INVALID");
  EXPECT_EQ(GameActionExecuter(&queue, 28).GetName(), "");
  EXPECT_EQ(MenuActionExecuter(&queue, 11).GetName(), "MENU_OPEN_ARCHIVEMENTS");
  EXPECT_EQ(MenuActionExecuter(&queue, 13).GetName(), "MENU_OPEN_OPTIONS");
  EXPECT_EQ(MenuActionExecuter(&queue, 14).GetName(), "");
  EXPECT_EQ(GameActionNames().size(), 28u);
  EXPECT_EQ(GamePadButtonNameMap().size(), 34u);
  EXPECT_EQ(MouseButtonNameMap().size(), 12u);
  // A clone keeps the queue and the code, so executing it posts (19, 5) to the same queue.
  auto clone = MenuActionExecuter(&queue, 5).Clone();
  clone->Execute();
  EXPECT_EQ(queue.posted, (std::vector<std::pair<std::int32_t, std::int32_t>>{{kMenu, 5}}));
}

TEST(InputState, KeysAndButtonsRememberWhenTheyChanged) {
  KeyboardInputState keyboard;
  // The caller supplies the time: now is stamped on the change that follows.
  keyboard.now = 2.0f;
  EXPECT_TRUE(keyboard.OnSystemEvent(Key(65, 1)));
  // The result tells whether the event was taken as a change; a repeat and another device's event
  // give false.
  EXPECT_FALSE(keyboard.OnSystemEvent(Key(65, 2)));
  EXPECT_EQ(keyboard.keys[65].pressed, 1);
  EXPECT_EQ(keyboard.keys[65].pressTime, 2.0f);
  keyboard.now = 3.0f;
  EXPECT_TRUE(keyboard.OnSystemEvent(Key(65, 0)));
  EXPECT_EQ(keyboard.keys[65].pressed, 0);
  // A release clears the press time to 0 and stamps its own.
  EXPECT_EQ(keyboard.keys[65].pressTime, 0.0f);
  EXPECT_EQ(keyboard.keys[65].releaseTime, 3.0f);
  EXPECT_FALSE(keyboard.OnSystemEvent(Mouse(0, 1)));

  MouseInputState mouse;
  mouse.now = 1.5f;
  EXPECT_TRUE(mouse.OnSystemEvent(Mouse(1, 1)));
  EXPECT_EQ(mouse.buttons[1].pressTime, 1.5f);
  SystemEvent cursor(SystemEventType::CursorPos);
  cursor.x = 10;
  cursor.y = 719;
  EXPECT_TRUE(mouse.OnSystemEvent(cursor));
  EXPECT_EQ(mouse.cursor.y, 719.0f);
  EXPECT_FALSE(mouse.OnSystemEvent(Key(65, 1)));
}

}  // namespace
}  // namespace vantorq
