#pragma once
// The owner of the game's screens (logos, menus, play, ...), which run as
// actions of one action list updated by the core every frame.

#include "common/actionlist/actionlist.h"

namespace vantorq {

class CoreInterface;

// The base of every screen action.
struct GameStateAction : virtual actionlist::ActionInterfaceInternal {};

class GameStateInterface {
 public:
  virtual ~GameStateInterface() = default;
  // Starts the screens; called once, when the start-up barrier opens.
  virtual void Start() = 0;
};

class GlobalGameState : public GameStateInterface {
 public:
  explicit GlobalGameState(CoreInterface& core);
  ~GlobalGameState() override;
  GlobalGameState(const GlobalGameState&) = delete;
  GlobalGameState& operator=(const GlobalGameState&) = delete;

  void Start() override;

  actionlist::ActionList<GameStateAction>& GetActionList() { return actions_; }
  int GetStartCount() const { return startCount_; }

 private:
  CoreInterface& core_;
  actionlist::ActionList<GameStateAction> actions_;
  int startCount_ = 0;
};

}  // namespace vantorq
