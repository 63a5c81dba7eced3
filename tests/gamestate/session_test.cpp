// The session road on a real core with the real page: the main menu over its
// live world, the world load on a task runner, play with the HUD, the end of
// a run, and world loads that fail. The worlds are small ones written here.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/telemetry/telemetrydata.h"
#include "config/configloader.h"
#include "core/coreinterface.h"
#include "coretestfixture.h"
#include "eventsystem/eventqueue.h"
#include "game/components/behaviour/triggerevents.h"
#include "game/components/graphics/screeneffectevents.h"
#include "game/components/system/guievents.h"
#include "game/components/system/sessionevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/globalobjectregistry.h"
#include "gamestate/globalgamestate.h"
#include "gamestate/states/loadaction.h"
#include "gamestate/states/mainmenuviewaction.h"
#include "gamestate/states/playaction.h"
#include "gltestenvironment.h"
#include "levelwriter.h"
#include "logcapture.h"
#include "physics/physicsworld.h"

#include <box2d/b2_world.h>

namespace vantorq {
namespace {

[[maybe_unused]] auto* const glEnvironment =
    ::testing::AddGlobalTestEnvironment(new test::GlEnvironment);

using Id = GameStateActionId;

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
         {"assets/resourcegroups", "assets/animations", "assets/config/collisiontable.csv"}) {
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

TEST_F(Session, TheEndOfARunKeepsTheCircuitsTheKeptCoinsAndCountsTheRun) {
  config::GetValue("game.cvar.money.coins") = DataValue(250);
  config::GetValue("game.cvar.money.circuits") = DataValue(7);
  config::GetValue("telemetry.run.count") = DataValue(4);
  ToMainMenu();
  ToPlay();
  ASSERT_GT(GetCore().GetPhysicsWorld().GetWorld().GetBodyCount(), 0);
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
         WriteWorlds(
             "[[biotope]]\nname = \"b\"\ngroup = \"b\"\ntype = \"linear\"\n"
             "maps = [\"assets/maps/broken.tmx\"]\n[broken]\nseed = 1\n"
             "[[broken.biotopes]]\nbiotope = \"b\"\n");
         workdir_->WriteFile("assets/maps/broken.tmx", "<map><layer");
       },
       "broken.tmx"},
      {"a tileset image that is missing", "untiled",
       [this] {
         test::TestMap map;
         map.width = 4;
         map.tilesetImage = "missing.png";
         workdir_->WriteFile("assets/maps/untiled.tmx", test::MapText(map));
         WriteWorlds(
             "[[biotope]]\nname = \"u\"\ngroup = \"u\"\ntype = \"linear\"\n"
             "maps = [\"assets/maps/untiled.tmx\"]\n[untiled]\nseed = 1\n"
             "[[untiled.biotopes]]\nbiotope = \"u\"\n");
       },
       "missing.png"},
  };
  ToMainMenu();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    log.Clear();
    mainLoop_->haltRequests = 0;
    GameStateList& list = State().GetActionList();
    list.PushBack(std::make_unique<LoadAction>(&list, &State().GetSharedData(), c.world, true));
    auto* load = static_cast<LoadAction*>(Top());
    ASSERT_TRUE(RunUntil([&] { return load->HasFailed(); }));
    EXPECT_EQ(mainLoop_->haltRequests, 1);
    EXPECT_TRUE(log.Contains(std::string("The world '") + c.world + "' cannot be loaded"));
    EXPECT_TRUE(log.Contains(c.error)) << c.error;
    EXPECT_TRUE(log.Contains("Unable to start Vantorq"));
    for (int i = 0; i < 10; ++i) Frame(1.0f / 60.0f);
    EXPECT_TRUE(TopIs<LoadAction>());
    EXPECT_EQ(State().GetCurrentView(), "LOADING");
    // The next case starts from a clean list.
    list.Remove(load);
    Frame(0.0f);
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

}  // namespace
}  // namespace vantorq
