/*
 * Sorts menu and gameplay input events into those passed to the page's script and those stopped.
 * The filters act on an event only through its stop flag, while ForwardMenuNavigation leaves that
 * flag alone and just reports whether the page got the key.
 */
#include "gamestate/menuinput.h"

#include <fmt/format.h>

#include "coreinterface/coreinterface.h"
#include "gui/cefgui/cefgui.h"
#include "input/mapping/gameactions.h"

namespace vantorq {

std::string FormatMenuNavigationScript(const std::string& actionName) {
  // Doubled braces print as single ones. The name is inserted as it is, so it must hold no quote
  // or backslash.
  return fmt::format("GameState.injectMessage(\"{}\", {{ action: \"{}\" }});",
                     "input.menu.navigation", actionName);
}

bool ForwardMenuNavigation(const SystemEvent& event, CoreInterface& core) {
  if (!event.Is(SystemEventType::MenuActionInput)) return false;
  if (event.code < static_cast<int>(MenuAction::MENU_LEFT) ||
      event.code > static_cast<int>(MenuAction::MENU_VALUE_UP)) {
    return false;
  }
  core.GetGui().ExecuteJavaScript(FormatMenuNavigationScript(MenuActionToString(event.code)));
  return true;
}

void MenuScreenSystemEventFilter(SystemEvent& event, CoreInterface& core,
                                 actionlist::DefaultAction<GameStateActionBase>& screen) {
  if (event.Is(SystemEventType::MenuActionInput)) {
    if (ForwardMenuNavigation(event, core)) event.stop = true;
    // Back lies outside the navigation range, so it closes the screen without reaching the page.
    if (event.code == static_cast<int>(MenuAction::MENU_BACK)) {
      screen.SetFinished();
      event.stop = true;
    }
  } else if (event.Is(SystemEventType::GameActionInput)) {
    event.stop = true;
  }
}

void GameplayInputBlocker(SystemEvent& event) {
  if (event.Is(SystemEventType::GameActionInput)) event.stop = true;
}

}  // namespace vantorq
