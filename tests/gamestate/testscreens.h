#pragma once
// Screens for tests of the game state: each writes what reaches it into a
// shared log ("<name>:<what>") and answers as it is told.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gamestate/globalgamestate.h"
#include "gamestatetestcore.h"

namespace vantorq::test {

using ScreenLog = std::vector<std::string>;

// Kind only gives each role its own type: a menu, a load, a play screen.
template <int Kind>
class TestScreen : public DefaultGameStateAction<TestScreen<Kind>>, public MainMenuScreen {
 public:
  TestScreen(GameStateList* list, GameStateData* data, std::string name, ScreenLog* log,
             std::string view = "")
      : DefaultGameStateAction<TestScreen<Kind>>(list, std::move(name), data),
        log_(log),
        view_(std::move(view)) {}
  ~TestScreen() override { Write("destroyed"); }

  void OnActivated() override {
    Write("activated");
    if (!view_.empty()) this->GetGameState().ShowView(view_);
  }
  void OnRemoved() override { Write("removed"); }
  bool HandleGameAction(int id) override {
    Write(GameStateActionName(id));
    if (onGameAction) return onGameAction(id);
    return consumes.contains(id);
  }
  bool HandleBrowserMessage(const std::string& id, const rapidjson::Document&) override {
    Write("message " + id);
    if (onMessage) onMessage(id);
    return handlesMessages;
  }
  void PlayMenuMusic() override { Write("music"); }

  std::set<int> consumes;
  bool handlesMessages = false;
  std::function<bool(int)> onGameAction;
  std::function<void(const std::string&)> onMessage;

 private:
  void Write(const std::string& what) { log_->push_back(this->GetName() + ":" + what); }
  ScreenLog* log_;
  std::string view_;
};

using TestMenu = TestScreen<0>;
using TestLoad = TestScreen<1>;
using TestPlay = TestScreen<2>;

// Screens of the game state made of test screens: a menu that shows
// "MAIN_MENU", and loads named after their world.
struct TestScreens {
  ScreenLog log;
  TestMenu* menu = nullptr;
  std::vector<TestLoad*> loads;

  GameStateScreens Make(bool withLoad = true) {
    GameStateScreens screens;
    screens.pushMainMenu = [this](GameStateList& list, GameStateData* data) -> MainMenuScreen* {
      auto made = std::make_unique<TestMenu>(&list, data, "menu", &log, "MAIN_MENU");
      menu = made.get();
      list.PushBack(std::move(made));
      return menu;
    };
    if (withLoad) {
      screens.makeWorldLoad = [this](GameStateList& list, GameStateData* data,
                                     const std::string& world) {
        auto made = std::make_unique<TestLoad>(&list, data, "load " + world, &log, "LOADING");
        loads.push_back(made.get());
        return std::unique_ptr<GameStateActionBase>(std::move(made));
      };
      screens.playType = actionlist::TypeIdOf<TestPlay>();
    }
    return screens;
  }
  ScreenLog Take() { return std::exchange(log, {}); }
};

}  // namespace vantorq::test
