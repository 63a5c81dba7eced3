// The session road on a real core with the real page: the main menu over its
// live world, the world load on a task runner, play with the HUD, the end of
// a run, and world loads that fail. The worlds are small ones written here.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/log/log.h"
#include "config/configloader.h"
#include "config/gamedata.h"
#include "coreinterface/coreinterface.h"
#include "coretestfixture.h"
#include "eventsystem/eventqueue.h"
#include "game/debug/gamedebugcontrols.h"
#include "game/events/guievents.h"
#include "game/events/screeneffectevents.h"
#include "game/events/sessionevents.h"
#include "game/events/triggerevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "gamestate/globalgamestate.h"
#include "gamestate/states/loadaction.h"
#include "gamestate/states/mainmenuviewaction.h"
#include "gamestate/states/playaction.h"
#include "gltestenvironment.h"
#include "graphics/scenegraph/camera.h"
#include "input/systemevent.h"
#include "levelwriter.h"
#include "logcapture.h"
#include "physics/physicsworld.h"
#include "telemetry/telemetrydata.h"

#include <box2d/b2_world.h>

namespace vantorq {
namespace {

[[maybe_unused]] auto* const glEnvironment =
    ::testing::AddGlobalTestEnvironment(new test::GlEnvironment);

using Id = GameStateActionId;

constexpr std::int32_t kF5 = 294, kF7 = 296, kF10 = 299;
// The object of the tile layer every written map has.
constexpr const char* kTileLayerName = "<TileLayer> terrain <BehindActionLayers>";

// What the page and the overlays are sent through the global queue, in order.
struct SentRecorder {
  SentRecorder() {
    using Q = eventsystem::GlobalEventQueue;
    connections.push_back(Q::Connect(this, &SentRecorder::OnProgress));
    connections.push_back(Q::Connect(this, &SentRecorder::OnMoney));
    connections.push_back(Q::Connect(this, &SentRecorder::OnFade));
    connections.push_back(Q::Connect(this, &SentRecorder::OnLoadDone));
  }
  void OnProgress(const GuiLoadProgress&) {
    if (sent.empty() || sent.back() != "progress") sent.push_back("progress");
  }
  void OnMoney(const GuiUpdateMoney& e) {
    sent.push_back("money " + std::to_string(e.amount) + " " + std::to_string(e.type));
  }
  void OnFade(const ScreenFadeEvent& e) {
    sent.push_back(e.from && e.from->a == 1.0f && e.color.a == 0.0f ? "fade in" : "fade");
  }
  void OnLoadDone(const WorldLoadDone&) { sent.push_back("load done"); }
  std::vector<std::string> Take() { return std::exchange(sent, {}); }

  std::vector<std::string> sent;
  std::vector<eventsystem::ScopedConnection> connections;
};

class Session : public test::CoreTest {
 protected:
  void SetUp() override {
    test::CoreTest::SetUp();
    for (const char* shipped :
         {"assets/resourcegroups", "assets/animations", "assets/config/collisiontable.csv",
          "assets/textures/tilesets/levels.png"}) {
      workdir_->CopyFromSource(shipped);
    }
    WriteWorlds();
  }

  // "menu_world", "firstrun" and "default", each of one bare map; the play
  // worlds place the robot.
  void WriteWorlds(const std::string& extra = "") const {
    test::TestMap menu;
    menu.width = 8;
    menu.tilesetImage.clear();
    workdir_->WriteFile("assets/maps/menu.tmx", test::MapText(menu));
    test::TestMap level = menu;
    level.width = 6;
    level.groups = {{"placements", {{"Actor", "player_start", 96, 64, 48, 112}}}};
    workdir_->WriteFile("assets/maps/level.tmx", test::MapText(level));
    std::string text;
    for (const char* biotope : {"menu", "level"}) {
      text += std::string("[[biotope]]\nname = \"") + biotope + "\"\ngroup = \"" + biotope +
              "\"\ntype = \"linear\"\nmaps = [\"assets/maps/" + biotope + ".tmx\"]\n";
    }
    for (const auto& [world, biotope] :
         {std::pair{"menu_world", "menu"}, {"firstrun", "level"}, {"default", "level"}}) {
      text += std::string("[") + world + "]\nseed = 7\n[[" + world + ".biotopes]]\nbiotope = \"" +
              biotope + "\"\n";
    }
    workdir_->WriteFile("assets/config/world.toml", text + extra);
  }

  // world.toml's text of a world of one biotope of the maps (a TOML list's
  // items), with seed 1.
  static std::string WorldOfMaps(const std::string& world, const std::string& maps) {
    return "[[biotope]]\nname = \"" + world + "\"\ngroup = \"" + world +
           "\"\ntype = \"linear\"\nmaps = [" + maps + "]\n[" + world + "]\nseed = 1\n[[" + world +
           ".biotopes]]\nbiotope = \"" + world + "\"\n";
  }

  GlobalGameState& State() { return GetCore().GetGlobalGameState(); }
  GameStateActionBase* Top() { return State().GetActionList().GetActions().back().get(); }
  template <class T>
  bool TopIs() {
    return dynamic_cast<T*>(Top()) != nullptr;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& action : State().GetActionList().GetActions()) {
      auto* screen = dynamic_cast<actionlist::DefaultAction<GameStateActionBase>*>(action.get());
      names.push_back(screen != nullptr ? screen->GetName() : "?");
    }
    return names;
  }
  void Message(const std::string& id) {
    State().HandleBrowserMessage(0, R"({"messageId":")" + id + R"("})");
  }
  // From the start to the main menu shown over its loaded world.
  void ToMainMenu() {
    StartGame();
    Message("game.menu.back");
    ASSERT_TRUE(RunUntil([this] { return State().GetCurrentView() == "MAIN_MENU"; }));
  }
  // From the main menu into play.
  void ToPlay() {
    Message("session.start");
    ASSERT_TRUE(RunUntil([this] { return TopIs<PlayAction>(); })) << Warnings();
    Frame(0.0f);
  }

  // A key pressed as the window delivers it.
  void Press(std::int32_t key) {
    SystemEvent event(SystemEventType::Key);
    event.key = key;
    event.keyAction = 1;
    GetCore().GetSystemEventQueue().PostSystemEvent(event);
  }
  std::size_t TileLayerCount() {
    std::size_t count = 0;
    GetCore().GetGameObjectList().ForEachGameObjectWithName(kTileLayerName,
                                                            [&](GameObject*) { ++count; });
    return count;
  }
  bool MenuShownOverItsWorld() {
    auto* menu =
        dynamic_cast<MainMenuViewAction*>(State().GetActionList().GetActions().front().get());
    return State().GetCurrentView() == "MAIN_MENU" && Names().size() == 1 && menu != nullptr &&
           menu->GetScene() != nullptr;
  }

  // The log from warnings up, for the message of a failed expectation.
  std::string Warnings() const {
    std::string text;
    for (const auto& record : log.Records()) {
      if (record.level >= 30000) text += record.message + "\n";
    }
    return text;
  }

  test::LogCapture log;
  SentRecorder recorder;
};

// One step of the road: what is done, then what holds once it has worked.
struct RoadStep {
  const char* what;
  std::function<void()> act;
  std::vector<std::string> screens;  // bottom to top
  const char* view;
  bool hud;
};

TEST_F(Session, TheRoadFromTheMenuIntoPlayAndBack) {
  StartGame();
  const std::vector<RoadStep> road = {
      {"logos end: the menu world loads, then the menu shows",
       [this] {
         Message("game.menu.back");
         ASSERT_TRUE(RunUntil([&] { return State().GetCurrentView() == "MAIN_MENU"; }));
         Frame(0.0f);
       },
       {"MainMenuAction"},
       "MAIN_MENU",
       false},
      {"session.start: the load covers the menu",
       [this] {
         Message("session.start");
         Frame(0.0f);
       },
       {"MainMenuAction", "LoadAction"},
       "LOADING",
       false},
      {"the world is built and play runs with the HUD",
       [this] {
         ASSERT_TRUE(RunUntil([&] { return TopIs<PlayAction>(); })) << Warnings();
         Frame(0.0f);
       },
       {"MainMenuAction", "LoadAction"},
       "NONE",
       true},
      {"the goal is reached on the highest open difficulty: the win screen goes on top",
       [this] {
         config::GetValue("game.cvar.difficulty.level.current") = DataValue(2);
         GameObject* player = GlobalObjectRegistry::Get().player.Get();
         ASSERT_NE(player, nullptr);
         player->GetEventQueue().Dispatch(CustomUserEvent("win_event", ""));
         Frame(0.0f);
       },
       {"MainMenuAction", "LoadAction", "WinViewAction"},
       "WIN",
       true},
      {"leaving ends the win screen and the run; the menu builds its world anew",
       [this] {
         Message("session.leaveSession");
         ASSERT_TRUE(RunUntil([&] { return State().GetCurrentView() == "MAIN_MENU"; }));
         Frame(0.0f);
         // The next level is open, and kept by the end of the run's save.
         EXPECT_NE(workdir_->ReadFile("assets/config/userconfig.json")
                       .find(R"({"game.cvar.difficulty.level.available": "3"})"),
                   std::string::npos);
       },
       {"MainMenuAction"},
       "MAIN_MENU",
       false},
      {"a second run; the robot's death puts the death screen on top",
       [this] {
         ToPlay();
         State().HandleGameAction(Id::PlayerDied);
         Frame(0.0f);
         EXPECT_EQ(State().GetCurrentView(), "NONE");
         // The death view comes after three seconds of slow motion.
         for (int frame = 0; frame < 31; ++frame) Frame(0.1f);
       },
       {"MainMenuAction", "LoadAction", "LooseViewAction"},
       "DEATH",
       true},
      {"a restart loads the start world again and plays it",
       [this] {
         Message("session.start");
         Message("session.start");
         ASSERT_TRUE(RunUntil([&] { return TopIs<PlayAction>(); })) << Warnings();
         Frame(0.0f);
       },
       {"MainMenuAction", "LoadAction"},
       "NONE",
       true},
  };
  for (const RoadStep& step : road) {
    SCOPED_TRACE(step.what);
    step.act();
    if (HasFatalFailure()) return;
    EXPECT_EQ(Names(), step.screens);
    EXPECT_EQ(State().GetCurrentView(), step.view);
    EXPECT_EQ(State().IsHudEnabled(), step.hud);
  }
  EXPECT_EQ(mainLoop_->haltRequests, 0);
  EXPECT_FALSE(log.Contains("cannot be loaded"));
}

TEST_F(Session, PlayStartsWithTheMoneyTheFadeAndThenTheLoadsEnd) {
  config::GetValue("game.cvar.money.coins") = DataValue(120);
  config::GetValue("game.cvar.money.circuits") = DataValue(7);
  ToMainMenu();
  recorder.Take();
  Message("session.start");
  ASSERT_TRUE(RunUntil([this] { return TopIs<PlayAction>(); }));
  Frame(0.0f);
  const std::vector<std::string> sent = recorder.Take();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front(), "progress");
  EXPECT_EQ(std::vector<std::string>(sent.begin() + 1, sent.end()),
            (std::vector<std::string>{"money 120 0", "money 7 1", "fade in", "load done"}));
  EXPECT_FALSE(config::GetValue("game.options.firstrun").as<bool>());
  // The world's information was there before anything of it was built.
  EXPECT_EQ(GetCore().GetWorldInfo().levelLength, 6 * 64);
  EXPECT_EQ(GetCore().GetWorldInfo().seed, 7u);
}

TEST_F(Session, TheEndOfARunKeepsTheCircuitsTheKeptCoinsCountsTheRunAndLeavesItsLight) {
  config::GetValue("game.cvar.money.coins") = DataValue(250);
  config::GetValue("game.cvar.money.circuits") = DataValue(7);
  config::GetValue("telemetry.run.count") = DataValue(4);
  ToMainMenu();
  ToPlay();
  ASSERT_GT(GetCore().GetPhysicsWorld().GetWorld().GetBodyCount(), 0);
  // The run ends in the caverns' dusk.
  config::globalGamedata.ambientLight = glm::vec3(0.75f, 0.7f, 0.9f);
  Message("session.leaveSession");
  ASSERT_TRUE(RunUntil([this] { return State().GetCurrentView() == "MAIN_MENU"; }));
  // No coin-keeping upgrade is owned: the coins go, the circuits stay.
  EXPECT_EQ(config::GetValue("game.cvar.money.coins").as<int>(), 0);
  EXPECT_EQ(config::GetValue("game.cvar.money.circuits").as<int>(), 7);
  EXPECT_EQ(config::GetValue("telemetry.run.count").as<int>(), 5);
  EXPECT_EQ(telemetry::data::CurrentGameSession.runNumber, 4);
  EXPECT_EQ(telemetry::data::CurrentGameSession.levelLength, 6 * 64);
  EXPECT_EQ(telemetry::data::CurrentGameSession.seed, 7u);
  EXPECT_GE(telemetry::data::CurrentGameSession.runDuration, 0.0f);
  // The menu's world is lit as configured, not as the run ended.
  EXPECT_EQ(config::globalGamedata.ambientLight,
            config::GetValue("game.cvar.light.ambient").as<glm::vec3>());
}

TEST(KeptCoins, TruncatesTheKeptShareToWholePercent) {
  const struct {
    int coins;
    float keep;
    int kept;
  } cases[] = {{250, 0.3f, 75},
               {199, 0.5f, 99},
               {100, 1.0f, 100},
               {100, 0.999f, 99},
               {100, 0.0f, 0},
               {0, 1.0f, 0},
               {2147483647, 1.0f, 2147483647}};
  for (const auto& c : cases) {
    EXPECT_EQ(KeptCoins(c.coins, c.keep), c.kept) << c.coins << " x " << c.keep;
  }
}

TEST_F(Session, ASecondStartDuringTheLoadIsSwallowed) {
  ToMainMenu();
  Message("session.start");
  Frame(0.0f);
  ASSERT_TRUE(TopIs<LoadAction>());
  Message("session.start");
  Message("game.exit");
  Frame(0.0f);
  EXPECT_EQ(Names(), (std::vector<std::string>{"MainMenuAction", "LoadAction"}));
  EXPECT_EQ(mainLoop_->haltRequests, 0);
  ASSERT_TRUE(RunUntil([this] { return TopIs<PlayAction>(); }));
  Frame(0.0f);
  // One load, one play screen.
  EXPECT_EQ(Names(), (std::vector<std::string>{"MainMenuAction", "LoadAction"}));
}

// Loads that cannot end in play end the game in order: the error is logged and
// shown as a start failure, the main loop is asked to halt, and the frames go
// on without a crash while it doe
TEST_F(Session, AWorldThatCannotLoadEndsTheGameWithTheStartFailureMessage) {
  const struct {
    const char* what;
    const char* world;
    std::function<void()> prepare;
    const char* error;
  } cases[] = {
      {"a world world.toml lacks", "nowhere", [] {}, "world not found [name:'nowhere']"},
      {"a broken map", "broken",
       [this] {
         WriteWorlds(WorldOfMaps("broken", R"("assets/maps/broken.tmx")"));
         workdir_->WriteFile("assets/maps/broken.tmx", "<map><layer");
       },
       "tinyxml2 error: 'tinyxml2::XML_ERROR_PARSING_ELEMENT'"},
      {"a build that fails after a map's tile layer is built", "halfbuilt",
       [this] {
         test::TestMap tiled;
         tiled.width = 4;
         tiled.tilesetImage = "../textures/tilesets/levels.png";
         workdir_->WriteFile("assets/maps/tiled.tmx", test::MapText(tiled));
         test::TestMap bad = tiled;
         bad.groups = {{"things <NoSuchLayer>", {}}};
         workdir_->WriteFile("assets/maps/bad.tmx", test::MapText(bad));
         WriteWorlds(WorldOfMaps("halfbuilt", R"("assets/maps/tiled.tmx", "assets/maps/bad.tmx")"));
       },
       "invalid layer identifier"},
      {"a tileset image that is missing", "untiled",
       [this] {
         test::TestMap map;
         map.width = 4;
         map.tilesetImage = "missing.png";
         workdir_->WriteFile("assets/maps/untiled.tmx", test::MapText(map));
         WriteWorlds(WorldOfMaps("untiled", R"("assets/maps/untiled.tmx")"));
       },
       "missing.png"},
  };
  ToMainMenu();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    log.Clear();
    mainLoop_->haltRequests = 0;
    mainLoop_->failureHalts = 0;
    GameStateList& list = State().GetActionList();
    const std::size_t tileLayersBefore = TileLayerCount();
    list.PushBack(std::make_unique<LoadAction>(&list, &State().GetSharedData(), c.world, true));
    auto* load = static_cast<LoadAction*>(Top());
    ASSERT_TRUE(RunUntil([&] { return load->HasFailed(); }));
    EXPECT_EQ(mainLoop_->haltRequests, 1);
    // The process ends with a failure status.
    EXPECT_EQ(mainLoop_->failureHalts, 1);
    EXPECT_TRUE(log.Contains(std::string("The world '") + c.world + "' cannot be loaded"));
    EXPECT_TRUE(log.Contains(c.error)) << c.error;
    // The player reads the reasons, not the build's source places.
    for (const std::string& error : log.MessagesAtLevel(logging::kError)) {
      if (error.find("cannot be loaded") != std::string::npos) {
        EXPECT_EQ(error.find(".cpp("), std::string::npos) << error;
      }
    }
    EXPECT_TRUE(log.Contains("Unable to start Vantorq"));
    for (int i = 0; i < 10; ++i) Frame(1.0f / 60.0f);
    EXPECT_TRUE(TopIs<LoadAction>());
    EXPECT_EQ(State().GetCurrentView(), "LOADING");
    // The next case starts from a clean list: what a failed build made goes
    // before the stores its tile layers draw from.
    list.Remove(load);
    Frame(0.0f);
    Frame(1.0f / 60.0f);
    EXPECT_LE(TileLayerCount(), tileLayersBefore);
  }
}

TEST_F(Session, ALayoutFailureIsLoggedOnTheWorkerWithoutItsEnd) {
  ToMainMenu();
  GameStateList& list = State().GetActionList();
  list.PushBack(std::make_unique<LoadAction>(&list, &State().GetSharedData(), "nowhere", true));
  auto* load = static_cast<LoadAction*>(Top());
  ASSERT_TRUE(RunUntil([&] { return load->HasFailed(); }));
  EXPECT_TRUE(log.Contains("[task] start world layout"));
  EXPECT_FALSE(log.Contains("[task] world layout done"));
}

// F7 (debug mode) clears the list at once: a load whose layout task is queued
// or running on a task runner goes without leaving the scheduler a task that
// is gone. The slow motion of F5 outlives the run until F5 ends it.
TEST_F(Session, F7GoesBackToTheMenuDuringALoadAndLeavesSlowMotionToF5) {
  config::GetValue("debug.input.debugcontrols") = DataValue(true);
  ToMainMenu();
  Message("session.start");
  Frame(0.0f);
  ASSERT_TRUE(TopIs<LoadAction>());
  Press(kF7);
  ASSERT_TRUE(RunUntil([this] { return MenuShownOverItsWorld(); })) << Warnings();
  for (int frame = 0; frame < 30; ++frame) Frame(1.0f / 60.0f);
  EXPECT_EQ(Names(), std::vector<std::string>{"MainMenuAction"});

  ToPlay();
  Press(kF5);
  Frame(0.0f);
  Frame(0.0f);
  EXPECT_FLOAT_EQ(GetCore().GetTimeScale(), 0.005f);
  Press(kF7);
  ASSERT_TRUE(RunUntil([this] { return MenuShownOverItsWorld(); })) << Warnings();
  Frame(0.0f);
  Frame(0.0f);
  EXPECT_FLOAT_EQ(GetCore().GetTimeScale(), 0.005f);
  Press(kF5);
  Frame(0.0f);
  Frame(0.0f);
  EXPECT_FLOAT_EQ(GetCore().GetTimeScale(), 1.0f);
  EXPECT_FALSE(log.Contains("cannot be loaded"));
}

// The first run's world arms the skip (F10) on the real road from the menu,
// and the skip ends whatever screen is open over the run with it: one new run,
// no stray load under it, and leaving that run leads to the main menu.
TEST_F(Session, TheFirstRunSkipArmsOnTheRealLoadAndEndsTheScreensOverTheRun) {
  const struct {
    const char* what;
    std::optional<Id> screen;
  } cases[] = {{"nothing open", std::nullopt},
               {"the inventory", Id::OpenInventory},
               {"the merchant", Id::OpenMerchant},
               {"the upgrade merchant", Id::OpenUpgradeMerchant}};
  config::GetValue("debug.input.debugcontrols") = DataValue(false);
  ToMainMenu();
  GameObject* holder = GetCore().GetGameObjectList().FindGameObjectByName("<debug_controls>");
  ASSERT_NE(holder, nullptr);
  auto* controls = holder->GetComponent<GameDebugControlsComponent>();
  ASSERT_NE(controls, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    config::GetValue("game.options.firstrun") = DataValue(true);
    ToPlay();
    Frame(0.0f);
    Frame(0.0f);
    EXPECT_TRUE(controls->firstRunSkipArmed);
    if (c.screen) {
      State().HandleGameAction(*c.screen);
      Frame(0.0f);
      EXPECT_FALSE(TopIs<PlayAction>());
    }
    recorder.Take();
    Press(kF10);
    ASSERT_TRUE(RunUntil([this] {
      const auto& sent = recorder.sent;
      return TopIs<PlayAction>() && std::find(sent.begin(), sent.end(), "load done") != sent.end();
    })) << Warnings();
    Frame(0.0f);
    EXPECT_EQ(Names(), (std::vector<std::string>{"MainMenuAction", "LoadAction"}));
    EXPECT_FALSE(controls->firstRunSkipArmed);
    Message("session.leaveSession");
    ASSERT_TRUE(RunUntil([this] { return MenuShownOverItsWorld(); })) << Warnings();
  }
}

// The menu's world is seen from the same camera every time it is shown, not
// from where the last run's camera followed the robot.
TEST_F(Session, TheMenuShowsItsWorldFromTheSameCameraAfterARun) {
  ToMainMenu();
  const glm::vec4 first = GetCore().GetCamera().GetViewRect();
  ToPlay();
  GetCore().GetCamera().SetOffset({13.0f, -7.0f});
  GetCore().GetCamera().GetView().SetZoom(2.0f);
  GetCore().GetCamera().GetView().SetPosition({5000.0f, 900.0f});
  Message("session.leaveSession");
  ASSERT_TRUE(RunUntil([this] { return MenuShownOverItsWorld(); })) << Warnings();
  Frame(0.0f);
  const glm::vec4 again = GetCore().GetCamera().GetViewRect();
  EXPECT_EQ(again, first);
  EXPECT_EQ(first, glm::vec4(0.0f, 0.0f, 1280.0f, 720.0f));
}

// The main menu's world fails as a world load does: the start failure names
// the world and the reason, an error is logged, the main loop is asked to end
// with a failure status, and the frames go on without a crash until it does.
struct MenuWorldFailure {
  const char* what;
  std::function<void(test::TempWorkdir&)> prepare;
  const char* error;
};

class MenuWorld : public Session, public ::testing::WithParamInterface<MenuWorldFailure> {};

TEST_P(MenuWorld, ThatCannotLoadEndsTheGameWithTheStartFailureMessage) {
  GetParam().prepare(*workdir_);
  StartGame();
  Message("game.menu.back");
  ASSERT_TRUE(RunUntil([this] { return mainLoop_->haltRequests > 0; })) << Warnings();
  for (int frame = 0; frame < 10; ++frame) Frame(1.0f / 60.0f);
  EXPECT_EQ(mainLoop_->failureHalts, 1);
  EXPECT_TRUE(log.Contains("The world 'menu_world' cannot be loaded")) << Warnings();
  EXPECT_TRUE(log.Contains(GetParam().error)) << Warnings();
  EXPECT_TRUE(log.Contains("Unable to start Vantorq"));
  EXPECT_NE(State().GetCurrentView(), "MAIN_MENU");
  // Nothing is started from a menu without its world.
  Message("session.start");
  Frame(0.0f);
  EXPECT_EQ(Names(), std::vector<std::string>{"MainMenuAction"});
}

INSTANTIATE_TEST_SUITE_P(
    Session, MenuWorld,
    ::testing::Values(MenuWorldFailure{"world_toml_without_the_menu_world",
                                       [](test::TempWorkdir& dir) {
                                         std::string text =
                                             dir.ReadFile("assets/config/world.toml");
                                         for (std::size_t at = text.find("menu_world");
                                              at != std::string::npos;
                                              at = text.find("menu_world", at + 1)) {
                                           text.replace(at, 10, "menu_gone_");
                                         }
                                         dir.WriteFile("assets/config/world.toml", text);
                                       },
                                       "world not found [name:'menu_world']"},
                      MenuWorldFailure{"a_broken_menu_map",
                                       [](test::TempWorkdir& dir) {
                                         dir.WriteFile("assets/maps/menu.tmx", "<map><layer");
                                       },
                                       "tinyxml2 error: 'tinyxml2::XML_ERROR_PARSING_ELEMENT'"},
                      MenuWorldFailure{"a_menu_map_that_cannot_be_built",
                                       [](test::TempWorkdir& dir) {
                                         test::TestMap map;
                                         map.tilesetImage.clear();
                                         map.groups = {{"things <NoSuchLayer>", {}}};
                                         dir.WriteFile("assets/maps/menu.tmx", test::MapText(map));
                                       },
                                       "invalid layer identifier"}),
    [](const ::testing::TestParamInfo<MenuWorldFailure>& info) { return info.param.what; });

}  // namespace
}  // namespace vantorq
