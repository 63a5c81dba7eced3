#pragma once
// What every main menu does, whichever world it shows behind it: the credits,
// the options and the end of the game, the page's "mainMenu.init" and the
// chosen difficulty.

#include <rapidjson/fwd.h>

#include "gamestate/gamestateinterface.h"

namespace vantorq {

// What every main menu does with the credits and the options (pushed on top;
// `opened` set) and the end of the game (the main loop asked to halt). False for other ids.
bool HandleCreditsAndExit(int id, GameStateList& list, GameStateData* data, bool& opened);

// The page's settings and user data ("gui.init"), then "mainMenu.init" with
// the current and the available difficulty, queued on the global queue.
void QueueMainMenuInit();

// "mainMenu.difficultyChanged" {"level": int}: stores the level as the
// current difficulty and applies its factors; a level the table lacks is
// warned of through the game state's page warnings. A missing "data" or
// "level" gives 0; a level that is no integer throws RuntimeError.
void ApplyDifficultyMessage(const rapidjson::Document& doc, GameStateInterface& gameState);

}  // namespace vantorq
