// The system-event filters the menu screens share, on the recording page.

#include "gamestate/menuinput.h"

#include <gtest/gtest.h>

#include "gamestatetestcore.h"
#include "testscreens.h"

namespace vantorq {
namespace {

SystemEvent Event(SystemEventType type, int code) {
  SystemEvent event(type);
  event.code = code;
  return event;
}

TEST(MenuInput, NamesOfTheMenuActions) {
  // The order matters: a name's index is its action code, and the filter cases below use these
  // codes as plain numbers, such as 5 for MENU_SELECT and 4 for MENU_BACK.
  const char* names[] = {"MENU_LEFT",           "MENU_RIGHT",       "MENU_UP",
                         "MENU_DOWN",           "MENU_BACK",        "MENU_SELECT",
                         "MENU_VALUE_DOWN",     "MENU_VALUE_UP",    "MENU_OPEN_INGAME",
                         "MENU_OPEN_INVENTORY", "MENU_OPEN_STATS",  "MENU_OPEN_ARCHIVEMENTS",
                         "MENU_OPEN_CREDITS",   "MENU_OPEN_OPTIONS"};
  for (int code = 0; code < 14; ++code) EXPECT_EQ(MenuActionToString(code), names[code]);
  // 14 and -1 lie just outside the table on either side and give an empty name.
  EXPECT_EQ(MenuActionToString(14), "");
  EXPECT_EQ(MenuActionToString(-1), "");
}

class MenuFilters : public ::testing::Test {
 protected:
  void SetUp() override {
    core.CreateGameState(screens.Make());
    auto& list = core.GetGlobalGameState().GetActionList();
    auto made = std::make_unique<test::TestMenu>(&list, &core.GetGlobalGameState().GetSharedData(),
                                                 "screen", &screens.log);
    // The pointer is taken before the move, as the list owns the screen afterwards. It stays valid
    // while the list keeps the screen.
    screen = made.get();
    list.PushBack(std::move(made));
  }

  // Declared before core and so destroyed after it: the screens in core's list hold a pointer to
  // the log in here.
  test::TestScreens screens;
  test::GameStateTestCore core;
  test::TestMenu* screen = nullptr;
};

TEST_F(MenuFilters, TheMenuScreenFilterTakesNavigationAndClosesOnBack) {
  using T = SystemEventType;
  // Codes repeat across types on purpose: 4 closes the screen as a menu action, is merely stopped
  // as a game action and passes untouched as a key.
  struct Case {
    T type;
    int code;
    const char* script;  // the navigation the page receives, or none
    bool stop;
    bool finished;
  } cases[] = {
      {T::MenuActionInput, 5, "MENU_SELECT", true, false},
      {T::MenuActionInput, 0, "MENU_LEFT", true, false},
      {T::MenuActionInput, 7, "MENU_VALUE_UP", true, false},
      {T::MenuActionInput, 4, "MENU_BACK", true, true},
      {T::MenuActionInput, 9, nullptr, false, false},  // an opening key passes on
      {T::MenuActionInput, 14, nullptr, false, false},
      {T::GameActionInput, 8, nullptr, true, false},  // the player's input stops here
      {T::GameActionInput, 4, nullptr, true, false},
      {T::Key, 4, nullptr, false, false},
      {T::MouseButton, 0, nullptr, false, false},
  };
  for (const Case& c : cases) {
    // One screen serves all rows, so the flag set by the MENU_BACK row must be cleared before the
    // next one.
    screen->SetFinished(false);
    SystemEvent event = Event(c.type, c.code);
    MenuScreenSystemEventFilter(event, core, *screen);
    const auto scripts = core.TakeScripts();
    if (c.script != nullptr) {
      EXPECT_EQ(scripts, std::vector<std::string>{FormatMenuNavigationScript(c.script)});
    } else {
      EXPECT_TRUE(scripts.empty()) << c.code;
    }
    EXPECT_EQ(event.stop, c.stop) << static_cast<int>(c.type) << " " << c.code;
    EXPECT_EQ(screen->IsFinished(), c.finished) << static_cast<int>(c.type) << " " << c.code;
    // The filter ends an event through stop alone and leaves consumed unset, even for the keys it
    // hands to the page.
    EXPECT_FALSE(event.consumed);
  }
  EXPECT_EQ(FormatMenuNavigationScript("MENU_SELECT"),
            R"(GameState.injectMessage("input.menu.navigation", { action: "MENU_SELECT" });)");
}

TEST_F(MenuFilters, TheGameplayBlockerStopsOnlyGameplayActions) {
  using T = SystemEventType;
  for (T type : {T::GameActionInput, T::MenuActionInput, T::Key, T::Frame, T::Scroll}) {
    // All five events carry the same code, so only the type can decide which one is stopped.
    SystemEvent event = Event(type, 9);
    GameplayInputBlocker(event);
    EXPECT_EQ(event.stop, type == T::GameActionInput) << static_cast<int>(type);
  }
  EXPECT_TRUE(core.TakeScripts().empty());
}

// A screen that blocks gameplay, registered after the game state: a menu key
// passes it and reaches the game state's table; a gameplay action ends there.
class Blocking : public DefaultGameStateAction<Blocking>, public SystemEventHandler {
 public:
  Blocking(GameStateList* list, GameStateData* data)
      : DefaultGameStateAction(list, "blocking", data),
        SystemEventHandler(data->core->GetSystemEventQueue(), 0) {}
  void OnSystemEvent(SystemEvent& event) override { GameplayInputBlocker(event); }
};

class GameplayRecorder : public SystemEventHandler {
 public:
  // The recorder takes -1 against the blocker's 0 and relies on being served after it. In the test
  // below it registers first, so registration order alone would let it count the action before the
  // blocker stops it.
  explicit GameplayRecorder(SystemEventQueue& queue) : SystemEventHandler(queue, -1) {}
  void OnSystemEvent(SystemEvent& event) override {
    if (event.Is(SystemEventType::GameActionInput)) ++gameplay;
  }
  int gameplay = 0;
};

TEST_F(MenuFilters, AnOpeningKeyPassesTheBlockerToTheGameState) {
  // A local of the test body, so it is gone before the fixture destroys the core whose queue it
  // listens to.
  GameplayRecorder player(core.GetSystemEventQueue());
  auto& list = core.GetGlobalGameState().GetActionList();
  list.PushBack(std::make_unique<Blocking>(&list, &core.GetGlobalGameState().GetSharedData()));
  core.Frame();
  // Drops what was logged so far, so the next expectation sees only the effect of the key.
  screens.Take();
  core.MenuKey(MenuAction::MENU_OPEN_INVENTORY);
  // The entry names "screen", the menu made in SetUp, so the action also got past the blocking
  // screen on top of it in the list.
  EXPECT_EQ(screens.Take(), test::ScreenLog{"screen:OpenInventory"});
  SystemEvent fire = Event(SystemEventType::GameActionInput, 8);
  core.GetSystemEventQueue().PostSystemEvent(fire);
  EXPECT_EQ(player.gameplay, 0);
}

}  // namespace
}  // namespace vantorq
