// Names of keys, mouse buttons and pad buttons, as the binding texts write
// them, both ways.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "common/enums/keys.h"
#include "input/mapping/gameactions.h"
#include "util/datastore/enumtables.h"

namespace vantorq {
namespace {

// Every key GLFW names, with GLFW's own code for it.
#define K(token) \
  { #token, token }
// K puts both forms of one token into a pair: the text as it is spelled here and the number GLFW's
// header gives it. K(GLFW_KEY_SPACE) becomes {"GLFW_KEY_SPACE", 32}. A name and its code therefore
// can't drift apart in this table, and a misspelled key doesn't compile.
constexpr std::pair<const char*, int> kGlfwKeys[] = {
    K(GLFW_KEY_SPACE),
    K(GLFW_KEY_APOSTROPHE),
    K(GLFW_KEY_COMMA),
    K(GLFW_KEY_MINUS),
    K(GLFW_KEY_PERIOD),
    K(GLFW_KEY_SLASH),
    K(GLFW_KEY_0),
    K(GLFW_KEY_1),
    K(GLFW_KEY_2),
    K(GLFW_KEY_3),
    K(GLFW_KEY_4),
    K(GLFW_KEY_5),
    K(GLFW_KEY_6),
    K(GLFW_KEY_7),
    K(GLFW_KEY_8),
    K(GLFW_KEY_9),
    K(GLFW_KEY_SEMICOLON),
    K(GLFW_KEY_EQUAL),
    K(GLFW_KEY_A),
    K(GLFW_KEY_B),
    K(GLFW_KEY_C),
    K(GLFW_KEY_D),
    K(GLFW_KEY_E),
    K(GLFW_KEY_F),
    K(GLFW_KEY_G),
    K(GLFW_KEY_H),
    K(GLFW_KEY_I),
    K(GLFW_KEY_J),
    K(GLFW_KEY_K),
    K(GLFW_KEY_L),
    K(GLFW_KEY_M),
    K(GLFW_KEY_N),
    K(GLFW_KEY_O),
    K(GLFW_KEY_P),
    K(GLFW_KEY_Q),
    K(GLFW_KEY_R),
    K(GLFW_KEY_S),
    K(GLFW_KEY_T),
    K(GLFW_KEY_U),
    K(GLFW_KEY_V),
    K(GLFW_KEY_W),
    K(GLFW_KEY_X),
    K(GLFW_KEY_Y),
    K(GLFW_KEY_Z),
    K(GLFW_KEY_LEFT_BRACKET),
    K(GLFW_KEY_BACKSLASH),
    K(GLFW_KEY_RIGHT_BRACKET),
    K(GLFW_KEY_GRAVE_ACCENT),
    K(GLFW_KEY_WORLD_1),
    K(GLFW_KEY_WORLD_2),
    K(GLFW_KEY_ESCAPE),
    K(GLFW_KEY_ENTER),
    K(GLFW_KEY_TAB),
    K(GLFW_KEY_BACKSPACE),
    K(GLFW_KEY_INSERT),
    K(GLFW_KEY_DELETE),
    K(GLFW_KEY_RIGHT),
    K(GLFW_KEY_LEFT),
    K(GLFW_KEY_DOWN),
    K(GLFW_KEY_UP),
    K(GLFW_KEY_PAGE_UP),
    K(GLFW_KEY_PAGE_DOWN),
    K(GLFW_KEY_HOME),
    K(GLFW_KEY_END),
    K(GLFW_KEY_CAPS_LOCK),
    K(GLFW_KEY_SCROLL_LOCK),
    K(GLFW_KEY_NUM_LOCK),
    K(GLFW_KEY_PRINT_SCREEN),
    K(GLFW_KEY_PAUSE),
    K(GLFW_KEY_F1),
    K(GLFW_KEY_F2),
    K(GLFW_KEY_F3),
    K(GLFW_KEY_F4),
    K(GLFW_KEY_F5),
    K(GLFW_KEY_F6),
    K(GLFW_KEY_F7),
    K(GLFW_KEY_F8),
    K(GLFW_KEY_F9),
    K(GLFW_KEY_F10),
    K(GLFW_KEY_F11),
    K(GLFW_KEY_F12),
    K(GLFW_KEY_F13),
    K(GLFW_KEY_F14),
    K(GLFW_KEY_F15),
    K(GLFW_KEY_F16),
    K(GLFW_KEY_F17),
    K(GLFW_KEY_F18),
    K(GLFW_KEY_F19),
    K(GLFW_KEY_F20),
    K(GLFW_KEY_F21),
    K(GLFW_KEY_F22),
    K(GLFW_KEY_F23),
    K(GLFW_KEY_F24),
    K(GLFW_KEY_F25),
    K(GLFW_KEY_KP_0),
    K(GLFW_KEY_KP_1),
    K(GLFW_KEY_KP_2),
    K(GLFW_KEY_KP_3),
    K(GLFW_KEY_KP_4),
    K(GLFW_KEY_KP_5),
    K(GLFW_KEY_KP_6),
    K(GLFW_KEY_KP_7),
    K(GLFW_KEY_KP_8),
    K(GLFW_KEY_KP_9),
    K(GLFW_KEY_KP_DECIMAL),
    K(GLFW_KEY_KP_DIVIDE),
    K(GLFW_KEY_KP_MULTIPLY),
    K(GLFW_KEY_KP_SUBTRACT),
    K(GLFW_KEY_KP_ADD),
    K(GLFW_KEY_KP_ENTER),
    K(GLFW_KEY_KP_EQUAL),
    K(GLFW_KEY_LEFT_SHIFT),
    K(GLFW_KEY_LEFT_CONTROL),
    K(GLFW_KEY_LEFT_ALT),
    K(GLFW_KEY_LEFT_SUPER),
    K(GLFW_KEY_RIGHT_SHIFT),
    K(GLFW_KEY_RIGHT_CONTROL),
    K(GLFW_KEY_RIGHT_ALT),
    K(GLFW_KEY_RIGHT_SUPER),
    K(GLFW_KEY_MENU),
};
#undef K

// Walks GLFW's own table through both lookups, code to text and text to code, so an entry that is
// missing or swapped in either direction shows up under its name. The checks after the loop cover
// the two names the table leaves out, GLFW_KEY_UNKNOWN and GLFW_KEY_LAST.
TEST(KeyNames, EveryKeyOfGlfwBothWays) {
  // Pins the length of the table itself: a row dropped from it would otherwise just go untested.
  // The size check at the end of the test builds on the same number, 120 keys plus
  // GLFW_KEY_UNKNOWN.
  ASSERT_EQ(std::size(kGlfwKeys), 120u);
  for (const auto& [name, code] : kGlfwKeys) {
    EXPECT_EQ(KeyToString(static_cast<Key>(code)), name) << code;
    // An assertion, not an expectation: it ends the test at the first missing name, so the at()
    // below only runs for a name that is there.
    ASSERT_TRUE(StringToKeyMap().contains(name)) << name;
    EXPECT_EQ(static_cast<int>(StringToKeyMap().at(name)), code) << name;
  }
  // The names of no key and of the last key.
  EXPECT_EQ(KeyToString(static_cast<Key>(GLFW_KEY_UNKNOWN)), "GLFW_KEY_UNKNOWN");
  // GLFW_KEY_LAST is a second name for the code of GLFW_KEY_MENU, 348. The text finds that number,
  // but the number can give back only one text, and that has to be the real key's. This is also
  // why the name adds no entry to the code-to-text map counted below.
  EXPECT_EQ(static_cast<int>(StringToKeyMap().at("GLFW_KEY_LAST")), GLFW_KEY_LAST);
  EXPECT_EQ(KeyToString(static_cast<Key>(GLFW_KEY_LAST)), "GLFW_KEY_MENU");
  // No other code has a name.
  EXPECT_EQ(KeyToStringMap().size(), std::size(kGlfwKeys) + 1);
}

// Twelve names share eight numbers, so the two directions can't mirror each other: each number
// answers with its numbered name, while the name lookup accepts the aliases too.
TEST(MouseButtonNames, TheNumberedNameWinsAndTheAliasesFindTheirNumber) {
  struct Case {
    int number;
    const char* name;
  } names[] = {{0, "GLFW_MOUSE_BUTTON_1"}, {1, "GLFW_MOUSE_BUTTON_2"}, {2, "GLFW_MOUSE_BUTTON_3"},
               {3, "GLFW_MOUSE_BUTTON_4"}, {4, "GLFW_MOUSE_BUTTON_5"}, {5, "GLFW_MOUSE_BUTTON_6"},
               {6, "GLFW_MOUSE_BUTTON_7"}, {7, "GLFW_MOUSE_BUTTON_8"}};
  for (const Case& c : names) {
    EXPECT_EQ(MouseButtonToString(c.number), c.name);
    EXPECT_EQ(MouseButtonNameMap().at(c.name), c.number);
  }
  // Eight entries for numbers 0 to 7: the four aliases must neither add an entry nor replace a
  // numbered name. GLFW_MOUSE_BUTTON_LEFT is 0, for example, yet 0 reads back as
  // GLFW_MOUSE_BUTTON_1.
  EXPECT_EQ(MouseButtonToStringMap().size(), 8u);
  const std::pair<const char*, int> aliases[] = {
      {"GLFW_MOUSE_BUTTON_LAST", GLFW_MOUSE_BUTTON_LAST},
      {"GLFW_MOUSE_BUTTON_LEFT", GLFW_MOUSE_BUTTON_LEFT},
      {"GLFW_MOUSE_BUTTON_RIGHT", GLFW_MOUSE_BUTTON_RIGHT},
      {"GLFW_MOUSE_BUTTON_MIDDLE", GLFW_MOUSE_BUTTON_MIDDLE}};
  for (const auto& [name, number] : aliases) EXPECT_EQ(MouseButtonNameMap().at(name), number);
  // 8 is the first number past GLFW_MOUSE_BUTTON_LAST, which is 7. A number without a name gives
  // an empty text.
  for (int number : {8, -1, 100}) EXPECT_EQ(MouseButtonToString(number), "") << number;
}

// Pad buttons have no aliases, unlike the mouse buttons. Each name must lead back to its number,
// and as both maps hold 34 entries, the name map has no room for an extra spelling.
TEST(GamePadButtonNames, EveryButtonBothWays) {
  const auto& names = GamePadButtonToStringMap();
  EXPECT_EQ(names.size(), 34u);
  EXPECT_EQ(GamePadButtonNameMap().size(), 34u);
  for (const auto& [number, name] : names) EXPECT_EQ(GamePadButtonNameMap().at(name), number);
  // The numbers probe both sides of the gaps: 23 has a name and 24 has none, 99 has none and 100
  // has one, 109 has one and 110 has none. Two runs, 0 to 23 and 100 to 109, would make up the 34
  // entries counted above.
  const std::pair<int, const char*> table[] = {
      {0, "GAMEPAD_A"},
      {7, "GAMEPAD_MENU"},
      {13, "GAMEPAD_DPAD_LEFT"},
      {14, "GAMEPAD_BUTTON_14"},
      {23, "GAMEPAD_BUTTON_23"},
      {100, "GAMEPAD_VBTN_LA_LEFT"},
      {107, "GAMEPAD_VBTN_RA_DOWN"},
      {109, "GAMEPAD_VBTN_RT"},
      {24, ""},
      {99, ""},
      {110, ""},
      {-1, ""},
  };
  for (const auto& [number, name] : table) EXPECT_EQ(GamePadButtonToString(number), name) << number;
  // The enumeration's values carry the same names.
  EXPECT_EQ(GamePadButtonToString(static_cast<int>(GamePadButton::GAMEPAD_VBTN_LT)),
            "GAMEPAD_VBTN_LT");
  EXPECT_EQ(GamePadButtonToString(static_cast<int>(GamePadButton::GAMEPAD_RA_PRESS)),
            "GAMEPAD_RA_PRESS");
}

}  // namespace
}  // namespace vantorq
