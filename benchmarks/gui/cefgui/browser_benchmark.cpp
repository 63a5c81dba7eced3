// The interface browser with the demo page at 1280 x 720 (WPE web process on
// Mesa's software path): from creating the browser to its first painted
// frame; the main thread's cost of a frame while the HUD animates (message
// loop pass, copy into the image, texture upload) and while a page floods
// the game with queries, small or too big to take; the web process's CPU
// time while the HUD is idle; the browser processes' memory. Run under a
// display (Xvfb + Mesa) for the GL upload.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <dirent.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "benchmarktargets.h"
#include "game/components/system/gameguicomponent.h"
#include "graphics/scenegraph/nodes/cefguidrawnode.h"
#include "gui/cef/cef.h"
#include "gui/cefgui/cefgui.h"
#include "hiddenglwindow.h"
#include "shortrun.h"

namespace vantorq {
namespace {

using Clock = std::chrono::steady_clock;
constexpr glm::ivec2 kView{1280, 720};
const auto kFirstFrameTarget = bench::Target::AtMost("browser.first_frame", 1.0);
const auto kFrameCostTarget = bench::Target::AtMost("browser.frame_cost", 2.0);

std::filesystem::path InterfaceFolder() {
  return std::filesystem::path(VANTORQ_SOURCE_DIR) / "assets/common/gui";
}

std::string DemoPage() { return (InterfaceFolder() / "default/default/index.html").string(); }

// The page shows nothing until the game names its view; the HUD is the view
// "NONE", as in play.
void ShowTheHud(CefGui& gui) {
  gui.ExecuteJavaScript(R"js(GameState.injectMessage("interface.showView", { view: "NONE" });)js");
}

// Figures of the runs, printed when the program ends; the targets are stated
// by the benchmarks themselves.
struct Figures {
  double frameCostMs = -1.0;  // main-thread CPU time
  double frameWallMs = -1.0;
  double framesPerSecond = -1.0;
  double pssMiB = -1.0;
  double gamePssMiB = -1.0;
  ~Figures() {
    if (frameCostMs >= 0.0) {
      std::printf("figure browser.frame_wall_time: %.3f ms\n", frameWallMs);
      std::printf("figure browser.hud_frames_per_second: %.1f\n", framesPerSecond);
    }
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) > 0) std::printf("figure machine.load_average_1min: %.1f\n", load[0]);
    if (pssMiB >= 0.0) {
      std::printf("figure browser.web_and_network_processes_pss: %.1f MiB\n", pssMiB);
      std::printf("figure browser.game_process_pss: %.1f MiB\n", gamePssMiB);
    }
  }
} figures;

// Records the painted rectangles, as the interface component does.
class Queue : public GuiTextureUpdateHandler {
 public:
  void AddDirtyRect(const BufferRect& rect, const std::vector<std::uint32_t>&) override {
    rects.push_back(rect);
    ++paints;
  }
  void Resize(std::int32_t, std::int32_t) override {}
  std::deque<BufferRect> rects;
  std::size_t paints = 0;
};

class Setup {
 public:
  static Setup& Get() {
    static Setup setup;
    return setup;
  }

 private:
  Setup() {
    if (!bench::EnsureProgramGlWindow(kView, "benchmark")) std::abort();
    // The browser log goes to a folder of its own, removed at the end.
    start_ = std::filesystem::current_path();
    folder_ =
        std::filesystem::temp_directory_path() / ("vantorq-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    std::filesystem::current_path(folder_);
    cef::InitCef();
  }
  ~Setup() {
    std::error_code ignored;
    std::filesystem::current_path(start_, ignored);
    std::filesystem::remove_all(folder_, ignored);
  }
  std::filesystem::path start_;
  std::filesystem::path folder_;
};

bool AnyOpaque(const std::vector<std::uint32_t>& pixels) {
  for (std::uint32_t p : pixels) {
    if ((p >> 24) != 0) return true;
  }
  return false;
}

double SumPss(const std::vector<int>& pids) {
  double kib = 0.0;
  for (int pid : pids) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    while (rollup >> key) {
      if (key == "Pss:") {
        double value = 0.0;
        rollup >> value;
        kib += value;
        break;
      }
      rollup.ignore(1 << 16, '\n');
    }
  }
  return kib / 1024.0;
}

std::vector<int> BrowserProcesses() {
  std::vector<int> result;
  DIR* proc = opendir("/proc");
  while (dirent* entry = readdir(proc)) {
    const int pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    const std::string comm = line.substr(line.find('(') + 1, close - line.find('(') - 1);
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    int ppid = 0;
    rest >> state >> ppid;
    if (ppid == getpid() && comm.rfind("WPE", 0) == 0) result.push_back(pid);
  }
  closedir(proc);
  return result;
}

void BM_CreationToFirstPaintedFrame(benchmark::State& state) {
  Setup::Get();
  double total = 0.0;
  for (auto _ : state) {
    const auto start = Clock::now();
    CefGui gui(kView, std::make_unique<DefaultMessageRouter>());
    gui.SetInterfaceFolder(InterfaceFolder());
    gui.Load(DemoPage(), [&gui] { ShowTheHud(gui); });
    while (!AnyOpaque(gui.GetBrowserInstance().pixelBuffer)) {
      cef::DoMessageLoopWork();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      if (Clock::now() - start > std::chrono::seconds(20)) std::abort();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
  }
  const double firstFrameSeconds = total / static_cast<double>(state.iterations());
  state.counters["first_frame_s"] = firstFrameSeconds;
  kFirstFrameTarget.Report(state, firstFrameSeconds);
}
BENCHMARK(BM_CreationToFirstPaintedFrame)
    ->UseManualTime()
    ->Iterations(bench::Iterations(8))
    ->Unit(benchmark::kMillisecond);

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A browser with the demo page loaded and painted, its paint listener and
// the draw node its image is uploaded to.
struct DemoGui {
  DemoGui() {
    gui.SetPaintListener(&queue);
    gui.SetInterfaceFolder(InterfaceFolder());
    bool loaded = false;
    gui.Load(DemoPage(), [&] {
      loaded = true;
      ShowTheHud(gui);
    });
    while (!loaded || !AnyOpaque(gui.GetBrowserInstance().pixelBuffer)) {
      cef::DoMessageLoopWork();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // The window, its GL context and the browser library come first.
  Setup& setup = Setup::Get();
  CefGui gui{kView, std::make_unique<DefaultMessageRouter>()};
  Queue queue;
  rendering::CefGuiDrawNode node{gui};
};

struct FrameCost {
  double cpuMs = 0.0;  // main-thread CPU time
  double wallMs = 0.0;
};

// One 60 fps frame loop iteration per benchmark iteration, as the game runs
// it: the message loop pass, the texture upload, then a wait for the next
// frame. Only the main thread's work is timed.
FrameCost RunFrames(benchmark::State& state, DemoGui& demo) {
  auto next = Clock::now();
  double total = 0.0;
  double cpu = 0.0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const double cpuStart = ThreadCpuSeconds();
    cef::DoMessageLoopWork();
    UploadGuiRects(demo.queue.rects, demo.gui.GetBrowserInstance().pixelBuffer, demo.gui.GetSize(),
                   demo.node);
    glFinish();
    cpu += ThreadCpuSeconds() - cpuStart;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
    next += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(next);
  }
  const auto iterations = static_cast<double>(state.iterations());
  return {cpu * 1000.0 / iterations, total * 1000.0 / iterations};
}

// A 60 fps frame loop; only the main thread's work is timed. The cost is the
// CPU time the main thread spends (a busy machine stretches the wall time
// with waits for a core, which the game does not cause).
void BM_MainThreadCostPerFrameHudAnimating(benchmark::State& state) {
  DemoGui demo;
  // The HUD changes every frame (the way a fight changes it).
  demo.gui.ExecuteJavaScript(R"js(
    (function change(t) {
      GameState.injectMessage("player.hpChange", { newhp: 50 + 40 * Math.sin(t / 300), maxhp: 100 });
      requestAnimationFrame(change);
    })(0);)js");
  const std::size_t paintsBefore = demo.queue.paints;
  const auto loopStart = Clock::now();
  const FrameCost cost = RunFrames(state, demo);
  const double elapsed = std::chrono::duration<double>(Clock::now() - loopStart).count();
  figures.frameCostMs = cost.cpuMs;
  figures.frameWallMs = cost.wallMs;
  figures.framesPerSecond = static_cast<double>(demo.queue.paints - paintsBefore) / elapsed;
  figures.pssMiB = SumPss(BrowserProcesses());
  figures.gamePssMiB = SumPss({getpid()});
  state.counters["frame_cpu_ms"] = figures.frameCostMs;
  state.counters["frame_wall_ms"] = figures.frameWallMs;
  state.counters["hud_fps"] = figures.framesPerSecond;
  state.counters["pss_browser_processes_mib"] = figures.pssMiB;
  state.counters["pss_game_mib"] = figures.gamePssMiB;
  // A HUD that stood still cost the frames nothing to copy and upload: it
  // must have painted in at least one frame of ten.
  const std::size_t painted = demo.queue.paints - paintsBefore;
  if (painted * 10 < static_cast<std::size_t>(state.iterations())) {
    state.SkipWithError(("the HUD painted " + std::to_string(painted) + " times in " +
                         std::to_string(state.iterations()) + " frames: it did not animate")
                            .c_str());
    return;
  }
  kFrameCostTarget.Report(state, figures.frameCostMs);
}
// A short run still animates for half a second: the HUD must paint in it.
BENCHMARK(BM_MainThreadCostPerFrameHudAnimating)
    ->UseManualTime()
    ->Iterations(bench::Iterations(600, 30))
    ->Unit(benchmark::kMillisecond);

// The main thread's cost of a frame while the demo page runs the script
// `flood`. With `refusalFirst`, the frames are measured once the page has
// refused part of the flood (it is under way); an error when it never does.
void MeasureFramesUnderFlood(benchmark::State& state, const char* flood,
                             const bench::Target& target, bool refusalFirst) {
  DemoGui demo;
  demo.gui.ExecuteJavaScript(flood);
  // The browser log of the program's run counts the page's refusals.
  auto refusals = [] {
    std::ifstream file(cef::GetBrowserLogPath());
    std::size_t count = 0;
    for (std::string line; std::getline(file, line);) {
      if (line.find("page messages dropped") != std::string::npos) ++count;
    }
    return count;
  };
  if (refusalFirst) {
    const std::size_t before = refusals();
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (refusals() == before) {
      if (Clock::now() > end) {
        state.SkipWithError("the page never refused any of its flood");
        return;
      }
      cef::DoMessageLoopWork();
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
  }
  const FrameCost cost = RunFrames(state, demo);
  state.counters["frame_cpu_ms"] = cost.cpuMs;
  target.Report(state, cost.cpuMs);
}

// A page that sends 10,000 queries every frame: what it takes from the game's
// frame is bounded (the bridge hands over at most a slice's share).
const auto kQueryFloodTarget = bench::Target::AtMost("browser.frame_cost_query_flood", 2.0);
void BM_MainThreadCostPerFrameQueryFlood(benchmark::State& state) {
  MeasureFramesUnderFlood(state, R"js(
    (function flood() {
      for (var i = 0; i < 10000; i++) cefQuery({ request: "flood " + i });
      requestAnimationFrame(flood);
    })();)js",
                          kQueryFloodTarget, false);
}
BENCHMARK(BM_MainThreadCostPerFrameQueryFlood)
    ->UseManualTime()
    ->Iterations(bench::Iterations(300))
    ->Unit(benchmark::kMillisecond);

// A page that sends a query of 10 MiB every 10 ms (a flood that froze the
// game): the page refuses each before it is sent, and the frame costs what
// it costs without the flood.
const auto kBigMessageFloodTarget =
    bench::Target::AtMost("browser.frame_cost_big_message_flood", 2.0);
void BM_MainThreadCostPerFrameBigMessageFlood(benchmark::State& state) {
  MeasureFramesUnderFlood(state, R"js(
    setInterval(() => cefQuery({ request: JSON.stringify({ messageId: "no.such.id",
                                                           data: { s: "x".repeat(10 << 20) } }) }),
                10);)js",
                          kBigMessageFloodTarget, true);
}
BENCHMARK(BM_MainThreadCostPerFrameBigMessageFlood)
    ->UseManualTime()
    ->Iterations(bench::Iterations(300))
    ->Unit(benchmark::kMillisecond);

// CPU time (user and system) of a process in seconds; 0 when unreadable.
double ProcessCpuSeconds(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  if (close == std::string::npos) return 0.0;
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  double ticks = 0.0;
  // state is field 3 of the line; utime and stime are fields 14 and 15.
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index >= 14) ticks += std::atof(field.c_str());
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The web process's CPU time per second while the HUD shows and nothing
// changes (after the HUD's pulse at its appearance), as a share of one core.
const auto kIdleHudCpuTarget =
    bench::Target::AtMost("browser.idle_hud_web_process_cpu_percent_of_a_core", 5.0);
void BM_WebProcessCpuIdleHud(benchmark::State& state) {
  DemoGui demo;
  std::vector<int> webProcesses;
  for (int pid : BrowserProcesses()) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name == "WPEWebProcess") webProcesses.push_back(pid);
  }
  if (webProcesses.empty()) std::abort();
  // The HUD's appearance (its pulse) passes first.
  const auto settle =
      Clock::now() + bench::Shortened(std::chrono::seconds(5), std::chrono::seconds(0));
  while (Clock::now() < settle) {
    cef::DoMessageLoopWork();
    UploadGuiRects(demo.queue.rects, demo.gui.GetBrowserInstance().pixelBuffer, demo.gui.GetSize(),
                   demo.node);
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  auto cpuNow = [&] {
    double seconds = 0.0;
    for (int pid : webProcesses) seconds += ProcessCpuSeconds(pid);
    return seconds;
  };
  const double cpuStart = cpuNow();
  const auto start = Clock::now();
  RunFrames(state, demo);
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double percent = (cpuNow() - cpuStart) / wall * 100.0;
  state.counters["web_process_cpu_percent"] = percent;
  kIdleHudCpuTarget.Report(state, percent);
}
BENCHMARK(BM_WebProcessCpuIdleHud)
    ->UseManualTime()
    ->Iterations(bench::Iterations(600))
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantorq
