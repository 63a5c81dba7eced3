// The whole game in Release, from the main menu's "session.start" to the
// first frame of play in the shipped "default" world: how long the player
// waits, and the longest frame of the main thread meanwhile (the loading view
// must keep moving). The typical frame of the main menu before the start is
// reported beside it: with a software renderer the frame itself is the cost.
// So is the first frame of play (up to its end), which builds the world, starts
// the play screen (saving the configuration) and draws the world once.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "benchmarktargets.h"
#include "core/core.h"
#include "gamefolder.h"
#include "gamestate/globalgamestate.h"
#include "gamestate/states/playaction.h"
#include "main/entry.h"
#include "mainloop/mainloop.h"
#include "shortrun.h"

namespace vantorq {
namespace {

using Clock = std::chrono::steady_clock;
const auto kLoadTarget = bench::Target::AtMost("session_start_to_play_s", 3.0);
const auto kFrameTarget = bench::Target::AtMost("session_load_longest_frame_ms", 50.0);
// A game that never reaches its menu or its level ends the run.
constexpr auto kGiveUp = std::chrono::seconds(120);
// Frames of the shown main menu measured before the start.
const std::size_t kMenuFrames = bench::Shortened<std::size_t>(30, 1);

struct Figures {
  bool reachedPlay = false;
  double startToPlaySeconds = 0.0;
  double longestFrameMs = 0.0;
  int loadFrames = 0;
  double firstPlayFrameMs = 0.0;
  std::vector<double> menuFramesMs;
  std::string failure;
} figures;

// The game's own main loop, watched: it starts the session once the main
// menu shows and ends the game after the first frame of play.
class TimedMainLoop : public MainLoop {
 public:
  using MainLoop::MainLoop;
  static std::unique_ptr<WindowMainLoop> Create(WindowInterface* window) {
    return std::make_unique<TimedMainLoop>(window);
  }

  void OnFrameBegin() override {
    const auto now = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - lastBegin_).count();
    if (started_ && !ended_) {
      figures.longestFrameMs = std::max(figures.longestFrameMs, ms);
      ++figures.loadFrames;
    } else if (menuShown_ && !started_) {
      figures.menuFramesMs.push_back(ms);
    }
    lastBegin_ = now;
    MainLoop::OnFrameBegin();
  }

  void OnFrameEnd() override {
    MainLoop::OnFrameEnd();
    if (ended_) return;
    const auto now = Clock::now();
    GlobalGameState& state = GetCore().GetGlobalGameState();
    if (!started_) {
      if (state.GetCurrentView() == "MAIN_MENU") menuShown_ = true;
      if (figures.menuFramesMs.size() >= kMenuFrames) {
        started_ = true;
        sessionStart_ = Clock::now();
        state.HandleBrowserMessage(0, R"({"messageId":"session.start"})");
      } else if (now - created_ > kGiveUp) {
        End("the main menu never showed");
      }
      return;
    }
    const auto& actions = state.GetActionList().GetActions();
    if (!actions.empty() && dynamic_cast<PlayAction*>(actions.back().get()) != nullptr) {
      figures.reachedPlay = true;
      figures.startToPlaySeconds = std::chrono::duration<double>(now - sessionStart_).count();
      figures.firstPlayFrameMs =
          std::chrono::duration<double, std::milli>(now - lastBegin_).count();
      End("");
    } else if (now - sessionStart_ > kGiveUp) {
      End("the level never started");
    }
  }

 private:
  void End(const char* failure) {
    figures.failure = failure;
    ended_ = true;
    RequestHalt();
  }

  Clock::time_point created_ = Clock::now();
  Clock::time_point lastBegin_;
  Clock::time_point sessionStart_;
  bool menuShown_ = false;
  bool started_ = false;
  bool ended_ = false;
};

int TimedGame(int, char*[]) { return RunGame(&TimedMainLoop::Create); }

void BM_SessionStartToFirstPlayFrame(benchmark::State& state) {
  int exitCode = -1;
  for (auto _ : state) {
    // A window of the common size, not the shipped full screen.
    exitCode = bench::RunEntryInOwnFolder(
                   "session", R"([{"window.mode": "Windowed"}, {"window.size": "1280 720"}])", 0,
                   &TimedGame)
                   .exitCode;
  }
  if (exitCode != 0 || !figures.reachedPlay) {
    state.SkipWithError(
        ("the game did not reach play: " +
         (figures.failure.empty() ? "exit code " + std::to_string(exitCode) : figures.failure))
            .c_str());
    return;
  }
  kLoadTarget.Report(state, figures.startToPlaySeconds);
  kFrameTarget.Report(state, figures.longestFrameMs);
  state.counters["load_frames"] = figures.loadFrames;
  state.counters["first_play_frame_ms"] = figures.firstPlayFrameMs;
  auto& menu = figures.menuFramesMs;
  std::nth_element(menu.begin(), menu.begin() + menu.size() / 2, menu.end());
  state.counters["menu_frame_median_ms"] = menu[menu.size() / 2];
}
// The game starts once per process: one run, no repetitions.
BENCHMARK(BM_SessionStartToFirstPlayFrame)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vantorq
