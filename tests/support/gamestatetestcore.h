#pragma once
// The game states without a window: the real game state and its screens on
// a core whose browser GUI is a recording page. Every script the game runs
// in the page is kept in order: the game state's own (views, HUD, menu
// navigation) at once, and each Gui* event as the script the interface
// component makes of it when the global queue is dispatched. The page's
// messages come in through the real browser instance, as the browser hands
// them over.
//
//   vantorq::test::GameStateTestCore core;     // default settings, no switches
//   core.CreateGameState();                    // the game's screens
//   core.GetGlobalGameState().Start();
//   core.Frame();                              // list update, then global events
//   core.PageMessage(R"({"messageId":"game.menu.back"})");
//   EXPECT_EQ(core.TakeScripts(), ...);

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "coreinterface/mainloopinterface.h"
#include "fakecore.h"
#include "gamestate/globalgamestate.h"
#include "gui/cefgui/cefgui.h"
#include "input/mapping/gameactions.h"
#include "mainmenustandin.h"
#include "window/cursorlist.h"

namespace vantorq::test {

class RecordingGui : public CefGuiInterface, public CefGuiTranslatorInterface {
 public:
  RecordingGui();
  CefGuiTranslatorInterface& GetCefGui() override { return *this; }
  void ExecuteJavaScript(const std::string& script) override { scripts.push_back(script); }
  void Resize(unsigned, unsigned) override {}
  void Reload(bool) override {}
  bool Load(const std::string&, std::function<void()>) override { return true; }
  bool IsLoading() const override { return false; }
  void SetPaintListener(GuiTextureUpdateHandler*) override {}
  glm::ivec2 GetSize() const override { return {1280, 720}; }
  void SetShowUpdateRects(bool) override {}
  bool GetShowUpdateRects() const override { return false; }
  void HandleSystemEvent(SystemEvent&) override {}
  bool IsOpaqueAt(std::uint32_t, std::uint32_t) const override { return false; }
  BrowserInstance& GetBrowserInstance() override { return instance; }
  browser::View* GetBrowser() override { return nullptr; }

  std::vector<std::string> scripts;
  BrowserInstance instance;
};

class RecordingMainLoop : public MainLoopInterface {
 public:
  void RequestHalt() override { ++haltRequests; }
  void RequestFailureHalt() override {
    ++failureHalts;
    RequestHalt();
  }
  WindowInterface* GetWindow() override { return nullptr; }
  int haltRequests = 0;
  int failureHalts = 0;  // the halt requests that end the process with a failure status
};

class GameStateTestCore : public FakeCore {
 public:
  // Default settings; no command-line switch or world; nothing queued on the
  // global queue.
  GameStateTestCore();
  ~GameStateTestCore();

  // The game state over these screens (by default the main menu without its
  // world); it takes the page's messages from now on.
  void CreateGameState(GameStateScreens screens = MenuOnlyGameStateScreens());

  // The list's update with the unscaled frame time, then the global queue.
  void Frame(float dt = 1.0f / 60.0f);
  void Frames(int count, float dt = 1.0f / 60.0f);
  // A page query, exactly as the browser delivers it.
  void PageMessage(const std::string& json);
  // A menu key's system event (type 19 with the code) into the core's queue.
  void MenuKey(MenuAction action);

  // The scripts run in the page since the last call, in order.
  std::vector<std::string> TakeScripts();
  // The sound events queued on the global queue and dispatched since the last call.
  struct SoundEvents {
    std::vector<std::uint32_t> played;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> states;
  };
  SoundEvents TakeSounds();

  // The names of the screens on the list, front (bottom) to back (top).
  std::vector<std::string> ScreenNames();
  GameStateActionBase* Top();

  // The sound layer the screens apply volumes to; none (an error) unless set.
  void SetSound(WWiseSound* sound) { sound_ = sound; }
  WWiseSound& GetSound() override { return sound_ != nullptr ? *sound_ : FakeCore::GetSound(); }
  CefGuiInterface& GetGui() override { return gui_; }
  CursorList& GetCursorList() override { return cursors_; }
  MainLoopInterface* GetMainLoop() override { return &mainLoop_; }
  GlobalGameState& GetGlobalGameState() override { return *gameState_; }

  RecordingGui& Gui() { return gui_; }
  RecordingMainLoop& MainLoop() { return mainLoop_; }

 private:
  class EventRecorder;

  RecordingGui gui_;
  CursorList cursors_;
  RecordingMainLoop mainLoop_;
  WWiseSound* sound_ = nullptr;
  std::unique_ptr<EventRecorder> recorder_;
  std::unique_ptr<GlobalGameState> gameState_;
};

// Game-state action ids by their names, for messages of failed expectations.
const char* GameStateActionName(int id);

}  // namespace vantorq::test
