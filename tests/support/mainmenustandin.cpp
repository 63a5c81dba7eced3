/*
 * Provides a reduced main menu screen that shows the menu view, turns the HUD off and passes game
 * actions, difficulty messages and system events on to shared menu helpers.
 * MenuOnlyGameStateScreens hands it out through pushMainMenu and leaves the rest of
 * GameStateScreens as constructed.
 */
#include "mainmenustandin.h"

#include "coreinterface/coreinterface.h"
#include "gamestate/globalgamestate.h"
#include "gamestate/menuinput.h"
#include "gamestate/states/mainmenucommon.h"
#include "window/cursorlist.h"

namespace vantorq {

MainMenuStandInAction::MainMenuStandInAction(GameStateList* owner, GameStateData* data)
    : DefaultGameStateAction(owner, "MainMenuAction", data),
      SystemEventHandler(data->core->GetSystemEventQueue(), 0) {}

MainMenuStandInAction* MainMenuStandInAction::Create(GameStateList& list, GameStateData* data) {
  return PushNewScreen<MainMenuStandInAction>(list, data);
}

void MainMenuStandInAction::OnActivated() {
  GameStateInterface& gameState = GetGameState();
  gameState.ShowView("MAIN_MENU");
  gameState.EnableHud(false);
  GetCore().GetCursorList().SetCursor(GetSharedData()->menuCursor);
  QueueMainMenuInit();
  // HandleGameAction turns actions away while busy is set, so clearing it on each activation lets
  // the menu respond again.
  busy = false;
}

bool MainMenuStandInAction::HandleGameAction(int id) {
  if (busy) return false;
  return HandleCreditsAndExit(id, *GetOwner(), GetSharedData(), busy);
}

bool MainMenuStandInAction::HandleBrowserMessage(const std::string& id,
                                                 const rapidjson::Document& doc) {
  // False tells the caller that the message was not handled here.
  if (id != "mainMenu.difficultyChanged") return false;
  ApplyDifficultyMessage(doc, GetGameState());
  return true;
}

void MainMenuStandInAction::OnSystemEvent(SystemEvent& event) {
  ForwardMenuNavigation(event, GetCore());
}

GameStateScreens MenuOnlyGameStateScreens() {
  GameStateScreens screens;
  // Captures nothing, so the callback can outlive this function.
  screens.pushMainMenu = [](GameStateList& list, GameStateData* data) -> MainMenuScreen* {
    return MainMenuStandInAction::Create(list, data);
  };
  return screens;
}

}  // namespace vantorq
