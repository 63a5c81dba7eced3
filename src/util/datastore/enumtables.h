#pragma once
// Names of the enumerations that appear in configuration values, data files
// and log lines. Each table is built on first use and never changes.

#include <map>
#include <string>

#include "common/enums/cursorid.h"
#include "common/enums/drawlayer.h"
#include "common/enums/keys.h"
#include "common/enums/windowmode.h"

namespace vantorq {

const std::map<WindowMode, std::string>& WindowModeToStringMap();
const std::map<std::string, WindowMode>& StringToWindowModeMap();
const std::map<WindowState, std::string>& WindowStateToStringMap();
const std::map<std::string, WindowState>& StringToWindowStateMap();
// GLFW key tokens; code 348 is "GLFW_KEY_MENU".
const std::map<Key, std::string>& KeyToStringMap();
// Every token to its code; "GLFW_KEY_LAST" and "GLFW_KEY_MENU" both give 348.
const std::map<std::string, Key>& StringToKeyMap();
// The key's token, or the empty text when it has none.
std::string KeyToString(Key key);
const std::map<std::string, CursorID>& StringToCursorIDMap();

namespace rendering {
const std::map<DrawLayer, std::string>& DrawLayerToStringMap();
const std::map<std::string, DrawLayer>& StringToDrawLayerMap();
}  // namespace rendering

}  // namespace vantorq
