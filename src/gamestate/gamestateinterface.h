#pragma once
// The game state as the screens see it, the record every screen holds, and the
// base of every screen (DefaultGameStateAction).
//
// A screen is an action of the game-state list. Every screen keeps lane 1 and
// blocking lane 1, so only the top one runs. A screen shows its page view in
// OnActivated (which runs again whenever it comes back on top), never deletes
// itself (it sets its finished flag; the list takes it out in its next
// update), and answers game-state action ids and page messages:
//
//   class PauseScreen : public DefaultGameStateAction<PauseScreen> {
//    public:
//     PauseScreen(GameStateList* list, GameStateData* data)
//         : DefaultGameStateAction(list, "PauseScreen", data) {}
//     void OnActivated() override { GetGameState().ShowView("PAUSE"); }
//     bool HandleGameAction(int id) override {
//       if (id != static_cast<int>(GameStateActionId::Back)) return false;
//       SetFinished();
//       return true;  // consumed: the screens below never see it
//     }
//   };
//   list->PushBack(std::make_unique<PauseScreen>(list, data));

#include <cstdint>
#include <memory>
#include <string>

#include <rapidjson/fwd.h>

#include "common/actionlist/actionlist.h"
#include "common/enums/cursorid.h"
#include "coreinterface/gamestatecontrol.h"

namespace vantorq {

class CoreInterface;

// One per game state, shared by all its screens.
struct GameStateData {
  CoreInterface* core = nullptr;
  eventsystem::EventQueue* dispatcher = nullptr;
  GameStateInterface* gameState = nullptr;
  CursorID menuCursor = CursorID::Default;    // "game.cvar.cursor.menu"
  CursorID ingameCursor = CursorID::Default;  // "game.cvar.cursor.ingame"
};

// The base every screen is offered ids and page messages through.
class GameStateActionBase : public virtual actionlist::ActionInterfaceInternal {
 public:
  // True consumes the id: the screens below do not see it.
  virtual bool HandleGameAction(int id) = 0;
  // A page message (its id and the whole parsed message); true when handled.
  virtual bool HandleBrowserMessage(const std::string& id, const rapidjson::Document& doc) = 0;
};

using GameStateList = actionlist::ActionListActionInterface<GameStateActionBase>;

template <typename T>
class DefaultGameStateAction
    : public GameStateActionBase,
      public actionlist::SharedDataAction<GameStateActionBase, GameStateData> {
 public:
  DefaultGameStateAction(GameStateList* owner, std::string name, GameStateData* data)
      : actionlist::SharedDataAction<GameStateActionBase, GameStateData>(owner, std::move(name),
                                                                         data) {}

  actionlist::TypeId GetTypeId() const override { return actionlist::TypeIdOf<T>(); }
  bool HandleGameAction(int) override { return false; }
  bool HandleBrowserMessage(const std::string&, const rapidjson::Document&) override {
    return false;
  }

  GameStateInterface& GetGameState() const { return *GetSharedData()->gameState; }
  CoreInterface& GetCore() const { return *GetSharedData()->core; }
  bool IsBusy() const { return busy; }

 protected:
  // Set by a screen that has started something (a load, a screen above it).
  bool busy = false;
};

// Constructs a screen of type T and pushes it at the back (top) of the list,
// unless a screen of that type is on top already (or will be, once the
// changes queued this frame are applied) and not closing: then that one is
// returned. The same request repeated within a frame opens one screen.
template <typename T>
T* PushNewScreen(GameStateList& list, GameStateData* data) {
  if (GameStateActionBase* top = list.BackAfterQueuedChanges();
      top != nullptr && top->GetTypeId() == actionlist::TypeIdOf<T>() && !top->IsFinished()) {
    return static_cast<T*>(top);
  }
  auto screen = std::make_unique<T>(&list, data);
  T* pushed = screen.get();
  list.PushBack(std::move(screen));
  return pushed;
}

// The screen at the bottom of the list for the whole run.
class MainMenuScreen {
 public:
  // Starts the menu music once per screen.
  virtual void PlayMenuMusic() = 0;

 protected:
  ~MainMenuScreen() = default;
};

}  // namespace vantorq
