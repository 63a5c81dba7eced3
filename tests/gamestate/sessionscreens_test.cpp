// The screens over a running game (in-game menu, inventory, death, win and
// the options opened from the menu) on the real game state and list, with
// the real time-scale stats, over a play screen that opens them as the
// game's does.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/configloader.h"
#include "eventsystem/eventqueue.h"
#include "game/events/screeneffectevents.h"
#include "game/events/userinputevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/globalobjectregistry.h"
#include "game/mechanics/actor/userinputcomponent.h"
#include "game/mechanics/fightsystem/globalmodifiers.h"
#include "gamestate/states/sessionscreens.h"
#include "gamestatetestcore.h"
#include "input/mapping/gameactions.h"
#include "mainmenustandin.h"
#include "testscreens.h"

namespace vantorq {
namespace {

using Id = GameStateActionId;
using Names = std::vector<std::string>;

// Drives the in-session screens through the real state list and checks what is left: the screen
// names, the shown view, the time scale, sounds and page scripts. A GameRun builds the starting
// point, a main menu with a play screen above it, and the tests then feed it game actions, menu
// keys or page messages. Input and frames go together: a finished screen stays in the list until a
// later update, so most checks follow two frames. The time scale, the config values and the player
// registry are global and shared between tests.
float TimeScale() { return statsystem::GlobalModifiers::commonStats.Get().timeScale; }

// Ends with the run's ids and opens the in-session screens, as the game's
// play screen does.
class PlayStandIn : public DefaultGameStateAction<PlayStandIn> {
 public:
  PlayStandIn(GameStateList* list, GameStateData* data)
      : DefaultGameStateAction(list, "play", data) {}
  // Runs again when the screen above leaves, which is how the view returns to "NONE" after the
  // menu closes.
  void OnActivated() override { GetGameState().ShowView("NONE"); }
  // Starting and leaving both just finish the run; the screen that takes its place is not made
  // here. Other ids go to OpenSessionScreen, and its answer decides whether the action counts as
  // handled.
  bool HandleGameAction(int id) override {
    if (id == static_cast<int>(Id::StartSession) || id == static_cast<int>(Id::LeaveSession)) {
      SetFinished();
      return true;
    }
    return OpenSessionScreen(id, *GetOwner(), GetSharedData());
  }
};

// The main menu at the bottom, a run above it, loads counted.
struct GameRun {
  // The first-run option is set before the state starts. The play screen is pushed straight onto
  // the list instead of coming out of a load, so loads is still 0 when a test begins. The
  // world-load callback captures this, so a GameRun must stay at the address where it was built.
  GameRun() {
    config::GetValue("game.options.firstrun") = DataValue(false);
    GameStateScreens screens = MenuOnlyGameStateScreens();
    screens.makeWorldLoad = [this](GameStateList& list, GameStateData* data,
                                   const std::string& world) {
      // Counted where the load is made, so a second restart shows up even if its screen were gone
      // again by the time the list is checked.
      ++loads;
      return std::unique_ptr<GameStateActionBase>(
          std::make_unique<test::TestLoad>(&list, data, "load " + world, &log));
    };
    screens.playType = actionlist::TypeIdOf<PlayStandIn>();
    core.CreateGameState(std::move(screens));
    core.GetGlobalGameState().Start();
    core.Frame();
    core.GetGlobalGameState().HandleGameAction(Id::Back);  // past the logos
    core.Frames(2);
    GameStateList& list = core.GetGlobalGameState().GetActionList();
    list.PushBack(std::make_unique<PlayStandIn>(&list, &core.GetGlobalGameState().GetSharedData()));
    core.Frame();
    // Drops the scripts sent during start-up, so a later TakeScripts returns what the test itself
    // caused.
    core.TakeScripts();
  }
  // One frame follows each id, so a screen opened by one id is in the list before the next id is
  // handled. With {OpenIngameMenu, OpenOptions} the second id therefore meets the open menu. An
  // empty list runs no frame.
  void Open(std::initializer_list<Id> ids) {
    for (Id id : ids) {
      core.GetGlobalGameState().HandleGameAction(id);
      core.Frame();
    }
  }
  // Seconds of unscaled frames.
  void RunFor(float seconds, float dt = 1.0f / 60.0f) {
    // Runs whole frames until their sum reaches the given time, so it may overshoot by less than
    // one dt; 0.2 seconds at the default step is about 12 frames.
    for (float t = 0.0f; t < seconds; t += dt) core.Frame(dt);
  }
  const std::string& View() { return core.GetGlobalGameState().GetCurrentView(); }

  test::ScreenLog log;  // outlives the screens, which write into it
  int loads = 0;
  test::GameStateTestCore core;
};

// Screen names as ScreenNames returns them. Expected lists run from the bottom of the stack to the
// top, so they begin with the main menu.
const std::string kMenu = "MainMenuAction";
const std::string kPlay = "play";
const std::string kIngame = "IngameViewAction";
const std::string kInventory = "InventoryViewAction";
const std::string kDeath = "LooseViewAction";
const std::string kWin = "WinViewAction";
const std::string kOptions = "OptionsViewAction";

struct MessageCase {
  const char* what;
  // An initializer_list does not own its ids. The array behind it lives as long as the
  // brace-initialised case table; a case built in a helper and returned would be left pointing at
  // a dead array.
  std::initializer_list<Id> open;
  const char* message;
  Names screens;  // two updates after the message
  // Requests to stop the main loop. The default of 0 makes the rows that leave it out check that
  // their message does not end the game.
  int halts = 0;
};

TEST(SessionScreens, EachScreenAnswersThePageMessagesWhileOnTop) {
  // The same message means different things to different screens: "session.resume" closes the
  // inventory but leaves the menu open, and "session.leaveSession" ends the run from the menu,
  // death, win and options but not from the inventory. A swallowed message must also not reach the
  // play screen below, which would finish on a start or leave.
  const MessageCase cases[] = {
      {"menu: back resumes", {Id::OpenIngameMenu}, "game.menu.back", {kMenu, kPlay}},
      {"menu: resume leaves it open",
       {Id::OpenIngameMenu},
       "session.resume",
       {kMenu, kPlay, kIngame}},
      {"menu: no second menu",
       {Id::OpenIngameMenu},
       "game.menu.ingameMenu",
       {kMenu, kPlay, kIngame}},
      {"menu: the inventory opens above it",
       {Id::OpenIngameMenu},
       "game.menu.inventory",
       {kMenu, kPlay, kIngame, kInventory}},
      {"menu: the options take its place",
       {Id::OpenIngameMenu},
       "game.menu.options",
       {kMenu, kPlay, kOptions}},
      {"menu: leaving ends the menu and the run",
       {Id::OpenIngameMenu},
       "session.leaveSession",
       {kMenu}},
      {"menu: exit halts the game", {Id::OpenIngameMenu}, "game.exit", {kMenu, kPlay, kIngame}, 1},
      {"inventory: back closes it", {Id::OpenInventory}, "game.menu.back", {kMenu, kPlay}},
      {"inventory: resume closes it", {Id::OpenInventory}, "session.resume", {kMenu, kPlay}},
      {"inventory: the menu message closes it, no menu opens",
       {Id::OpenInventory},
       "game.menu.ingameMenu",
       {kMenu, kPlay}},
      {"inventory: leaving is swallowed",
       {Id::OpenInventory},
       "session.leaveSession",
       {kMenu, kPlay, kInventory}},
      {"death: restart loads the start world in the run's place",
       {Id::PlayerDied},
       "session.start",
       {kMenu, "load default"}},
      {"death: leave ends the run", {Id::PlayerDied}, "session.leaveSession", {kMenu}},
      {"death: back is swallowed", {Id::PlayerDied}, "game.menu.back", {kMenu, kPlay, kDeath}},
      {"death: no menu over it", {Id::PlayerDied}, "game.menu.ingameMenu", {kMenu, kPlay, kDeath}},
      {"win: leave ends the run", {Id::Win}, "session.leaveSession", {kMenu}},
      {"win: start is swallowed", {Id::Win}, "session.start", {kMenu, kPlay, kWin}},
      {"win: back is swallowed", {Id::Win}, "game.menu.back", {kMenu, kPlay, kWin}},
      {"options: back returns to the run, not the menu",
       {Id::OpenIngameMenu, Id::OpenOptions},
       "game.menu.back",
       {kMenu, kPlay}},
      {"options: leaving ends the run",
       {Id::OpenIngameMenu, Id::OpenOptions},
       "session.leaveSession",
       {kMenu}},
      {"options: exit is swallowed",
       {Id::OpenIngameMenu, Id::OpenOptions},
       "game.exit",
       {kMenu, kPlay, kOptions}},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new run for each row, so screens opened by one case cannot change the next.
    GameRun run;
    run.Open(c.open);
    // The pieces join to a small JSON object, for example {"messageId":"game.exit"}.
    run.core.PageMessage(std::string(R"({"messageId":")") + c.message + "\"}");
    // The first update lets screens open or finish, the second takes the finished ones out of the
    // list.
    run.core.Frames(2);
    EXPECT_EQ(run.core.ScreenNames(), c.screens);
    EXPECT_EQ(run.core.MainLoop().haltRequests, c.halts);
  }
}

TEST(SessionScreens, AMessageRepeatedInOneFrameOpensOneScreenThatOneBackCloses) {
  const struct {
    std::initializer_list<Id> open;
    const char* message;
    Names screens;
    Names afterBack;
  } cases[] = {
      {{}, "game.menu.ingameMenu", {kMenu, kPlay, kIngame}, {kMenu, kPlay}},
      {{}, "game.menu.inventory", {kMenu, kPlay, kInventory}, {kMenu, kPlay}},
      // The options take the menu's place.
      {{Id::OpenIngameMenu}, "game.menu.options", {kMenu, kPlay, kOptions}, {kMenu, kPlay}},
      {{Id::OpenIngameMenu},
       "game.menu.inventory",
       {kMenu, kPlay, kIngame, kInventory},
       {kMenu, kPlay, kIngame}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    GameRun run;
    run.Open(c.open);
    // No frame runs between the three messages. A screen opened per message would show as a
    // repeated name in the list, or would need more than one Back to close.
    for (int i = 0; i < 3; ++i) {
      run.core.PageMessage(std::string(R"({"messageId":")") + c.message + "\"}");
    }
    run.core.Frames(2);
    EXPECT_EQ(run.core.ScreenNames(), c.screens);
    run.core.PageMessage(R"({"messageId":"game.menu.back"})");
    run.core.Frames(2);
    EXPECT_EQ(run.core.ScreenNames(), c.afterBack);
  }
}

TEST(SessionScreens, TheMenuShowsItsViewPlaysItsSoundAndSlowsTheWorldUntilClosed) {
  GameRun run;
  // Empties the record of sounds, so the comparison below can demand exactly one sound, the one
  // for opening the menu.
  run.core.TakeSounds();
  // Goes in as a menu key instead of a direct game action as in Open, so the step from key to
  // action is covered too.
  run.core.MenuKey(MenuAction::MENU_OPEN_INGAME);
  run.core.Frame();
  EXPECT_EQ(run.View(), "INGAME_MENU");
  EXPECT_EQ(run.core.TakeSounds().played, std::vector<std::uint32_t>{kIngameMenuOpenSound});
  EXPECT_EQ(TimeScale(), 0.005f);
  run.core.MenuKey(MenuAction::MENU_BACK);
  run.core.Frame();
  // The menu is destroyed at the start of the second update after Back.
  run.core.Frame();
  // Compared exactly: the menu's slowdown has to be gone, leaving the plain speed.
  EXPECT_EQ(TimeScale(), 1.0f);
  EXPECT_EQ(run.core.ScreenNames(), (Names{kMenu, kPlay}));
  EXPECT_EQ(run.View(), "NONE");
}

// The robot with its real input component, registered as the player; hears
// the walk actions that reach its own queue.
struct Robot {
  explicit Robot(CoreInterface& core) {
    GameObjectCreationInfo info;
    info.core = &core;
    object = std::make_unique<GameObject>("player", "actor", info, 0);
    object->AddComponent(std::make_unique<UserInputComponent>(object->MakeComponentCreationData()));
    input = object->GetComponent<UserInputComponent>();
    connection = object->GetEventQueue().Connect(this, &Robot::OnAction);
    // The registry is global and holds this object as the player, so the destructor resets it
    // before the members, and with them the object, are destroyed.
    GlobalObjectRegistry::Get().player.Watch(object.get());
  }
  ~Robot() { GlobalObjectRegistry::Get().player.Reset(); }
  // Keeps the last start or stop heard on the robot's own queue. Other actions leave the flag
  // alone.
  void OnAction(const GameActionEvent& event) {
    if (event.action == GameAction::MOVE_RIGHT_START) walking = true;
    if (event.action == GameAction::MOVE_RIGHT_STOP) walking = false;
  }
  // The walk key's game action, as the controls mapping posts it.
  void Walk(CoreInterface& core, bool start) {
    SystemEvent event(SystemEventType::GameActionInput);
    event.code =
        static_cast<int>(start ? GameAction::MOVE_RIGHT_START : GameAction::MOVE_RIGHT_STOP);
    core.GetSystemEventQueue().PostSystemEvent(event);
  }
  void Update() { object->Update(1.0f / 60.0f); }

  std::unique_ptr<GameObject> object;
  UserInputComponent* input = nullptr;
  bool walking = false;
  // Declared after object so that it is destroyed first, while the queue it is connected to still
  // exists.
  eventsystem::ScopedConnection connection;
};

TEST(SessionScreens, TheRobotStandsBehindTheMenuAndWalksAfterItWhileTheWalkKeyIsHeld) {
  struct Case {
    const char* what;
    bool heldBefore;
    bool heldInMenu;  // pressed or let go while the menu is open
  } cases[] = {
      {"held through the menu", true, true},
      {"pressed while the menu is open", false, true},
      {"let go while the menu is open", true, false},
      {"never pressed", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameRun run;
    Robot robot(run.core);
    if (c.heldBefore) robot.Walk(run.core, true);
    robot.Update();
    EXPECT_EQ(robot.walking, c.heldBefore);
    run.core.MenuKey(MenuAction::MENU_OPEN_INGAME);
    run.core.Frame();
    ASSERT_EQ(run.View(), "INGAME_MENU");
    // Posts an event just when the key changes. In "pressed while the menu is open" a start
    // arrives behind the menu: the robot must stay still now, yet walk once the menu has closed.
    if (c.heldInMenu != c.heldBefore) robot.Walk(run.core, c.heldInMenu);
    robot.Update();
    EXPECT_FALSE(robot.walking) << "the robot walks behind the menu";
    run.core.MenuKey(MenuAction::MENU_BACK);
    run.core.Frames(2);
    ASSERT_EQ(run.core.ScreenNames(), (Names{kMenu, kPlay}));
    // No key event has come since the menu closed, so a robot that walks here does so from the
    // remembered state of the key.
    robot.Update();
    EXPECT_EQ(robot.walking, c.heldInMenu);
    EXPECT_EQ(robot.input->IsActionActive(HeldAction::MoveRight), c.heldInMenu);
    // The key let go afterwards stops it as ever.
    robot.Walk(run.core, false);
    robot.Update();
    EXPECT_FALSE(robot.walking);
  }
}

TEST(SessionScreens, OverridesEndInTheOrderTheScreensLeave) {
  GameRun run;
  run.Open({Id::OpenIngameMenu, Id::OpenInventory});
  ASSERT_EQ(run.core.ScreenNames(), (Names{kMenu, kPlay, kIngame, kInventory}));
  EXPECT_EQ(TimeScale(), 0.005f);
  // The inventory closes: the menu is back on top, the world still slowed.
  run.Open({Id::Back});
  // Open has already run one frame; this second one takes the finished inventory out.
  run.core.Frame();
  EXPECT_EQ(run.core.ScreenNames(), (Names{kMenu, kPlay, kIngame}));
  EXPECT_EQ(run.View(), "INGAME_MENU");
  EXPECT_EQ(TimeScale(), 0.005f);
  // The player dies behind the menu: the menu goes, the death screen's fall
  // takes over.
  run.Open({Id::PlayerDied});
  run.core.Frame();
  ASSERT_EQ(run.core.ScreenNames(), (Names{kMenu, kPlay, kDeath}));
  auto* death = dynamic_cast<LooseViewAction*>(run.core.Top());
  ASSERT_NE(death, nullptr);
  // Equal to the death screen's own value, so the menu's 0.005 is neither still in force nor
  // combined with it. The bounds below confirm that the fall has begun but is nowhere near the
  // menu's speed.
  EXPECT_EQ(TimeScale(), death->GetCurrentScale());
  EXPECT_LT(TimeScale(), LooseViewAction::kScaleFrom);
  EXPECT_GT(TimeScale(), 0.1f);
  run.Open({Id::LeaveSession});
  run.core.Frame();
  EXPECT_EQ(run.core.ScreenNames(), Names{kMenu});
  EXPECT_EQ(TimeScale(), 1.0f);
}

struct ShakeStops {
  ShakeStops() : connection(eventsystem::GlobalEventQueue::Connect(this, &ShakeStops::On)) {}
  void On(const StopScreenShakeEvent&) { ++count; }
  // Declared before connection, so the counter is initialised before an event can arrive.
  int count = 0;
  eventsystem::ScopedConnection connection;
};

TEST(SessionScreens, DeathSlowsTheWorldOnRealTimeAndShowsItsViewAfterThreeSeconds) {
  GameRun run;
  // Connected after the run is set up, so shake stops from start-up are not counted.
  ShakeStops stops;
  run.Open({Id::PlayerDied});
  EXPECT_EQ(stops.count, 1);
  EXPECT_EQ(run.View(), "NONE");
  // Open has already run one frame of the fall, hence a tolerance instead of the exact starting
  // scale.
  EXPECT_NEAR(TimeScale(), LooseViewAction::kScaleFrom, 0.01f);
  // Ends shortly before the three seconds, and the 0.2 seconds below pass them. Were the fall
  // timed by the slowed world, 3.1 real seconds would not be enough to finish it.
  run.RunFor(2.9f);
  EXPECT_EQ(run.View(), "NONE");
  EXPECT_GT(TimeScale(), LooseViewAction::kScaleTo);
  run.RunFor(0.2f);
  EXPECT_EQ(run.View(), "DEATH");
  EXPECT_NEAR(TimeScale(), LooseViewAction::kScaleTo, 1e-6f);
  // The scale must hold at its end value and not keep falling.
  run.RunFor(5.0f);
  EXPECT_NEAR(TimeScale(), LooseViewAction::kScaleTo, 1e-6f);
  EXPECT_EQ(run.View(), "DEATH");
}

TEST(SessionScreens, TwoDeathsInAFrameOpenOneDeathScreenAndTwoRestartsLoadOneWorld) {
  GameRun run;
  // The death reported twice before the list's next update: one screen.
  run.core.GetGlobalGameState().HandleGameAction(Id::PlayerDied);
  run.Open({Id::PlayerDied});
  EXPECT_EQ(run.core.ScreenNames(), (Names{kMenu, kPlay, kDeath}));
  run.RunFor(3.1f);
  run.core.PageMessage(R"({"messageId":"session.start"})");
  run.core.PageMessage(R"({"messageId":"session.start"})");
  // A third restart, this time as a game action, so both ways of asking are mixed within the same
  // frame.
  run.core.GetGlobalGameState().HandleGameAction(Id::StartSession);
  run.core.Frame();
  // Directly under the finished run until the list takes both out.
  EXPECT_EQ(run.core.ScreenNames(), (Names{kMenu, "load default", kPlay, kDeath}));
  run.core.Frame();
  EXPECT_EQ(run.loads, 1);
  EXPECT_EQ(run.core.ScreenNames(), (Names{kMenu, "load default"}));
  EXPECT_EQ(TimeScale(), 1.0f);
}

// No Robot is made here, so there is no player whose effects could be shown. The screen still
// enters the list and Back still closes it.
TEST(SessionScreens, AnInventoryWithoutAPlayerShowsNothingAndLeavesTheSpeed) {
  GameRun run;
  run.Open({Id::OpenInventory});
  EXPECT_EQ(run.core.ScreenNames(), (Names{kMenu, kPlay, kInventory}));
  EXPECT_EQ(run.View(), "NONE");
  EXPECT_EQ(TimeScale(), 1.0f);
  run.Open({Id::Back});
  run.core.Frame();
  EXPECT_EQ(run.core.ScreenNames(), (Names{kMenu, kPlay}));
}

TEST(InventoryJson, ListsEachEffectWithItsStacksAndParameters) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    std::vector<EffectQuery::Info> effects;
    // Empty objects are spelled out as json::object(), because empty braces would not produce one.
    nlohmann::json expected;
  };
  // The finite numbers are exact in binary, so going from float to double does not change them. In
  // the last row the counts add up, 1 + 2 = 3, while the first entry's speed of 1.25 is kept and
  // the 9.0 dropped.
  const Case cases[] = {
      {"none", {}, nlohmann::json::object()},
      {"two effects, names lowered",
       {{"Fire", 2, {{"a", 1.5f}, {"b", 2.0f}}}, {"ICE", 1, {}}},
       {{"fire", {{"count", 2}, {"props", {{"a", 1.5}, {"b", 2.0}}}}},
        {"ice", {{"count", 1}, {"props", nlohmann::json::object()}}}}},
      {"a value that is not finite is written as 0",
       {{"Shield", 1, {{"strength", inf}, {"rate", std::nanf("")}}}},
       {{"shield", {{"count", 1}, {"props", {{"strength", 0.0}, {"rate", 0.0}}}}}}},
      {"names that differ only by case make one entry",
       {{"Haste", 1, {{"speed", 1.25f}}}, {"haste", 2, {{"speed", 9.0f}}}},
       {{"haste", {{"count", 3}, {"props", {{"speed", 1.25}}}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = BuildInventoryJson(c.effects);
    // Parsed before comparing, so key order and spacing do not matter; text that is not valid JSON
    // fails the test.
    EXPECT_EQ(nlohmann::json::parse(text), c.expected) << text;
  }
  EXPECT_EQ(BuildInventoryJson({}), "{}");
}

TEST(WinScreen, OpensTheNextDifficultyFromTheHighestOpenOneWithoutBound) {
  // A win raises the available level just when the current one is the highest open: 2/2 gives 3,
  // but 1/3 stays at 3.
  struct Case {
    int current, available, expected;
  };
  // The shipped table has the levels 0 to 6; a win on its last opens one more.
  for (const Case& c :
       {Case{2, 2, 3}, Case{1, 3, 3}, Case{5, 5, 6}, Case{6, 6, 7}, Case{7, 7, 8}}) {
    SCOPED_TRACE(::testing::Message() << c.current << "/" << c.available);
    GameRun run;
    // Config values outlast a run, so both levels are set for each case, before the win screen
    // opens and works from them.
    config::GetValue("game.cvar.difficulty.level.current") = DataValue(c.current);
    config::GetValue("game.cvar.difficulty.level.available") = DataValue(c.available);
    run.Open({Id::Win});
    EXPECT_EQ(run.View(), "WIN");
    EXPECT_EQ(TimeScale(), 0.005f);
    EXPECT_EQ(config::GetValue("game.cvar.difficulty.level.available").as<int>(), c.expected);
    // Coming back on top does not open another.
    run.Open({Id::Back, Id::StartSession});
    // The win screen swallows Back and StartSession, so it is still there, and the level must not
    // have gone up a second time.
    EXPECT_EQ(config::GetValue("game.cvar.difficulty.level.available").as<int>(), c.expected);
    // Back in the main menu, the page is told.
    run.core.PageMessage(R"({"messageId":"session.leaveSession"})");
    run.core.Frames(2);
    ASSERT_EQ(run.core.ScreenNames(), Names{kMenu});
    EXPECT_EQ(TimeScale(), 1.0f);
    // The script is matched character for character, spaces included. For the case 5/5 it carries
    // selectedDifficulty 5 and availableDifficulty 6: the selection stays while the open range
    // grows.
    const std::string init = "GameState.injectMessage(\"mainMenu.init\", { selectedDifficulty: " +
                             std::to_string(c.current) +
                             ", availableDifficulty: " + std::to_string(c.expected) + " });";
    const auto scripts = run.core.TakeScripts();
    // Searched for instead of compared with the whole list, since other scripts may have been sent
    // during the run.
    EXPECT_NE(std::find(scripts.begin(), scripts.end(), init), scripts.end()) << init;
  }
}

}  // namespace
}  // namespace vantorq
