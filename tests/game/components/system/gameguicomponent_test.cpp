// The interface component in a running core with the real browser: the
// game's page loads, releases the start-up blocker, answers "gui.init" with a
// query the game state takes, and shows what the game's events tell it.

#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "browsertestsupport.h"
#include "common/platform/commandline.h"
#include "config/configloader.h"
#include "coretestfixture.h"
#include "game/components/system/gameguicomponent.h"
#include "game/events/guievents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/globalobjectregistry.h"
#include "gamestate/globalgamestate.h"
#include "gltestenvironment.h"
#include "gui/cef/cef.h"
#include "gui/cefgui/cefgui.h"
#include "input/mapping/gameactions.h"

namespace vantorq {
namespace {

static auto* const browserEnvironment =
    ::testing::AddGlobalTestEnvironment(new test::BrowserEnvironment);
// The core builds its font and atlas textures under a real context.
static auto* const glEnvironment = ::testing::AddGlobalTestEnvironment(new test::GlEnvironment);

// The core's working folder holds the demo page.
class GameGui : public test::CoreTest {
 protected:
  // Frames as the window's frame loop runs them: the browser pumped first.
  bool RunPumped(const std::function<bool()>& condition) {
    return test::PumpUntil([&] {
      Frame(0.0f);
      return condition();
    });
  }
  // The core started and the page loaded (the frame loop's pump included).
  void StartPumped() {
    StartCore();
    ASSERT_TRUE(RunPumped([&] { return GetCore().GetGlobalGameState().GetStartCount() > 0; }));
  }
  CefGui& Gui() { return static_cast<CefGui&>(GetCore().GetGui()); }
  GameGuiComponent& Component() {
    return *GlobalObjectRegistry::GetSystemObject(4)->GetComponent<GameGuiComponent>();
  }
  // Pixels of the hit-point bar's red.
  std::size_t RedPixels() {
    std::size_t count = 0;
    for (std::uint32_t p : Gui().GetBrowserInstance().pixelBuffer) {
      const auto b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF, a = p >> 24;
      if (r > 180 && g < 90 && b < 90 && a > 200) ++count;
    }
    return count;
  }
  // The player's hit points change to `hitpoints` of 100.
  static void QueueHitpoints(float hitpoints) {
    GuiHitpointsChanged hit;
    hit.previousHitpoints = 100.0f;
    hit.hitpoints = hitpoints;
    hit.maxHitpoints = 100.0f;
    eventsystem::QueueGlobalEvent(hit);
  }
  // The core started as a run without the logos (their cards play for over
  // five seconds), then only the HUD.
  void StartPumpedWithOnlyTheHud() {
    config::commandLineSwitches[config::option::kSkipLogos] = true;
    StartPumped();
    ShowOnlyTheHud();
  }
  void TearDown() override {
    config::commandLineSwitches[config::option::kSkipLogos] = false;
    test::CoreTest::TearDown();
  }
  // Only the HUD: set once the main menu, which turns the HUD off, runs (a
  // view set earlier races the end of the logos).
  void ShowOnlyTheHud() {
    ASSERT_TRUE(
        RunPumped([&] { return GetCore().GetGlobalGameState().GetCurrentView() == "MAIN_MENU"; }));
    GetCore().GetGlobalGameState().ShowView("NONE");
    GetCore().GetGlobalGameState().EnableHud(true);
  }
  // Pixels of the combo badge's orange.
  std::size_t OrangePixels() {
    std::size_t count = 0;
    for (std::uint32_t p : Gui().GetBrowserInstance().pixelBuffer) {
      const auto b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF, a = p >> 24;
      if (r > 230 && g > 130 && g < 170 && b < 40 && a > 200) ++count;
    }
    return count;
  }
  std::size_t OpaquePixels() {
    std::size_t count = 0;
    for (std::uint32_t p : Gui().GetBrowserInstance().pixelBuffer) count += (p >> 24) != 0;
    return count;
  }
};

// A page that never finishes loading (its script never ends) would leave a
// blank window for ever: after a first bound the log says so, once, naming
// the page; after the second the run ends as a failed start (exit code 1),
// once.
TEST_F(GameGui, APageThatNeverLoadsIsReportedOnceThenEndsTheRunAsAFailedStart) {
  const std::string page = "assets/common/gui/default/default/index.html";
  workdir_->WriteFile(page,
                      "<!DOCTYPE html><html><head><script>for (;;) {}</script></head>"
                      "<body></body></html>");
  const auto bound = GameGuiComponent::loadWarningDelay;
  const auto failureBound = GameGuiComponent::loadFailureDelay;
  GameGuiComponent::loadWarningDelay = std::chrono::milliseconds(300);
  GameGuiComponent::loadFailureDelay = std::chrono::milliseconds(1500);
  test::LogCapture log;
  const auto start = std::chrono::steady_clock::now();
  StartCore();
  const std::string warning =
      "[cef] the interface has not loaded after 0.3 s; the game waits "
      "for it [page: '" +
      page + "']";
  EXPECT_TRUE(RunPumped([&] { return log.Contains(warning); }));
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  RunPumped([&] { return std::chrono::steady_clock::now() > until; });
  EXPECT_EQ(log.Count("[cef] the interface has not loaded"), 1u);
  EXPECT_FALSE(Component().IsInterfaceLoaded());
  EXPECT_EQ(GetCore().GetGlobalGameState().GetStartCount(), 0);

  EXPECT_TRUE(RunPumped([&] { return mainLoop_->failureHalts > 0; }));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  const std::string failure = "[cef] the interface page '" + page +
                              "' has not loaded within 1.5 s (a script of the page may never end)";
  const auto fatal = log.AtLevel(log4cplus::FATAL_LOG_LEVEL);
  ASSERT_EQ(fatal.size(), 1u);
  EXPECT_EQ(fatal[0].message, failure);
  // Frames go on until the loop ends: the failure is not asked for again.
  const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  RunPumped([&] { return std::chrono::steady_clock::now() > later; });
  EXPECT_EQ(mainLoop_->failureHalts, 1);
  EXPECT_EQ(mainLoop_->haltRequests, 1);  // the failure halt alone
  EXPECT_EQ(log.AtLevel(log4cplus::FATAL_LOG_LEVEL).size(), 1u);
  EXPECT_EQ(GetCore().GetGlobalGameState().GetStartCount(), 0);
  GameGuiComponent::loadWarningDelay = bound;
  GameGuiComponent::loadFailureDelay = failureBound;
}

// A page that cannot be loaded at all would leave the window black for ever:
// the start fails with the message of a failed start, and the run ends as
// one (exit code 1).
TEST_F(GameGui, AnUnloadablePageEndsTheRunAsAFailedStart) {
  namespace fs = std::filesystem;
  const fs::path page = "assets/common/gui/default/default/index.html";
  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"missing", [] {}},
      {"named pipe", [&] { ASSERT_EQ(::mkfifo(page.c_str(), 0600), 0); }},
      {"folder", [&] { fs::create_directory(page); }},
      {"link out of the interface folder",
       [&] {
         workdir_->WriteFile("outside.html", "<!DOCTYPE html><p>outside</p>");
         fs::create_symlink(fs::absolute("outside.html"), page);
       }},
  };
  for (const auto& [name, make] : cases) {
    core_.reset();
    mainLoop_ = std::make_unique<test::FakeMainLoop>();
    fs::remove_all(page);
    make();
    test::LogCapture log;
    StartCore();
    EXPECT_EQ(mainLoop_->failureHalts, 1) << name;
    EXPECT_EQ(mainLoop_->haltRequests, 1) << name;  // the failure halt alone
    EXPECT_TRUE(log.Contains("[cef] the interface page '" + page.string() +
                             "' is missing or cannot be loaded (it must be a readable file "
                             "inside 'assets/common/gui')"))
        << name;
    EXPECT_FALSE(log.AtLevel(log4cplus::FATAL_LOG_LEVEL).empty()) << name;
    EXPECT_FALSE(Component().IsInterfaceLoaded()) << name;
  }
}

TEST_F(GameGui, PageLoadReleasesTheBlockerSendsInitAndGetsTheAnswer) {
  test::LogCapture log;
  StartCore();
  // Frames run while the browser is not pumped: the page cannot report its
  // load, and the game waits for it.
  for (int frame = 0; frame < 5; ++frame) Frame(0.0f);
  EXPECT_FALSE(Component().IsInterfaceLoaded());
  EXPECT_EQ(GetCore().GetGlobalGameState().GetStartCount(), 0);
  ASSERT_TRUE(RunPumped([&] { return GetCore().GetGlobalGameState().GetStartCount() > 0; }));
  EXPECT_TRUE(Component().IsInterfaceLoaded());
  EXPECT_TRUE(log.Contains("[cef] interface loaded"));
  EXPECT_TRUE(log.Contains("[cef] app initialized"));
  // The page answers "gui.init" through cefQuery; the game state keeps the
  // page's data in the settings.
  ASSERT_TRUE(RunPumped([&] {
    return config::GetValue("game.interface.user_data").GetText() == R"({"interfaceStarts":1})";
  }));
  // The game states start with the logos, which cover the whole page; the
  // HUD waits until no view is up.
  ASSERT_TRUE(RunPumped([&] { return log.Contains("[cef] ") && log.Contains("view LOGOS"); }));
  ASSERT_TRUE(
      RunPumped([&] { return OpaquePixels() == Gui().GetBrowserInstance().pixelBuffer.size(); }));
  EXPECT_EQ(RedPixels(), 0u);
  // The player's select key ends them (their cards would play for over five
  // seconds), and the main menu follows.
  SystemEvent select(SystemEventType::MenuActionInput);
  select.code = static_cast<int>(MenuAction::MENU_SELECT);
  GetCore().GetSystemEventQueue().PostSystemEvent(select);
  ShowOnlyTheHud();
  ASSERT_TRUE(RunPumped([&] { return RedPixels() > 1000; }));
  EXPECT_LT(OpaquePixels(), Gui().GetBrowserInstance().pixelBuffer.size() / 4);

  // A reload runs the callback again but never starts the game twice.
  Gui().Reload(false);
  ASSERT_TRUE(RunPumped([&] { return log.Count("[cef] interface loaded") == 2; }));
  EXPECT_EQ(GetCore().GetGlobalGameState().GetStartCount(), 1);
}

TEST_F(GameGui, EventsOfTheGameChangeThePage) {
  StartPumpedWithOnlyTheHud();
  ASSERT_TRUE(RunPumped([&] { return RedPixels() > 1000; }));
  const std::size_t full = RedPixels();

  QueueHitpoints(10.0f);
  ASSERT_TRUE(RunPumped([&] { return RedPixels() < full / 2; }));

  // Sent straight to the component's own object, as the merchant screens do.
  GuiShowHud hide;
  hide.show = false;
  GlobalObjectRegistry::GetSystemObject(4)->PostEvent(hide);
  ASSERT_TRUE(RunPumped([&] { return RedPixels() == 0; }));
}

// The kill combo's badge shows while a combo runs and goes when it ends.
TEST_F(GameGui, TheComboCounterShowsWhileACombosRuns) {
  StartPumpedWithOnlyTheHud();
  ASSERT_TRUE(RunPumped([&] { return RedPixels() > 1000; }));
  EXPECT_EQ(OrangePixels(), 0u);
  GuiUpdateCombo combo;
  combo.kills = 7;
  combo.multiplier = 1;
  combo.timeout = 3.0f;
  eventsystem::QueueGlobalEvent(combo);
  ASSERT_TRUE(RunPumped([&] { return OrangePixels() > 1000; }));
  EXPECT_EQ(Component().GetHudState().back().first, "combo.changed");
  combo.kills = 0;
  combo.multiplier = 0;
  eventsystem::QueueGlobalEvent(combo);
  ASSERT_TRUE(RunPumped([&] { return OrangePixels() == 0; }));
}

// A world that loads ends the run before it: what only that run put on the
// HUD is not sent to a page loaded anew during the next one.
TEST_F(GameGui, ALoadingWorldForgetsTheLastRunsHud) {
  StartPumpedWithOnlyTheHud();
  QueueHitpoints(40.0f);
  GuiUpdateItem item;
  item.itemId = "LeadBoots";
  item.count = 1;
  eventsystem::QueueGlobalEvent(item);
  GuiUpdateCombo combo;
  combo.kills = 7;
  eventsystem::QueueGlobalEvent(combo);
  GuiBossHpChange bossHp;
  bossHp.uuid = "g-1";
  eventsystem::QueueGlobalEvent(bossHp);
  GuiBossShow boss;
  boss.uuid = "g-1";
  boss.show = true;
  eventsystem::QueueGlobalEvent(boss);
  GuiShowHud hide;
  hide.show = false;
  eventsystem::QueueGlobalEvent(hide);
  Frame(0.0f);
  auto keys = [&] {
    std::vector<std::string> names;
    for (const auto& [key, script] : Component().GetHudState()) names.push_back(key);
    return names;
  };
  EXPECT_EQ(keys(), (std::vector<std::string>{"player.hpChange", "items.countChanged/LeadBoots",
                                              "combo.changed", "boss.hpChange/g-1", "boss.show/g-1",
                                              "interface.hud.show"}));
  GuiLoadProgress load;
  load.progress = 0.25f;
  eventsystem::QueueGlobalEvent(load);
  Frame(0.0f);
  EXPECT_EQ(keys(), (std::vector<std::string>{"player.hpChange", "interface.loadProgress"}));
}

// A page loaded anew (here after its web process died) shows its defaults
// until the game tells it the HUD's state again.
TEST_F(GameGui, APageLoadedAnewGetsTheHudStateAgain) {
  StartPumpedWithOnlyTheHud();
  ASSERT_TRUE(RunPumped([&] { return RedPixels() > 1000; }));
  const std::size_t full = RedPixels();
  QueueHitpoints(10.0f);
  GuiUpdateMoney coins;
  coins.amount = 7;
  eventsystem::QueueGlobalEvent(coins);
  ASSERT_TRUE(RunPumped([&] { return RedPixels() > 0 && RedPixels() < full / 2; }));
  const auto& state = Component().GetHudState();
  ASSERT_EQ(state.size(), 2u);
  EXPECT_EQ(state[0].first, "player.hpChange");
  EXPECT_EQ(state[1].first, "money.changed/0");

  test::LogCapture log;
  const auto processes = test::ChildProcesses("WPEWebProcess");
  ASSERT_FALSE(processes.empty());
  for (int pid : processes) kill(pid, SIGKILL);
  ASSERT_TRUE(RunPumped([&] { return log.Contains("[cef] interface loaded"); }));
  ASSERT_TRUE(RunPumped([&] { return RedPixels() > 0; }));
  test::PumpFor(std::chrono::milliseconds(500));
  Frame(0.0f);
  EXPECT_GT(RedPixels(), 0u);
  EXPECT_LT(RedPixels(), full / 2);
  EXPECT_EQ(GetCore().GetGlobalGameState().GetStartCount(), 1);
}

// Painted rectangles are taken into the texture each frame, never piled up.
TEST_F(GameGui, RectanglesAreTakenEachFrame) {
  StartPumpedWithOnlyTheHud();
  ASSERT_TRUE(RunPumped([&] { return RedPixels() > 1000; }));
  EXPECT_NE(Component().GetDrawNode(), nullptr);
  Frame(0.0f);
  EXPECT_TRUE(Component().GetDirtyRects().empty());
}

}  // namespace
}  // namespace vantorq
