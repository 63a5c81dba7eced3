// The main loop inside a real window and frame loop (Xvfb and Mesa in CI).

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <vector>

#include "common/platform/commandline.h"
#include "config/configloader.h"
#include "config/defaultconfig.h"
#include "core/core.h"
#include "coretestfixture.h"
#include "eventsystem/eventqueue.h"
#include "game/mechanics/fightsystem/globalmodifiers.h"
#include "gamestate/globalgamestate.h"
#include "logcapture.h"
#include "mainloop/mainloop.h"
#include "window/cursorconfiner.h"
#include "window/window.h"

namespace vantorq {
namespace {

namespace fs = std::filesystem;

// Carries no data, so its arrival is the whole message.
struct HaltProbe : eventsystem::Event<HaltProbe> {};

// Asks the main loop to halt when the global queue delivers a HaltProbe.
struct Halter {
  // The pointer is used unchecked, so `mainLoop` has to be set before this handler is connected to
  // the queue.
  void OnProbe(const HaltProbe&) { mainLoop->RequestHalt(); }
  MainLoopInterface* mainLoop;
};

// GoogleTest builds a new fixture for each test, so `workdir_` exists before SetUp copies assets
// to relative paths and goes away after TearDown. Configuration, command line values and the
// global event queue belong to the process instead, which is why SetUp has to put them back
// itself.
class MainLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no window is attempted
    // without a display.
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no X display: run the tests under xvfb-run -a";
    test::CopyCoreAssets();
    fs::create_directories("assets/common/icons");
    for (const auto& entry : fs::directory_iterator(test::SourceDir() / "assets/common/icons")) {
      fs::copy_file(entry.path(), fs::path("assets/common/icons") / entry.path().filename());
    }
    // Tests here overwrite live options such as the cursor lock. Without the reset a value would
    // carry over into the next test.
    config::detail::ResetToDefaults(config::LiveConfig);
    config::commandLineValues[config::option::kEntityFile] = "main.vscm";
    config::commandLineValues[config::option::kInterfaceFile] = "interfaces.vscm";
    // Delivers what an earlier test left queued before this test connects a handler of its own.
    eventsystem::GlobalEventQueue::DispatchQueuedEvents();
  }
  void TearDown() override { eventsystem::GlobalEventQueue::DispatchQueuedEvents(); }

  // The options are written before the window is constructed. A test that needs another option to
  // hold from the start must set it before calling this.
  std::unique_ptr<Window> OpenWindow(WindowMode mode = WindowMode::Windowed) {
    config::GetValue("window.mode") = DataValue().FromValue(mode);
    config::GetValue("window.pos") = DataValue(glm::ivec2(0, 0));
    config::GetValue("window.size") = DataValue(glm::ivec2(320, 240));
    return std::make_unique<Window>(&MainLoop::Create);
  }

  // The cast holds because OpenWindow passes MainLoop::Create as the factory. A window made with
  // another factory must not be given to this function.
  static MainLoop& LoopOf(Window& window) { return *static_cast<MainLoop*>(window.GetMainLoop()); }

  test::TempWorkdir workdir_;
};

TEST_F(MainLoopTest, TheFrameLoopRunsTheStagesInOrderOnceTheGameHasStarted) {
  auto window = OpenWindow();
  Core& core = LoopOf(*window).GetCore();
  test::FrameStageRecorder stages(core.GetSystemEventQueue());
  int framesAfterStart = 0;
  std::vector<float> gameTimes;  // at the end of each frame after the start
  stages.onStage = [&](std::int32_t code) {
    // Stage 11 ends a frame, so the game time read after this check includes that frame's step.
    // Frames from before the game started are not counted.
    if (code != 11 || core.GetGlobalGameState().GetStartCount() == 0) return;
    gameTimes.push_back(core.GetGameTime());
    if (++framesAfterStart == 3) window->Close();
  };
  window->RunFrameLoop();
  ASSERT_EQ(framesAfterStart, 3);
  EXPECT_EQ(core.GetGlobalGameState().GetStartCount(), 1);
  // Keeps the range below from beginning before the vector does. Frames before the start are
  // recorded too, so just the last twelve codes are compared.
  ASSERT_GE(stages.stages.size(), 12u);
  const std::vector<std::int32_t> last(stages.stages.end() - 12, stages.stages.end());
  EXPECT_EQ(last, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_GT(core.GetGameTime(), 0.0f);
  // No step is longer than the limit, however slow the machine is.
  for (std::size_t i = 1; i < gameTimes.size(); ++i)
    EXPECT_LE(gameTimes[i] - gameTimes[i - 1], 0.05f + 1e-6f) << "frame " << i;
}

TEST_F(MainLoopTest, AHaltRequestedWhileGlobalEventsAreDeliveredEndsThatFrame) {
  auto window = OpenWindow();
  MainLoop& loop = LoopOf(*window);
  Core& core = loop.GetCore();
  Halter halter{&loop};
  // `halter` is declared before the connection and therefore outlives it.
  auto connection = eventsystem::GlobalEventQueue::Connect(&halter, &Halter::OnProbe);
  test::FrameStageRecorder stages(core.GetSystemEventQueue());
  bool probeQueued = false;
  stages.onStage = [&](std::int32_t code) {
    if (code == 0 && !probeQueued && core.GetGlobalGameState().GetStartCount() > 0) {
      // Drops the earlier frames so that the record covers the halted frame alone. The current 0
      // is dropped with them and has to be put back.
      stages.stages.clear();
      stages.stages.push_back(0);
      // Queued at stage 0, the probe is delivered later in the same frame, which is why the
      // expected record jumps from 1 to 11.
      eventsystem::QueueGlobalEvent(HaltProbe{});
      probeQueued = true;
    }
  };
  test::LogCapture log;
  window->RunFrameLoop();
  ASSERT_TRUE(probeQueued);
  // Neither updated nor rendered; the frame still ends.
  EXPECT_EQ(stages.stages, (std::vector<std::int32_t>{0, 1, 11}));
  EXPECT_EQ(log.Count("MainLoop requested halted, shutting down."), 1u);
  EXPECT_EQ(glfwWindowShouldClose(window->GetGlfwWindow()), GLFW_TRUE);
}

TEST_F(MainLoopTest, ACloseEventReachesTheCoreBeforeItHalts) {
  auto window = OpenWindow();
  MainLoop& loop = LoopOf(*window);
  struct Probe : SystemEventHandler {
    Probe(SystemEventQueue& q, MainLoop& loop) : SystemEventHandler(q, 0), loop(loop) {}
    void OnSystemEvent(SystemEvent& event) override {
      if (event.Is(SystemEventType::Close)) haltedWhenSeen = loop.IsHaltRequested();
      if (event.Is(SystemEventType::Close)) seen = true;
    }
    MainLoop& loop;
    bool seen = false;
    // Starts as true so that a probe which is never called fails the check below instead of
    // passing by default.
    bool haltedWhenSeen = true;
  } probe(loop.GetCore().GetSystemEventQueue(), loop);
  SystemEvent close(SystemEventType::Close);
  loop.FilterSystemEvent(close);
  EXPECT_TRUE(probe.seen);
  EXPECT_FALSE(probe.haltedWhenSeen);
  EXPECT_TRUE(loop.IsHaltRequested());
}

TEST_F(MainLoopTest, JoystickEventsAreDroppedWhileGamepadsAreDisabledAtStart) {
  // Has to be set before the window opens. Switching it back afterwards shows that the loop keeps
  // the value it started with.
  config::GetValue("game.cvar.disable_gamepad") = DataValue(true);
  auto window = OpenWindow();
  config::GetValue("game.cvar.disable_gamepad") = DataValue(false);  // read once only
  MainLoop& loop = LoopOf(*window);
  struct Probe : SystemEventHandler {
    using SystemEventHandler::SystemEventHandler;
    void OnSystemEvent(SystemEvent& event) override { types.push_back(event.type); }
    std::vector<std::int32_t> types;
  } probe(loop.GetCore().GetSystemEventQueue(), 0);
  // Key is the control: it shows that the filter drops joystick events and not everything.
  for (auto type : {SystemEventType::JoystickConnection, SystemEventType::JoystickAxis,
                    SystemEventType::JoystickButton, SystemEventType::Key}) {
    SystemEvent event(type);
    loop.FilterSystemEvent(event);
  }
  // The braces make a vector with the single element 13, not thirteen zeros.
  EXPECT_EQ(probe.types, std::vector<std::int32_t>{13});
}

TEST_F(MainLoopTest, LosingTheFocusNearlyStopsTheGameClockWhenConfigured) {
  auto window = OpenWindow();
  MainLoop& loop = LoopOf(*window);
  auto& common = statsystem::GlobalModifiers::commonStats;
  SystemEvent lost(SystemEventType::Focus);
  lost.flag = false;
  SystemEvent gained(SystemEventType::Focus);
  gained.flag = true;

  loop.FilterSystemEvent(lost);
  EXPECT_FLOAT_EQ(common.Get().timeScale, 0.005f);
  loop.FilterSystemEvent(gained);
  EXPECT_FLOAT_EQ(common.Get().timeScale, 1.0f);

  // The scale is back at 1 here, so an unchanged 1 after the next loss shows that the event had no
  // effect. The option is changed with the window already open, so it cannot have been fixed at
  // construction.
  config::GetValue("debug.pause_on_focus_loss") = DataValue(false);
  loop.FilterSystemEvent(lost);
  EXPECT_FLOAT_EQ(common.Get().timeScale, 1.0f);
}

TEST_F(MainLoopTest, TheCursorIsConfinedInFullscreenWhileTheOptionIsSet) {
  config::GetValue("game.cvar.lock_cursor") = DataValue(true);
  auto window = OpenWindow(WindowMode::Fullscreen);
  // Other tests' windows on the same display must not take the focus away.
  glfwSetWindowFocusCallback(window->GetGlfwWindow(), nullptr);
  Core& core = LoopOf(*window).GetCore();
  test::FrameStageRecorder stages(core.GetSystemEventQueue());
  int frames = 0;
  // The callback captures `frames` and `limit` by reference, so the second run reuses it with new
  // numbers.
  int limit = 3;
  stages.onStage = [&](std::int32_t code) {
    if (code == 11 && ++frames == limit) window->Close();
  };
  window->RunFrameLoop();
  EXPECT_TRUE(window->GetCursorConfiner().IsConfined());
  // Stated every frame, told to the X server once.
  EXPECT_EQ(window->GetCursorConfiner().GetServerCalls(), 1);

  // The option is read every frame.
  config::GetValue("game.cvar.lock_cursor") = DataValue(false);
  // The first run ended through Close. The close flag must be cleared or the second run would have
  // no frames to count.
  glfwSetWindowShouldClose(window->GetGlfwWindow(), GLFW_FALSE);
  frames = 0;
  limit = 2;
  window->RunFrameLoop();
  EXPECT_FALSE(window->GetCursorConfiner().IsConfined());
  // One call confined the cursor and one released it.
  EXPECT_EQ(window->GetCursorConfiner().GetServerCalls(), 2);
}

TEST_F(MainLoopTest, AWindowedGameNeverConfinesTheCursor) {
  config::GetValue("game.cvar.lock_cursor") = DataValue(true);
  auto window = OpenWindow(WindowMode::Windowed);
  Core& core = LoopOf(*window).GetCore();
  test::FrameStageRecorder stages(core.GetSystemEventQueue());
  int frames = 0;
  stages.onStage = [&](std::int32_t code) {
    if (code == 11 && ++frames == 2) window->Close();
  };
  window->RunFrameLoop();
  EXPECT_FALSE(window->GetCursorConfiner().IsConfined());
  // Zero calls means that not even a needless release is sent.
  EXPECT_EQ(window->GetCursorConfiner().GetServerCalls(), 0);
}

// The limit is 0.05: 0.2 is cut to it, 0.016 passes unchanged and -1 becomes 0. NaN fails every
// ordered comparison, so a plain min and max could let it through; it has to become 0, while
// infinity is cut like any other long frame.
TEST(FrameTime, IsHeldBetweenZeroAndTheLimit) {
  EXPECT_FLOAT_EQ(ClampFrameTime(0.2f), 0.05f);
  EXPECT_FLOAT_EQ(ClampFrameTime(0.05f), 0.05f);
  EXPECT_FLOAT_EQ(ClampFrameTime(0.016f), 0.016f);
  EXPECT_FLOAT_EQ(ClampFrameTime(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(ClampFrameTime(-1.0f), 0.0f);
  EXPECT_FLOAT_EQ(ClampFrameTime(std::numeric_limits<float>::quiet_NaN()), 0.0f);
  EXPECT_FLOAT_EQ(ClampFrameTime(std::numeric_limits<float>::infinity()), 0.05f);
}

}  // namespace
}  // namespace vantorq
