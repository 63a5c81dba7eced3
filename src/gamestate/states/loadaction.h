#pragma once
// The screen that turns a world name into a running game: it shows the
// "LOADING" view, lays the world out and collects its resources on a task
// runner, loads them on the main thread while the page gets the progress,
// builds the world and puts a PlayAction above itself, then finishes.
//
// A world that cannot be laid out, loaded or built ends the game in order:
// the error is logged and shown as the game shows every failure to start,
// and the main loop is asked to halt (the loading view never hangs).

#include <memory>
#include <string>

#include "gamestate/gamestateinterface.h"

namespace vantorq {

class BiotopeScene;
class BiotopeSceneLoadTask;

class LoadAction : public DefaultGameStateAction<LoadAction> {
 public:
  LoadAction(GameStateList* owner, GameStateData* data, std::string world, bool showLoadingScreen);
  ~LoadAction() override;

  void OnActivated() override;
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
  bool failed_ = false;
};

}  // namespace vantorq
