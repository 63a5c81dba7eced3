// The game's own screens of this part on the recording page: the logos, the
// main menu (without its world) and the credits, driven by page messages and
// menu keys as in a real run.

#include "mainmenustandin.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <chrono>

#include "common/platform/commandline.h"
#include "config/configloader.h"
#include "config/gamedata.h"
#include "gamestate/globalgamestate.h"
#include "gamestate/states/mainmenucommon.h"
#include "gamestatetestcore.h"
#include "input/mapping/usercontrolsmapping.h"
#include "logcapture.h"

namespace vantorq {
namespace mainmenustandin_test {

using Scripts = std::vector<std::string>;

std::string ShowView(const std::string& view) {
  return "GameState.injectMessage(\"interface.showView\", { view: \"" + view + "\" });";
}
std::string Navigation(const std::string& action) {
  return "GameState.injectMessage(\"input.menu.navigation\", { action: \"" + action + "\" });";
}
const std::string kHudOff =
    R"(GameState.injectMessage("interface.hud.enable", { enable: false });)";

class MainMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window's cursors, made as the window makes them (a display is there).
    workdir_.CopyFromSource("assets/common/icons");
    ASSERT_EQ(glfwInit(), GLFW_TRUE);
    core.GetCursorList().CreateCursors();
    core.CreateGameState();
  }
  void TearDown() override {
    core.GetCursorList().DestroyCursors();
    glfwTerminate();
  }
  GlobalGameState& GameState() { return core.GetGlobalGameState(); }
  // The scripts of the menu showing itself, as the page receives them.
  Scripts MenuShown() {
    const Scripts scripts = core.TakeScripts();
    EXPECT_EQ(scripts.size(), 4u);
    if (scripts.size() != 4u) return scripts;
    EXPECT_EQ(scripts[2].rfind("GameState.injectMessage(\"gui.init\", {", 0), 0u) << scripts[2];
    return {scripts[0], scripts[1], scripts[3]};
  }
  static Scripts Expected(int selected = 1, int available = 2) {
    return {ShowView("MAIN_MENU"), kHudOff,
            "GameState.injectMessage(\"mainMenu.init\", { selectedDifficulty: " +
                std::to_string(selected) + ", availableDifficulty: " + std::to_string(available) +
                " });"};
  }

  test::TempWorkdir workdir_;
  test::GameStateTestCore core;
};

TEST_F(MainMenu, TheLogosComeFirstAndThePageEndsThemIntoTheMainMenu) {
  GameState().Start();
  core.Frame();
  EXPECT_EQ(core.ScreenNames(), (std::vector<std::string>{"MainMenuAction", "LogosViewAction"}));
  EXPECT_EQ(core.TakeScripts(), Scripts{ShowView("LOGOS")});
  // Nothing but Back ends the logos.
  core.Frames(600);
  EXPECT_TRUE(core.TakeScripts().empty());

  core.PageMessage(R"({"messageId":"game.menu.back"})");
  core.Frame();
  EXPECT_EQ(MenuShown(), Expected());
  EXPECT_EQ(core.GetCursorList().GetCurrent(), CursorID::Menu1);
  EXPECT_EQ(GameState().GetCurrentView(), "MAIN_MENU");
  core.Frame();
  EXPECT_EQ(core.ScreenNames(), std::vector<std::string>{"MainMenuAction"});
}

TEST_F(MainMenu, TheBackKeyAlsoEndsTheLogosAndReachesThePage) {
  GameState().Start();
  core.Frame();
  core.TakeScripts();
  core.MenuKey(MenuAction::MENU_BACK);
  // The main menu hands navigation to the page even while it is blocked.
  EXPECT_EQ(core.TakeScripts(), Scripts{Navigation("MENU_BACK")});
  core.Frame();
  EXPECT_EQ(MenuShown(), Expected());
}

TEST_F(MainMenu, CreditsOpenAndCloseByMessageAndByTheBackKey) {
  config::commandLineSwitches[config::option::kSkipLogos] = true;
  GameState().Start();
  core.Frame();
  EXPECT_EQ(MenuShown(), Expected());

  for (bool byKey : {false, true}) {
    // Twice in one frame: the menu is busy after the first, one credits screen.
    core.PageMessage(R"({"messageId":"game.menu.credits"})");
    if (byKey) {
      core.MenuKey(MenuAction::MENU_OPEN_CREDITS);
    } else {
      core.PageMessage(R"({"messageId":"game.menu.credits"})");
    }
    core.Frame();
    EXPECT_EQ(core.ScreenNames(),
              (std::vector<std::string>{"MainMenuAction", "CreditsViewAction"}));
    EXPECT_EQ(core.TakeScripts(), Scripts{ShowView("CREDITS")});
    // Exit is not taken while the credits are up: the menu below is busy.
    core.PageMessage(R"({"messageId":"game.exit"})");
    EXPECT_EQ(core.MainLoop().haltRequests, 0);

    if (byKey) {
      core.MenuKey(MenuAction::MENU_BACK);
      EXPECT_EQ(core.TakeScripts(), Scripts{Navigation("MENU_BACK")});
    } else {
      core.PageMessage(R"({"messageId":"game.menu.back"})");
    }
    core.Frame();
    // The menu shows itself again, without a new world or anything else.
    EXPECT_EQ(MenuShown(), Expected()) << byKey;
    core.Frame();
    EXPECT_EQ(core.ScreenNames(), std::vector<std::string>{"MainMenuAction"});
  }
}

TEST_F(MainMenu, ExitEndsTheGameAndOtherIdsPass) {
  config::commandLineSwitches[config::option::kSkipLogos] = true;
  GameState().Start();
  core.Frame();
  core.TakeScripts();
  for (const char* id : {"session.start", "game.menu.back", "session.pause"}) {
    core.PageMessage(std::string(R"({"messageId":")") + id + "\"}");
  }
  core.Frames(2);
  EXPECT_EQ(core.ScreenNames(), std::vector<std::string>{"MainMenuAction"});
  EXPECT_TRUE(core.TakeScripts().empty());
  EXPECT_EQ(core.MainLoop().haltRequests, 0);
  core.PageMessage(R"({"messageId":"game.exit"})");
  EXPECT_EQ(core.MainLoop().haltRequests, 1);
  core.Frame();
  EXPECT_EQ(core.ScreenNames(), std::vector<std::string>{"MainMenuAction"});
  core.PageMessage(R"({"messageId":"game.exit"})");
  EXPECT_EQ(core.MainLoop().haltRequests, 2) << "exit does not make the menu busy";
}

TEST_F(MainMenu, NavigationKeysGoToThePage) {
  config::commandLineSwitches[config::option::kSkipLogos] = true;
  GameState().Start();
  core.Frame();
  core.TakeScripts();
  const std::pair<MenuAction, const char*> keys[] = {
      {MenuAction::MENU_LEFT, "MENU_LEFT"},
      {MenuAction::MENU_RIGHT, "MENU_RIGHT"},
      {MenuAction::MENU_UP, "MENU_UP"},
      {MenuAction::MENU_DOWN, "MENU_DOWN"},
      {MenuAction::MENU_SELECT, "MENU_SELECT"},
      {MenuAction::MENU_VALUE_DOWN, "MENU_VALUE_DOWN"},
      {MenuAction::MENU_VALUE_UP, "MENU_VALUE_UP"},
  };
  for (const auto& [key, name] : keys) {
    core.MenuKey(key);
    EXPECT_EQ(core.TakeScripts(), Scripts{Navigation(name)});
  }
  core.MenuKey(MenuAction::MENU_OPEN_INVENTORY);  // not a navigation key
  EXPECT_TRUE(core.TakeScripts().empty());
  core.Frame();
  EXPECT_EQ(core.ScreenNames(), std::vector<std::string>{"MainMenuAction"});
}

// Keys and pad buttons through the game's input mapping, as the window
// delivers them.
TEST_F(MainMenu, KeysAndPadButtonsOfTheDefaultBindingsDriveTheScreens) {
  core.GetSystemEventQueue().AddTransformer(
      std::make_unique<UserControlsMapping>(&core.GetSystemEventQueue()));
  auto press = [&](SystemEvent event) { core.GetSystemEventQueue().PostSystemEvent(event); };
  auto key = [](int code) {
    SystemEvent event(SystemEventType::Key);
    event.key = code;
    event.keyAction = GLFW_PRESS;
    return event;
  };
  auto button = [](int number) {
    SystemEvent event(SystemEventType::JoystickButton);
    event.joystickButton = number;
    event.joystickButtonAction = GLFW_PRESS;
    return event;
  };
  GameState().Start();
  core.Frame();
  core.TakeScripts();
  press(button(static_cast<int>(GamePadButton::GAMEPAD_B)));  // back: the logos end
  EXPECT_EQ(core.TakeScripts(), Scripts{Navigation("MENU_BACK")});
  core.Frame();
  EXPECT_EQ(MenuShown(), Expected());
  press(key(GLFW_KEY_DOWN));
  press(key(GLFW_KEY_ENTER));
  press(button(static_cast<int>(GamePadButton::GAMEPAD_DPAD_LEFT)));
  press(key(GLFW_KEY_A));
  EXPECT_EQ(core.TakeScripts(), (Scripts{Navigation("MENU_DOWN"), Navigation("MENU_SELECT"),
                                         Navigation("MENU_LEFT"), Navigation("MENU_LEFT")}));
}

TEST_F(MainMenu, TheChosenDifficultyIsStoredAndApplied) {
  config::commandLineSwitches[config::option::kSkipLogos] = true;
  GameState().Start();
  core.Frame();
  // Level 3 although 2 is the highest available: stored as it came.
  core.PageMessage(R"({"messageId":"mainMenu.difficultyChanged","data":{"level":3}})");
  EXPECT_EQ(config::GetValue("game.cvar.difficulty.level.current").GetText(), "3");
  EXPECT_EQ(config::globalGamedata.damage.levelRange, glm::vec2(4.0f, 16.0f));
  core.PageMessage(R"({"messageId":"mainMenu.difficultyChanged","data":{}})");
  EXPECT_EQ(config::GetValue("game.cvar.difficulty.level.current").GetText(), "0");
  EXPECT_EQ(config::globalGamedata.damage.levelRange, glm::vec2(0.8f, 1.5f));
  config::GetValue("game.cvar.difficulty.level.current") = DataValue(2);
  core.PageMessage(R"({"messageId":"mainMenu.difficultyChanged"})");
  EXPECT_EQ(config::GetValue("game.cvar.difficulty.level.current").GetText(), "0");

  // A level the table lacks is stored too; applying it takes the nearest one
  // with the table's warning.
  struct Beyond {
    int level;
    const char* warning;
    glm::vec2 damage;
  };
  for (const Beyond& b :
       {Beyond{99, "invalid difficulty level 99, clampint to [0, 6]", {32, 128}},
        Beyond{-1, "invalid difficulty level -1, clampint to [0, 6]", {0.8f, 1.5f}}}) {
    test::LogCapture log;
    core.PageMessage(R"({"messageId":"mainMenu.difficultyChanged","data":{"level":)" +
                     std::to_string(b.level) + "}}");
    EXPECT_EQ(config::GetValue("game.cvar.difficulty.level.current").as<int>(), b.level);
    EXPECT_EQ(log.MessagesAtLevel(log4cplus::WARN_LOG_LEVEL), std::vector<std::string>{b.warning});
    EXPECT_EQ(config::globalGamedata.damage.levelRange, b.damage) << b.level;
  }

  // A level that is no integer: a warning naming the message, nothing stored.
  config::GetValue("game.cvar.difficulty.level.current") = DataValue(2);
  for (const char* text : {R"({"messageId":"mainMenu.difficultyChanged","data":{"level":"3"}})",
                           R"({"messageId":"mainMenu.difficultyChanged","data":{"level":1.5}})",
                           R"({"messageId":"mainMenu.difficultyChanged","data":[3]})"}) {
    test::LogCapture log;
    core.PageMessage(text);
    EXPECT_TRUE(log.Contains("invalid data for message 'mainMenu.difficultyChanged' json: '" +
                             std::string(text) + "'"))
        << text;
    EXPECT_EQ(config::GetValue("game.cvar.difficulty.level.current").GetText(), "2");
  }
  // The next showing of the menu tells the page the stored level.
  config::GetValue("game.cvar.difficulty.level.available") = DataValue(4);
  core.PageMessage(R"({"messageId":"game.menu.credits"})");
  core.Frame();
  core.TakeScripts();
  core.PageMessage(R"({"messageId":"game.menu.back"})");
  core.Frame();
  EXPECT_EQ(MenuShown(), Expected(2, 4));
}

TEST_F(MainMenu, FloodsOfThePageLeaveTheLogBounded) {
  config::commandLineSwitches[config::option::kSkipLogos] = true;
  const struct {
    const char* what;
    const char* message;
    int level;
    const char* firstLine;
    const char* brokenKey = nullptr;  // a settings key put in before
  } cases[] = {
      {"resets", R"({"messageId":"slot.reset"})", log4cplus::DEBUG_LOG_LEVEL,
       "clearing all progress"},
      {"levels the table lacks", R"({"messageId":"mainMenu.difficultyChanged","data":{"level":9}})",
       log4cplus::WARN_LOG_LEVEL, "invalid difficulty level 9, clampint to [0, 6]"},
      {"levels beside a broken level key",
       R"({"messageId":"mainMenu.difficultyChanged","data":{"level":2}})",
       log4cplus::WARN_LOG_LEVEL,
       "invalid difficulty level key, expected "
       "'game.cvar.difficulty.level.level.<level>.<quantity>', "
       "skipped [key: 'game.cvar.difficulty.level.level.x.amount']",
       "game.cvar.difficulty.level.level.x.amount"},
  };
  // A second of the most the page can send (in slices of 16 ms).
  constexpr int kSlices = 1000 / 16;
  for (const auto& c : cases) {
    // A game state of its own: the lines held back before stay with the one before.
    core.CreateGameState();
    GameState().Start();
    core.Frame();
    if (c.brokenKey != nullptr) config::GetValue(c.brokenKey) = DataValue("1 2");
    test::LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    for (int slice = 0; slice < kSlices; ++slice) {
      for (int i = 0; i < browser::kMaxPageMessagesPerSlice; ++i) core.PageMessage(c.message);
      core.Frame();
    }
    const std::vector<std::string> lines = log.MessagesAtLevel(c.level);
    ASSERT_FALSE(lines.empty()) << c.what;
    EXPECT_EQ(lines.front(), c.firstLine) << c.what;
    // Twenty lines a period of ten seconds and the count held back before.
    const auto periods = 1 + (std::chrono::steady_clock::now() - start) / std::chrono::seconds(10);
    EXPECT_LE(lines.size(), static_cast<std::size_t>(periods * 21)) << c.what;
    std::size_t bytes = 0;
    for (const auto& record : log.Records()) bytes += record.message.size();
    EXPECT_LT(bytes, static_cast<std::size_t>(periods * 4096)) << c.what;
  }
}

TEST_F(MainMenu, TheDifficultyMessageIsTheMenusOwn) {
  config::commandLineSwitches[config::option::kSkipLogos] = true;
  GameState().Start();
  core.Frame();
  core.PageMessage(R"({"messageId":"game.menu.credits"})");
  core.Frame();
  // While the credits are on top the menu is not offered page messages.
  core.PageMessage(R"({"messageId":"mainMenu.difficultyChanged","data":{"level":0}})");
  EXPECT_EQ(config::GetValue("game.cvar.difficulty.level.current").GetText(), "1");
}

}  // namespace mainmenustandin_test
}  // namespace vantorq
