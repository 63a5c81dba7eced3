#pragma once
// Menu keys and pad buttons reach the screens as menu-action system events
// (MenuAction codes). The navigation codes go on to the page as
// "input.menu.navigation"; the opening codes and the back key are the game
// state's (its menu table). These are the filters the menu screens share.

#include <string>

#include "gamestate/gamestateinterface.h"
#include "input/systemevent.h"

namespace vantorq {

class CoreInterface;

// GameState.injectMessage("input.menu.navigation", { action: "<name>" });
std::string FormatMenuNavigationScript(const std::string& actionName);

// A menu-action event with a navigation code (0 to 7) is handed to the page;
// true when it was.
bool ForwardMenuNavigation(const SystemEvent& event, CoreInterface& core);

// For screens that take the keys for themselves (inventory, merchants): a
// navigation key goes to the page and no further; the back key also closes
// the screen; gameplay actions are stopped.
void MenuScreenSystemEventFilter(SystemEvent& event, CoreInterface& core,
                                 actionlist::DefaultAction<GameStateActionBase>& screen);

// For screens over a stopped game (death, win): gameplay
// actions are stopped; menu keys pass on to the game state.
void GameplayInputBlocker(SystemEvent& event);

}  // namespace vantorq
