#pragma once
// The screen that turns a world name into a running game: it shows the
// "LOADING" view, lays the world out and collects its resources on a task
// runner, loads them on the main thread while the page gets the progress,
// builds the world and puts a PlayAction above itself, then finishes.
//
// A world that cannot be laid out, loaded or built ends the game in order:
// the error is logged and shown as the game shows every failure to start,
// and the main loop is asked to halt with a failure status (the loading view
// never hangs).

#include <memory>
#include <string>

#include "gamestate/gamestateinterface.h"

namespace vantorq {

class BiotopeScene;
class BiotopeSceneLoadTask;
class CoreInterface;

// Ends the game because a world cannot be laid out, loaded or built: the
// reason goes to the log as an error and to the player as a start failure
// naming the world, and the main loop is asked to halt with a failure status.
// The reason is the failure chain's messages (ExceptionMessages): the build's
// source places mean nothing to a player.
void EndWithWorldFailure(CoreInterface& core, const std::string& world, const std::string& reason);

class LoadAction : public DefaultGameStateAction<LoadAction> {
 public:
  LoadAction(GameStateList* owner, GameStateData* data, std::string world, bool showLoadingScreen);
  ~LoadAction() override;

  void OnActivated() override;
  // Its task is cancelled (a running one waited for): the load may go at
  // once, even while the task scheduler still holds it. A world whose build
  // failed is torn down before the scene's stores, which its tile layers
  // use, go with the load.
  void OnRemoved() override;
  // Every id is swallowed while the world loads.
  bool HandleGameAction(int) override { return true; }

  bool HasFailed() const { return failed_; }

 private:
  void OnLoadProgress(float progress);
  void OnWorldLoaded();
  void Fail(const std::string& message);

  std::unique_ptr<BiotopeScene> scene_;
  std::unique_ptr<BiotopeSceneLoadTask> task_;
  bool showLoadingScreen_;
  bool taskAdded_ = false;
  bool worldBuildStarted_ = false;  // and not handed to a play screen
  bool failed_ = false;
};

}  // namespace vantorq
