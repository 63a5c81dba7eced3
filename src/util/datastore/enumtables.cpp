/*
 * Turns enumerators into text and text into enumerators through constant lookup tables. One
 * function per enumeration holds the list of pairs in a local static, and the public accessors
 * build a map from that list, sorted by value or by name, in a local static of their own. Callers
 * get a reference to the finished map, so later calls only return it. DataValue writes names
 * through the value-to-name maps and reads them back through the name-to-value maps. A new name is
 * added in the pair list alone, and the maps follow.
 */
#include "util/datastore/enumtables.h"

#include <utility>
#include <vector>

namespace vantorq {

namespace {
// Both directions come from one list of pairs; the first pair of a repeated
// value or name wins.
template <class E>
struct Pairs {
  // Points at string literals, which live as long as the program; the maps copy them into
  // std::string. Line order matters only where a value or a name occurs twice.
  std::vector<std::pair<E, const char*>> list;

  // emplace() leaves an existing entry alone. In the key list 348 comes first as "GLFW_KEY_MENU"
  // and then as "GLFW_KEY_LAST", so the second call changes nothing and 348 is written as
  // "GLFW_KEY_MENU". Assigning with map[value] = name would turn that round.
  std::map<E, std::string> ToNames() const {
    std::map<E, std::string> map;
    for (const auto& [value, name] : list) map.emplace(value, name);
    return map;
  }
  // Keyed by name, so two names for one value both stay, and this map can hold more entries than
  // the one from ToNames(). Names compare byte by byte, which makes upper and lower case differ.
  std::map<std::string, E> ToValues() const {
    std::map<std::string, E> map;
    for (const auto& [value, name] : list) map.emplace(name, value);
    return map;
  }
};

// These names are what a configuration file stores. If one is renamed, a file with the old name no
// longer matches, and as<WindowMode>() warns and returns the enumerator with value 0.
const Pairs<WindowMode>& WindowModePairs() {
  static const Pairs<WindowMode> pairs{
      {{WindowMode::Windowed, "Windowed"},
       {WindowMode::Fullscreen, "Fullscreen"},
       {WindowMode::BorderlessFullscreen, "BorderlessFullscreen"}}};
  return pairs;
}

// "Default" is also a cursor name. The two don't clash, because each enumeration has its own list
// and its own maps.
const Pairs<WindowState>& WindowStatePairs() {
  // An enumerator left out of this list has no text: FromValue() warns and stores the empty text,
  // and its name can't be read back.
  static const Pairs<WindowState> pairs{{{WindowState::Default, "Default"},
                                         {WindowState::Maximized, "Maximized"},
                                         {WindowState::Minimized, "Minimized"}}};
  return pairs;
}

// Pairs key codes with GLFW's token names. The codes are written as numbers and cast, so the list
// does not depend on how the enumerators of Key are spelled.
const Pairs<Key>& KeyPairs() {
  // Printable keys carry the ASCII code of their unshifted US-layout character, with letters as
  // capitals: 65 is 'A' and 44 is the comma. The other keys start at 256. Codes in the gaps, such
  // as 40, have no name. Keep "GLFW_KEY_MENU" above "GLFW_KEY_LAST": both are 348, and the upper
  // one becomes the text for that code.
  static const Pairs<Key> pairs{{
      {static_cast<Key>(-1), "GLFW_KEY_UNKNOWN"},
      {static_cast<Key>(32), "GLFW_KEY_SPACE"},
      {static_cast<Key>(39), "GLFW_KEY_APOSTROPHE"},
      {static_cast<Key>(44), "GLFW_KEY_COMMA"},
      {static_cast<Key>(45), "GLFW_KEY_MINUS"},
      {static_cast<Key>(46), "GLFW_KEY_PERIOD"},
      {static_cast<Key>(47), "GLFW_KEY_SLASH"},
      {static_cast<Key>(48), "GLFW_KEY_0"},
      {static_cast<Key>(49), "GLFW_KEY_1"},
      {static_cast<Key>(50), "GLFW_KEY_2"},
      {static_cast<Key>(51), "GLFW_KEY_3"},
      {static_cast<Key>(52), "GLFW_KEY_4"},
      {static_cast<Key>(53), "GLFW_KEY_5"},
      {static_cast<Key>(54), "GLFW_KEY_6"},
      {static_cast<Key>(55), "GLFW_KEY_7"},
      {static_cast<Key>(56), "GLFW_KEY_8"},
      {static_cast<Key>(57), "GLFW_KEY_9"},
      {static_cast<Key>(59), "GLFW_KEY_SEMICOLON"},
      {static_cast<Key>(61), "GLFW_KEY_EQUAL"},
      {static_cast<Key>(65), "GLFW_KEY_A"},
      {static_cast<Key>(66), "GLFW_KEY_B"},
      {static_cast<Key>(67), "GLFW_KEY_C"},
      {static_cast<Key>(68), "GLFW_KEY_D"},
      {static_cast<Key>(69), "GLFW_KEY_E"},
      {static_cast<Key>(70), "GLFW_KEY_F"},
      {static_cast<Key>(71), "GLFW_KEY_G"},
      {static_cast<Key>(72), "GLFW_KEY_H"},
      {static_cast<Key>(73), "GLFW_KEY_I"},
      {static_cast<Key>(74), "GLFW_KEY_J"},
      {static_cast<Key>(75), "GLFW_KEY_K"},
      {static_cast<Key>(76), "GLFW_KEY_L"},
      {static_cast<Key>(77), "GLFW_KEY_M"},
      {static_cast<Key>(78), "GLFW_KEY_N"},
      {static_cast<Key>(79), "GLFW_KEY_O"},
      {static_cast<Key>(80), "GLFW_KEY_P"},
      {static_cast<Key>(81), "GLFW_KEY_Q"},
      {static_cast<Key>(82), "GLFW_KEY_R"},
      {static_cast<Key>(83), "GLFW_KEY_S"},
      {static_cast<Key>(84), "GLFW_KEY_T"},
      {static_cast<Key>(85), "GLFW_KEY_U"},
      {static_cast<Key>(86), "GLFW_KEY_V"},
      {static_cast<Key>(87), "GLFW_KEY_W"},
      {static_cast<Key>(88), "GLFW_KEY_X"},
      {static_cast<Key>(89), "GLFW_KEY_Y"},
      {static_cast<Key>(90), "GLFW_KEY_Z"},
      {static_cast<Key>(91), "GLFW_KEY_LEFT_BRACKET"},
      {static_cast<Key>(92), "GLFW_KEY_BACKSLASH"},
      {static_cast<Key>(93), "GLFW_KEY_RIGHT_BRACKET"},
      {static_cast<Key>(96), "GLFW_KEY_GRAVE_ACCENT"},
      {static_cast<Key>(161), "GLFW_KEY_WORLD_1"},
      {static_cast<Key>(162), "GLFW_KEY_WORLD_2"},
      {static_cast<Key>(256), "GLFW_KEY_ESCAPE"},
      {static_cast<Key>(257), "GLFW_KEY_ENTER"},
      {static_cast<Key>(258), "GLFW_KEY_TAB"},
      {static_cast<Key>(259), "GLFW_KEY_BACKSPACE"},
      {static_cast<Key>(260), "GLFW_KEY_INSERT"},
      {static_cast<Key>(261), "GLFW_KEY_DELETE"},
      {static_cast<Key>(262), "GLFW_KEY_RIGHT"},
      {static_cast<Key>(263), "GLFW_KEY_LEFT"},
      {static_cast<Key>(264), "GLFW_KEY_DOWN"},
      {static_cast<Key>(265), "GLFW_KEY_UP"},
      {static_cast<Key>(266), "GLFW_KEY_PAGE_UP"},
      {static_cast<Key>(267), "GLFW_KEY_PAGE_DOWN"},
      {static_cast<Key>(268), "GLFW_KEY_HOME"},
      {static_cast<Key>(269), "GLFW_KEY_END"},
      {static_cast<Key>(280), "GLFW_KEY_CAPS_LOCK"},
      {static_cast<Key>(281), "GLFW_KEY_SCROLL_LOCK"},
      {static_cast<Key>(282), "GLFW_KEY_NUM_LOCK"},
      {static_cast<Key>(283), "GLFW_KEY_PRINT_SCREEN"},
      {static_cast<Key>(284), "GLFW_KEY_PAUSE"},
      {static_cast<Key>(290), "GLFW_KEY_F1"},
      {static_cast<Key>(291), "GLFW_KEY_F2"},
      {static_cast<Key>(292), "GLFW_KEY_F3"},
      {static_cast<Key>(293), "GLFW_KEY_F4"},
      {static_cast<Key>(294), "GLFW_KEY_F5"},
      {static_cast<Key>(295), "GLFW_KEY_F6"},
      {static_cast<Key>(296), "GLFW_KEY_F7"},
      {static_cast<Key>(297), "GLFW_KEY_F8"},
      {static_cast<Key>(298), "GLFW_KEY_F9"},
      {static_cast<Key>(299), "GLFW_KEY_F10"},
      {static_cast<Key>(300), "GLFW_KEY_F11"},
      {static_cast<Key>(301), "GLFW_KEY_F12"},
      {static_cast<Key>(302), "GLFW_KEY_F13"},
      {static_cast<Key>(303), "GLFW_KEY_F14"},
      {static_cast<Key>(304), "GLFW_KEY_F15"},
      {static_cast<Key>(305), "GLFW_KEY_F16"},
      {static_cast<Key>(306), "GLFW_KEY_F17"},
      {static_cast<Key>(307), "GLFW_KEY_F18"},
      {static_cast<Key>(308), "GLFW_KEY_F19"},
      {static_cast<Key>(309), "GLFW_KEY_F20"},
      {static_cast<Key>(310), "GLFW_KEY_F21"},
      {static_cast<Key>(311), "GLFW_KEY_F22"},
      {static_cast<Key>(312), "GLFW_KEY_F23"},
      {static_cast<Key>(313), "GLFW_KEY_F24"},
      {static_cast<Key>(314), "GLFW_KEY_F25"},
      {static_cast<Key>(320), "GLFW_KEY_KP_0"},
      {static_cast<Key>(321), "GLFW_KEY_KP_1"},
      {static_cast<Key>(322), "GLFW_KEY_KP_2"},
      {static_cast<Key>(323), "GLFW_KEY_KP_3"},
      {static_cast<Key>(324), "GLFW_KEY_KP_4"},
      {static_cast<Key>(325), "GLFW_KEY_KP_5"},
      {static_cast<Key>(326), "GLFW_KEY_KP_6"},
      {static_cast<Key>(327), "GLFW_KEY_KP_7"},
      {static_cast<Key>(328), "GLFW_KEY_KP_8"},
      {static_cast<Key>(329), "GLFW_KEY_KP_9"},
      {static_cast<Key>(330), "GLFW_KEY_KP_DECIMAL"},
      {static_cast<Key>(331), "GLFW_KEY_KP_DIVIDE"},
      {static_cast<Key>(332), "GLFW_KEY_KP_MULTIPLY"},
      {static_cast<Key>(333), "GLFW_KEY_KP_SUBTRACT"},
      {static_cast<Key>(334), "GLFW_KEY_KP_ADD"},
      {static_cast<Key>(335), "GLFW_KEY_KP_ENTER"},
      {static_cast<Key>(336), "GLFW_KEY_KP_EQUAL"},
      {static_cast<Key>(340), "GLFW_KEY_LEFT_SHIFT"},
      {static_cast<Key>(341), "GLFW_KEY_LEFT_CONTROL"},
      {static_cast<Key>(342), "GLFW_KEY_LEFT_ALT"},
      {static_cast<Key>(343), "GLFW_KEY_LEFT_SUPER"},
      {static_cast<Key>(344), "GLFW_KEY_RIGHT_SHIFT"},
      {static_cast<Key>(345), "GLFW_KEY_RIGHT_CONTROL"},
      {static_cast<Key>(346), "GLFW_KEY_RIGHT_ALT"},
      {static_cast<Key>(347), "GLFW_KEY_RIGHT_SUPER"},
      {static_cast<Key>(348), "GLFW_KEY_MENU"},
      {static_cast<Key>(348), "GLFW_KEY_LAST"},
  }};
  return pairs;
}

// Used for reading only: as<CursorID>() finds names here, while no map from cursor to text is
// built and FromValue() has no cursor form.
const Pairs<CursorID>& CursorPairs() {
  static const Pairs<CursorID> pairs{{
      {CursorID::Default, "Default"},
      {CursorID::Hand, "Hand"},
      {CursorID::Beam, "Beam"},
      {CursorID::Aim1, "Aim1"},
      {CursorID::Aim2, "Aim2"},
      {CursorID::Aim3, "Aim3"},
      {CursorID::Aim4, "Aim4"},
      {CursorID::Menu1, "Menu1"},
      {CursorID::Menu2, "Menu2"},
      {CursorID::Menu3, "Menu3"},
      {CursorID::Menu4, "Menu4"},
      {CursorID::Menu5, "Menu5"},
  }};
  return pairs;
}

// The line order does not set the order of the layers; the maps sort by enumerator value or by
// name. It would only decide which name wins if two enumerators shared a value.
const Pairs<rendering::DrawLayer>& DrawLayerPairs() {
  using rendering::DrawLayer;
  // The texts repeat the enumerators letter for letter, and lookups are exact.
  // "After_InFrontOfActionLayers" is found only in that mixed case, unlike its "AFTER_"
  // neighbours, and "FgParalax" only with one l. "INVALID" and "LAST" are ordinary entries, so
  // as<DrawLayer>() returns them without a warning.
  static const Pairs<DrawLayer> pairs{{
      {DrawLayer::Light, "Light"},
      {DrawLayer::DebugOverlay, "DebugOverlay"},
      {DrawLayer::FadeInOverlay, "FadeInOverlay"},
      {DrawLayer::GUI, "GUI"},
      {DrawLayer::ScreenOverlay, "ScreenOverlay"},
      {DrawLayer::ToolTip, "ToolTip"},
      {DrawLayer::HUD, "HUD"},
      {DrawLayer::SceneOverlay, "SceneOverlay"},
      {DrawLayer::FgParalax, "FgParalax"},
      {DrawLayer::AFTER_FgParalax, "AFTER_FgParalax"},
      {DrawLayer::FgEffects, "FgEffects"},
      {DrawLayer::AFTER_FgEffects, "AFTER_FgEffects"},
      {DrawLayer::FrontObjects, "FrontObjects"},
      {DrawLayer::AFTER_FrontObjects, "AFTER_FrontObjects"},
      {DrawLayer::Effects, "Effects"},
      {DrawLayer::AFTER_Effects, "AFTER_Effects"},
      {DrawLayer::InFrontOfActionLayers, "InFrontOfActionLayers"},
      {DrawLayer::After_InFrontOfActionLayers, "After_InFrontOfActionLayers"},
      {DrawLayer::Loot, "Loot"},
      {DrawLayer::AFTER_Loot, "AFTER_Loot"},
      {DrawLayer::Champion, "Champion"},
      {DrawLayer::AFTER_Champion, "AFTER_Champion"},
      {DrawLayer::Mobs, "Mobs"},
      {DrawLayer::AFTER_Mobs, "AFTER_Mobs"},
      {DrawLayer::Actor, "Actor"},
      {DrawLayer::AFTER_Actor, "AFTER_Actor"},
      {DrawLayer::Boss, "Boss"},
      {DrawLayer::AFTER_Boss, "AFTER_Boss"},
      {DrawLayer::Debris, "Debris"},
      {DrawLayer::AFTER_Debris, "AFTER_Debris"},
      {DrawLayer::Merchant, "Merchant"},
      {DrawLayer::AFTER_Merchant, "AFTER_Merchant"},
      {DrawLayer::Poster, "Poster"},
      {DrawLayer::AFTER_Poster, "AFTER_Poster"},
      {DrawLayer::AtmoEffects, "AtmoEffects"},
      {DrawLayer::AFTER_AtmoEffects, "AFTER_AtmoEffects"},
      {DrawLayer::BehindActionLayers, "BehindActionLayers"},
      {DrawLayer::AFTER_BehindActionLayers, "AFTER_BehindActionLayers"},
      {DrawLayer::BackObjects1, "BackObjects1"},
      {DrawLayer::AFTER_BackObjects1, "AFTER_BackObjects1"},
      {DrawLayer::BackObjects2, "BackObjects2"},
      {DrawLayer::AFTER_BackObjects2, "AFTER_BackObjects2"},
      {DrawLayer::BackObjects3, "BackObjects3"},
      {DrawLayer::AFTER_BackObjects3, "AFTER_BackObjects3"},
      {DrawLayer::BackObjects4, "BackObjects4"},
      {DrawLayer::AFTER_BackObjects4, "AFTER_BackObjects4"},
      {DrawLayer::BackObjects5, "BackObjects5"},
      {DrawLayer::AFTER_BackObjects5, "AFTER_BackObjects5"},
      {DrawLayer::BackObjects6, "BackObjects6"},
      {DrawLayer::AFTER_BackObjects6, "AFTER_BackObjects6"},
      {DrawLayer::BackObjects7, "BackObjects7"},
      {DrawLayer::AFTER_BackObjects7, "AFTER_BackObjects7"},
      {DrawLayer::BackObjects8, "BackObjects8"},
      {DrawLayer::AFTER_BackObjects8, "AFTER_BackObjects8"},
      {DrawLayer::BackObjects9, "BackObjects9"},
      {DrawLayer::AFTER_BackObjects9, "AFTER_BackObjects9"},
      {DrawLayer::BackObjects10, "BackObjects10"},
      {DrawLayer::AFTER_BackObjects10, "AFTER_BackObjects10"},
      {DrawLayer::BackObjects11, "BackObjects11"},
      {DrawLayer::AFTER_BackObjects11, "AFTER_BackObjects11"},
      {DrawLayer::BackObjects12, "BackObjects12"},
      {DrawLayer::AFTER_BackObjects12, "AFTER_BackObjects12"},
      {DrawLayer::BackObjects13, "BackObjects13"},
      {DrawLayer::AFTER_BackObjects13, "AFTER_BackObjects13"},
      {DrawLayer::BackObjects14, "BackObjects14"},
      {DrawLayer::AFTER_BackObjects14, "AFTER_BackObjects14"},
      {DrawLayer::BackObjects15, "BackObjects15"},
      {DrawLayer::AFTER_BackObjects15, "AFTER_BackObjects15"},
      {DrawLayer::BgImage, "BgImage"},
      {DrawLayer::AFTER_BgImage, "AFTER_BgImage"},
      {DrawLayer::Invisible, "Invisible"},
      {DrawLayer::INVALID, "INVALID"},
      {DrawLayer::LAST, "LAST"},
  }};
  return pairs;
}
}  // namespace

// The returned reference stays valid until static objects are destroyed at program exit, so
// callers may keep it instead of copying the map.
const std::map<WindowMode, std::string>& WindowModeToStringMap() {
  // C++ runs the initialization of a local static once, even when several threads make the first
  // call together. The map is const afterwards, so threads can read it at the same time without a
  // lock. The other accessors rely on this too.
  static const auto map = WindowModePairs().ToNames();
  return map;
}
// The map is const and so has no operator[]; callers use find() and decide themselves what a
// missing name means, as ConvertEnum() does with its warning.
const std::map<std::string, WindowMode>& StringToWindowModeMap() {
  static const auto map = WindowModePairs().ToValues();
  return map;
}
// Read by FromValue<WindowState>(), which stores the name found here as the text.
const std::map<WindowState, std::string>& WindowStateToStringMap() {
  static const auto map = WindowStatePairs().ToNames();
  return map;
}
// Each direction has its own static, so a program that only reads states never builds the
// value-to-name map.
const std::map<std::string, WindowState>& StringToWindowStateMap() {
  static const auto map = WindowStatePairs().ToValues();
  return map;
}
// Holds one entry fewer than the key list, since 348 is listed twice.
const std::map<Key, std::string>& KeyToStringMap() {
  static const auto map = KeyPairs().ToNames();
  return map;
}
// DataValue can be built from a Key but has no as<Key>(), so a stored token is turned back into a
// code by looking up its text in this map.
const std::map<std::string, Key>& StringToKeyMap() {
  static const auto map = KeyPairs().ToValues();
  return map;
}
// Gives no warning for a code without a name, unlike NameOf() in the DataValue code. 65 gives
// "GLFW_KEY_A", 348 gives "GLFW_KEY_MENU" and 40 gives the empty text. The result is a copy that
// the caller owns.
std::string KeyToString(Key key) {
  const auto& map = KeyToStringMap();
  auto it = map.find(key);
  return it == map.end() ? std::string() : it->second;
}
const std::map<std::string, CursorID>& StringToCursorIDMap() {
  static const auto map = CursorPairs().ToValues();
  return map;
}

namespace rendering {
// Iterating this map visits the layers in ascending enumerator value, not in the order of the pair
// list.
const std::map<DrawLayer, std::string>& DrawLayerToStringMap() {
  static const auto map = DrawLayerPairs().ToNames();
  return map;
}
// Iterates in byte order of the names, where capitals sort before small letters: "AFTER_Boss"
// comes before "Actor".
const std::map<std::string, DrawLayer>& StringToDrawLayerMap() {
  static const auto map = DrawLayerPairs().ToValues();
  return map;
}
}  // namespace rendering

}  // namespace vantorq
