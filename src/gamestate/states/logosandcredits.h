#pragma once
// The two smallest screens: the logos (the first screen of a run, above the
// main menu) and the credits (opened from the main menu). Each shows its view
// and ends only by Back, from the page's "game.menu.back" or the back key.

#include <memory>

#include "gamestate/gamestateinterface.h"

namespace vantorq {

template <typename T>
class ViewUntilBackAction : public DefaultGameStateAction<T> {
 public:
  ViewUntilBackAction(GameStateList* owner, const char* name, const char* view, GameStateData* data)
      : DefaultGameStateAction<T>(owner, name, data), view_(view) {}

  void OnActivated() override { this->GetGameState().ShowView(view_); }
  bool HandleGameAction(int id) override {
    if (id != static_cast<int>(GameStateActionId::Back)) return false;
    this->SetFinished();
    return true;
  }

 private:
  const char* view_;
};

class LogosViewAction : public ViewUntilBackAction<LogosViewAction> {
 public:
  LogosViewAction(GameStateList* owner, GameStateData* data)
      : ViewUntilBackAction(owner, "LogosViewAction", "LOGOS", data) {}
};

class CreditsViewAction : public ViewUntilBackAction<CreditsViewAction> {
 public:
  CreditsViewAction(GameStateList* owner, GameStateData* data)
      : ViewUntilBackAction(owner, "CreditsViewAction", "CREDITS", data) {}
};

}  // namespace vantorq
