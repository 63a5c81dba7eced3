#pragma once
// The one object that runs the game's screens (logos, menus, load, play,
// in-game screens): they are the actions of its action list, which the core
// updates once per frame with the unscaled frame time. It turns the page's
// messages, the menu keys and gameplay's requests into game-state action ids
// offered to the screens, serves the page messages every screen shares, and
// switches the page's views.
//
// Which screens exist is its GameStateScreens: the main menu at the bottom,
// the world load and the play screen's type. The game's own come from
// DefaultGameStateScreens(); tests put their own in place.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "common/log/logthrottle.h"
#include "eventsystem/eventqueue.h"
#include "gamestate/gamestateinterface.h"
#include "gui/cefgui/browserinstance.h"
#include "input/systemeventqueue.h"

namespace vantorq {

struct GameStateScreens {
  // Pushes the main menu at the back of the list; it lives there for the run.
  std::function<MainMenuScreen*(GameStateList& list, GameStateData* data)> pushMainMenu;
  // A load of the named world that shows the loading view. Empty, or
  // returning none, while the game cannot load worlds.
  std::function<std::unique_ptr<GameStateActionBase>(GameStateList& list, GameStateData* data,
                                                     const std::string& world)>
      makeWorldLoad;
  // The type of the play screen (the one a world load goes under); none
  // while there is none.
  actionlist::TypeId playType = nullptr;
};

// The game's screens.
GameStateScreens DefaultGameStateScreens();

// The world a new game loads: the "world" option when given and not empty,
// else "firstrun" while "game.options.firstrun" holds, else "default".
std::string SelectStartWorld();

// Takes the page's queries (cefQuery) and hands them to a function.
class GameGuiMessageRouter : public PageMessageHandler {
 public:
  using Function = std::function<bool(std::int64_t queryId, const std::string& request)>;
  explicit GameGuiMessageRouter(Function function) : function_(std::move(function)) {}
  bool OnQuery(std::int64_t queryId, const std::string& request) override {
    return function_(queryId, request);
  }

 private:
  Function function_;
};

// GameState.injectMessage("interface.showView", { view: "<view>" });
std::string FormatShowViewScript(const std::string& view);
// GameState.injectMessage("interface.hud.enable", { enable: true|false });
std::string FormatEnableHudScript(bool enable);

// Page data ("interface.userdata.save") larger than this is not kept: the
// settings file that holds it is read at every start.
inline constexpr std::size_t kMaxUserDataBytes = 64 * 1024;
// The shortest time between two openings of one link.
inline constexpr std::chrono::seconds kLinkOpenInterval{2};

class GlobalGameState : public GameStateInterface, public SystemEventHandler {
 public:
  // Installs itself as the page's message handler.
  explicit GlobalGameState(CoreInterface& core);
  GlobalGameState(CoreInterface& core, GameStateScreens screens);
  ~GlobalGameState() override;
  GlobalGameState(const GlobalGameState&) = delete;
  GlobalGameState& operator=(const GlobalGameState&) = delete;

  using GameStateInterface::HandleGameAction;
  void HandleGameAction(int id) override;
  void Start() override;
  void StartNewWorldLoad() override;
  bool RestartSession() override;
  void EnableHud(bool enable) override;
  void ShowView(const std::string& view) override;
  const std::string& GetCurrentView() override { return currentView_; }
  // The last HUD state sent to the page; true before any.
  bool IsHudEnabled() const { return hudEnabled_; }
  eventsystem::EventQueue& GetEventDispatcher() override { return dispatcher_; }
  void BackToMainMenu() override;
  bool IsSessionRunning() const override;
  void WarnOfPage(const std::string& text) override;

  // Menu actions through the menu table.
  void OnSystemEvent(SystemEvent& event) override;

  // One page message (a JSON text): offered to the screens that ran in the
  // latest list update, top first, until one handles it, then always to the
  // shared handler. Bad messages are logged and dropped.
  void HandleBrowserMessage(std::uint64_t queryId, const std::string& json);
  // The messages every screen shares.
  void DefaultBrowserMessageHandler(const std::string& id, const rapidjson::Document& doc);

  actionlist::ActionList<GameStateActionBase>& GetActionList() { return actions_; }
  GameStateData& GetSharedData() { return sharedData_; }
  int GetStartCount() const { return startCount_; }
  // What opens the link addresses; the system opener unless replaced. A link
  // opens at most once within kLinkOpenInterval, however often the page asks.
  void SetLinkOpener(std::function<void(const std::string& address)> opener) {
    linkOpener_ = std::move(opener);
  }

 private:
  // The play screen on the list; none without a run.
  GameStateActionBase* FindPlayScreen() const;
  // A load of the start world; none while the game cannot load worlds.
  std::unique_ptr<GameStateActionBase> MakeStartWorldLoad();

  CoreInterface& core_;
  eventsystem::EventQueue dispatcher_;
  actionlist::ActionList<GameStateActionBase> actions_;
  GameStateData sharedData_;
  GameStateScreens screens_;
  std::unordered_map<std::string, std::string> urlTable_;  // link id -> web address
  std::unordered_map<int, int> menuActionTable_;           // MenuAction -> GameStateActionId
  std::unordered_map<std::string, int> browserMessageTable_;
  std::string currentView_ = "NONE";
  bool hudEnabled_ = true;
  PageMessageHandler* router_ = nullptr;  // owned by the browser instance
  std::function<void(const std::string&)> linkOpener_;
  std::unordered_map<std::string, std::chrono::steady_clock::time_point> linkOpened_;
  // The warnings that the page's messages cause.
  ThrottledLog pageWarnings_{logging::kWarn, "[gamestate] ", "warnings about the page's messages",
                             20};
  // The note of each "slot.reset", which the page may send at will.
  ThrottledLog progressClearings_{logging::kDebug, "[gamestate] ", "clearings of all progress", 20};
  int startCount_ = 0;
};

}  // namespace vantorq
