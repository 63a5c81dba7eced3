#pragma once
// The main menu without its background world, for the game states' own tests
// (which run without levels): the bottom screen of the list, which shows the
// page's "MAIN_MENU" view (with the difficulty choice, read from the
// settings), opens the credits and the options, takes the chosen difficulty
// and ends the game. Starting a session is not offered here.

#include "gamestate/gamestateinterface.h"
#include "gamestate/globalgamestate.h"
#include "input/systemeventqueue.h"

namespace vantorq {

class MainMenuStandInAction : public DefaultGameStateAction<MainMenuStandInAction>,
                              public MainMenuScreen,
                              public SystemEventHandler {
 public:
  MainMenuStandInAction(GameStateList* owner, GameStateData* data);

  // Constructs the screen and pushes it at the back of the list.
  static MainMenuStandInAction* Create(GameStateList& list, GameStateData* data);

  void OnActivated() override;
  bool HandleGameAction(int id) override;
  bool HandleBrowserMessage(const std::string& id, const rapidjson::Document& doc) override;
  void OnSystemEvent(SystemEvent& event) override;
  // The menu has no music of its own yet.
  void PlayMenuMusic() override {}
};

// Screens of that menu alone: no world load, no play screen.
GameStateScreens MenuOnlyGameStateScreens();

}  // namespace vantorq
