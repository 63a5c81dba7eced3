// The whole game in Release, playing a crowded level: the shipped "default"
// world with a fixed seed, the robot at its start, 50 enemies of the shipped
// kinds around it (in the update area, so they see it, walk and fight) and
// 200 pickups lying out of the magnet's reach, the HUD page on top. Each frame
// runs through the game's own window loop, drawn by the software renderer.
//
// The figure is the process's CPU time per frame (every thread of the game:
// the main thread, the renderer's rasteriser threads, audio, tasks). Beside
// it the main thread's time in each step of the frame: physics, the object
// list's bookkeeping, the objects' own updates, gathering the draw lists and
// copying the page into its texture, with what the rasteriser threads and the
// browser's web process (a process of its own, not in the figure) spend.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "benchmarktargets.h"
#include "common/profiler/framesteps.h"
#include "core/core.h"
#include "game/components/fight/damagerouter.h"
#include "game/components/functions/spawncomponents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "gamefolder.h"
#include "gamestate/globalgamestate.h"
#include "gamestate/states/playaction.h"
#include "graphics/scenegraph/transform.h"
#include "main/entry.h"
#include "mainloop/mainloop.h"
#include "shortrun.h"

namespace vantorq {
namespace {

using Clock = std::chrono::steady_clock;
using profiler::FrameStep;
const auto kFrameCpuTarget = bench::Target::AtMost("full_level_frame_cpu_ms", 8.0);
constexpr auto kGiveUp = std::chrono::seconds(120);
constexpr unsigned kSeed = 4242;
constexpr int kEnemyCount = 50;
constexpr int kPickupCount = 200;
constexpr int kCountEvery = 30;
// Frames of play before the crowd comes (the HUD page shows, the camera
// settles), frames for the crowd to find the robot, frames measured (a short
// run counts the crowd once).
const int kSettleFrames = bench::Shortened(60, 1);
const int kWarmUpFrames = bench::Shortened(120, 1);
const int kMeasuredFrames = bench::Shortened(600, kCountEvery);
constexpr float kRobotHitPoints = 1.0e6f;
// The shipped enemies that walk, fly and fight; the exploding one would
// leave the level emptier with each blast.
const char* const kEnemyKinds[] = {"Brawler", "Brawler", "DrHover", "Hercules", "Odin"};
const char* const kPickupKinds[] = {"Coin", "Gem", "AmmoPackSmall", "AmmoPackLarge",
                                    "HealOrbSmall"};

double CpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// utime + stime of a /proc stat line, in seconds.
double StatCpuSeconds(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line)) return 0.0;
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return 0.0;
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  double ticks = 0.0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stod(field);
    if (i == 15) break;
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string ReadFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The rasteriser threads of the software renderer ("llvmpipe-N").
double RasterThreadsCpuSeconds() {
  double seconds = 0.0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (ReadFirstLine(task.path() / "comm").rfind("llvmpipe", 0) == 0) {
      seconds += StatCpuSeconds(task.path() / "stat");
    }
  }
  return seconds;
}

// Every process below this one (the browser's web and network processes).
double ChildProcessesCpuSeconds() {
  std::vector<pid_t> parents{getpid()};
  double seconds = 0.0;
  for (std::size_t i = 0; i < parents.size(); ++i) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      const std::string stat = ReadFirstLine(entry.path() / "stat");
      const std::size_t close = stat.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream fields(stat.substr(close + 2));
      std::string state;
      pid_t parent = 0;
      fields >> state >> parent;
      if (parent != parents[i]) continue;
      parents.push_back(std::stoi(name));
      seconds += StatCpuSeconds(entry.path() / "stat");
    }
  }
  return seconds;
}

struct Sample {
  double processCpu = 0.0;
  double mainThreadCpu = 0.0;
  double rasterCpu = 0.0;
  double childCpu = 0.0;
  Clock::time_point wall;

  static Sample Now() {
    return {CpuSeconds(CLOCK_PROCESS_CPUTIME_ID), CpuSeconds(CLOCK_THREAD_CPUTIME_ID),
            RasterThreadsCpuSeconds(), ChildProcessesCpuSeconds(), Clock::now()};
  }
};

struct Figures {
  bool measured = false;
  std::string failure;
  Sample first;
  Sample last;
  profiler::FrameStepTimes steps;
  double activeEnemiesSum = 0.0;
  double pickupsSum = 0.0;
  int counts = 0;
  int spawnedEnemies = 0;
  int spawnedPickups = 0;
  int heals = 0;
} figures;

bool IsEnemyKind(const std::string& type) {
  return std::find(std::begin(kEnemyKinds), std::end(kEnemyKinds), type) != std::end(kEnemyKinds);
}
bool IsPickupKind(const std::string& type) {
  return std::find(std::begin(kPickupKinds), std::end(kPickupKinds), type) !=
         std::end(kPickupKinds);
}

// The game's own main loop: it starts the session once the main menu shows,
// fills the level once play runs, measures and ends the game.
class CrowdedLevelLoop : public MainLoop {
 public:
  using MainLoop::MainLoop;
  static std::unique_ptr<WindowMainLoop> Create(WindowInterface* window) {
    return std::make_unique<CrowdedLevelLoop>(window);
  }

  void OnFrameBegin() override {
    if (playFrames_ == kSettleFrames + kWarmUpFrames) {
      figures.first = Sample::Now();
      figures.steps = {};
      profiler::frameStepSink = &figures.steps;
    }
    MainLoop::OnFrameBegin();
  }

  void OnFrameEnd() override {
    MainLoop::OnFrameEnd();
    if (ended_) return;
    GlobalGameState& state = GetCore().GetGlobalGameState();
    if (!started_) {
      if (state.GetCurrentView() == "MAIN_MENU" && ++menuFrames_ > 10) {
        started_ = true;
        started_at_ = Clock::now();
        state.HandleBrowserMessage(0, R"({"messageId":"session.start"})");
      } else if (Clock::now() - created_ > kGiveUp) {
        End("the main menu never showed");
      }
      return;
    }
    const auto& actions = state.GetActionList().GetActions();
    GameObject* robot = GlobalObjectRegistry::Get().player.Get();
    const bool playing = !actions.empty() &&
                         dynamic_cast<PlayAction*>(actions.back().get()) != nullptr &&
                         robot != nullptr;
    if (!playing) {
      if (playFrames_ > 0)
        End("play ended before the measurement did");
      else if (Clock::now() - started_at_ > kGiveUp)
        End("the level never started");
      return;
    }
    ++playFrames_;
    KeepRobotAlive(robot);
    if (playFrames_ == kSettleFrames) Populate(robot);
    // Counted now and then: counting costs main-thread time of its own.
    if (playFrames_ > kSettleFrames + kWarmUpFrames && playFrames_ % kCountEvery == 0) CountCrowd();
    if (playFrames_ == kSettleFrames + kWarmUpFrames + kMeasuredFrames) {
      profiler::frameStepSink = nullptr;
      figures.last = Sample::Now();
      figures.measured = true;
      End("");
    }
  }

 private:
  // The crowd would end the run long before the measurement does: the robot
  // gets hit points enough for it (hits still land and reach the HUD as in
  // play). A slow build that still brings it down to half heals it as a heal
  // orb would.
  void KeepRobotAlive(GameObject* robot) {
    auto* stats = robot->GetComponent<EntityStatsComponent>();
    if (stats == nullptr || stats->dead || stats->hp >= 0.5f * stats->maxHp) return;
    stats->Heal(0.0f, 1.0f);
    ++figures.heals;
  }

  // Enemies in a row beside the robot, dropped from above its height; the
  // pickups beyond the magnet's reach, farther out but in the update area.
  void Populate(GameObject* robot) {
    Core& core = GetCore();
    const glm::vec2 at = robot->GetTransform()->GetWorldPosition();
    if (auto* stats = robot->GetComponent<EntityStatsComponent>()) {
      stats->baseHp = stats->baseMaxHp = stats->hp = stats->maxHp = kRobotHitPoints;
    }
    for (int i = 0; i < kEnemyCount; ++i) {
      const float x = at.x + 300.0f + 20.0f * static_cast<float>(i);
      const char* kind = kEnemyKinds[i % std::size(kEnemyKinds)];
      if (CreateEntity(&core, kind, rendering::DrawLayer::INVALID, {x, at.y + 150.0f}, 0.0f)) {
        ++figures.spawnedEnemies;
      }
    }
    for (int i = 0; i < kPickupCount; ++i) {
      const float x = at.x + 1000.0f + 4.5f * static_cast<float>(i);
      const char* kind = kPickupKinds[i % std::size(kPickupKinds)];
      if (CreateEntity(&core, kind, rendering::DrawLayer::INVALID,
                       {x, at.y + 60.0f + 10.0f * static_cast<float>(i % 5)}, 0.0f)) {
        ++figures.spawnedPickups;
      }
    }
  }

  void CountCrowd() {
    int enemies = 0;
    for (GameObject* object : GetCore().GetGameObjectList().GetActiveObjects()) {
      if (IsEnemyKind(object->GetType())) ++enemies;
    }
    int pickups = 0;
    for (const auto& object : GetCore().GetGameObjectList().GetObjects()) {
      if (IsPickupKind(object->GetType())) ++pickups;
    }
    figures.activeEnemiesSum += enemies;
    figures.pickupsSum += pickups;
    ++figures.counts;
  }

  void End(const char* failure) {
    profiler::frameStepSink = nullptr;
    figures.failure = failure;
    ended_ = true;
    RequestHalt();
  }

  Clock::time_point created_ = Clock::now();
  Clock::time_point started_at_;
  int menuFrames_ = 0;
  int playFrames_ = 0;
  bool started_ = false;
  bool ended_ = false;
};

int CrowdedGame(int, char*[]) { return RunGame(&CrowdedLevelLoop::Create); }

double Ms(std::chrono::nanoseconds spent) {
  return std::chrono::duration<double, std::milli>(spent).count();
}

// A player who has played before (the "default" world), its seed fixed.
void BM_FullLevelFrame(benchmark::State& state) {
  bench::EntryRun run;
  for (auto _ : state) {
    run = bench::RunEntryInOwnFolder("fulllevel",
                                     R"([{"window.mode": "Windowed"}, {"window.size": "1280 720"},)"
                                     R"( {"game.options.firstrun": "false"}])",
                                     kSeed, &CrowdedGame);
  }
  if (!run.error.empty()) {
    state.SkipWithError(run.error.c_str());
    return;
  }
  const int exitCode = run.exitCode;
  if (exitCode != 0 || !figures.measured) {
    state.SkipWithError(
        ("the level was not measured: " +
         (figures.failure.empty() ? "exit code " + std::to_string(exitCode) : figures.failure))
            .c_str());
    return;
  }
  if (figures.spawnedEnemies != kEnemyCount || figures.spawnedPickups != kPickupCount) {
    state.SkipWithError("the crowd could not be made (see the log)");
    return;
  }
  const Sample& a = figures.first;
  const Sample& b = figures.last;
  const double perFrameMs = 1000.0 / kMeasuredFrames;
  const double processMs = (b.processCpu - a.processCpu) * perFrameMs;
  kFrameCpuTarget.Report(state, processMs);
  state.counters["main_thread_cpu_ms"] = (b.mainThreadCpu - a.mainThreadCpu) * perFrameMs;
  state.counters["raster_threads_cpu_ms"] = (b.rasterCpu - a.rasterCpu) * perFrameMs;
  state.counters["web_process_cpu_ms"] = (b.childCpu - a.childCpu) * perFrameMs;
  state.counters["frame_wall_ms"] =
      std::chrono::duration<double, std::milli>(b.wall - a.wall).count() / kMeasuredFrames;
  const struct {
    const char* name;
    FrameStep step;
  } steps[] = {{"physics", FrameStep::Physics},
               {"object_list", FrameStep::ObjectList},
               {"behaviours", FrameStep::Behaviours},
               {"render_gathering", FrameStep::RenderGathering},
               {"browser_copy", FrameStep::BrowserCopy}};
  for (const auto& step : steps) {
    const double ms = Ms(figures.steps[step.step]) / kMeasuredFrames;
    state.counters[std::string(step.name) + "_ms"] = ms;
    state.counters[std::string(step.name) + "_pct"] = 100.0 * ms / processMs;
  }
  state.counters["active_enemies"] = figures.activeEnemiesSum / figures.counts;
  state.counters["pickups"] = figures.pickupsSum / figures.counts;
  state.counters["robot_heals"] = figures.heals;
}
// The game starts once per process: one run, no repetitions.
BENCHMARK(BM_FullLevelFrame)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vantorq
