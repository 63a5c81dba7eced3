// The real release game, started as a player starts it, on a virtual display
// of its own and driven by real key and button presses through the X
// server's test extension:
// - how long it takes from the process start to the main menu shown, and from
//   the loading view that the main menu's "Play" brings to the first frame of
//   play;
// - the resident memory of the game and every process it started (the
//   browser's web process above all) over minutes of play in the "default"
//   world, where the robot walks, jumps and shoots, and starts a new run
//   whenever one ends.
//
// The game starts with --skip-logos: the logos stay on screen for a set time
// by design, which is not start-up work.
//
// VANTORQ_BENCH_PLAY_SECONDS shortens the play (default 300, five minutes;
// two seconds in a short run); the memory is then compared between the end
// of the first fifth and the end.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "benchmarktargets.h"
#include "childprocess.h"
#include "gamerun.h"
#include "logcapture.h"
#include "shortrun.h"
#include "xsession.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using vantorq::bench::Target;
using vantorq::test::ChildProcess;
using vantorq::test::GameLog;
using vantorq::test::Player;
using vantorq::test::VirtualDisplay;

constexpr std::uint64_t kSeed = 777;
const int kStarts = vantorq::bench::Shortened(5, 1);
constexpr auto kSampleEvery = 5s;
constexpr std::size_t npos = std::string::npos;

// Steps of the start by the log's own clock (from its first line), medians
// reported beside the total: where the time goes.
const struct {
  const char* counter;
  const char* text;
} kStartSteps[] = {
    {"log_window_s", "[glfw] Window Created"},
    {"log_startup_complete_s", "[core] startup complete"},
    {"log_interface_loaded_s", "[cef] interface loaded"},
    {"log_main_menu_s", ") view MAIN_MENU"},
};

const auto kStartToMenu = Target::AtMost("game_start_to_main_menu_s", 1.5);
const auto kMemoryGrowth = Target::AtMost("game_play_rss_growth_pct", 5.0);

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The game's process with the run folder's settings: its runtime folder,
// its display, no output pipe to fill over minutes.
ChildProcess Game(const fs::path& dir, const std::string& display) {
  ChildProcess game(vantorq::test::BinaryDir() / "bin" / "vantorq",
                    {"--skip-logos", "--disable-crash-report"});
  game.WorkingDirectory(dir)
      .Env("DISPLAY", display)
      .Env("XDG_RUNTIME_DIR", (dir / "run").string())
      .DiscardOutput();
  return game;
}

// The process and every descendant of it, from /proc.
std::vector<int> ProcessTree(int root) {
  std::multimap<int, int> children;
  if (DIR* proc = ::opendir("/proc")) {
    while (const dirent* entry = ::readdir(proc)) {
      const int pid = std::atoi(entry->d_name);
      if (pid <= 0) continue;
      std::ifstream stat(fs::path("/proc") / entry->d_name / "stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      // "<pid> (<name>) <state> <ppid> ...": the name may hold spaces.
      const std::size_t close = line.rfind(')');
      if (close == npos) continue;
      std::istringstream rest(line.substr(close + 1));
      char state = 0;
      int ppid = 0;
      if (rest >> state >> ppid) children.emplace(ppid, pid);
    }
    ::closedir(proc);
  }
  std::vector<int> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    const auto [from, to] = children.equal_range(tree[i]);
    for (auto it = from; it != to; ++it) tree.push_back(it->second);
  }
  return tree;
}

// The process's resident memory in KiB; -1 when it has none (ended).
long ResidentKiB(int pid) {
  std::ifstream status(fs::path("/proc") / std::to_string(pid) / "status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// The processor time the processes have taken (user and
// system, every thread), in seconds: a figure of the start's work that the
// machine's other load changes far less than the wall time.
double CpuSeconds(const std::vector<int>& processes) {
  double ticks = 0.0;
  for (const int pid : processes) {
    std::ifstream stat(fs::path("/proc") / std::to_string(pid) / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const std::size_t close = line.rfind(')');
    if (close == npos) continue;
    // After the name: state, then fields 4..13, then utime and stime.
    std::istringstream rest(line.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 13 && rest >> field; ++i) {
    }
    double user = 0.0, system = 0.0;
    if (rest >> user >> system) ticks += user + system;
  }
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct Sample {
  double seconds;
  double mib;      // the game and its descendants
  double gameMib;  // the game alone
  std::size_t processes;
};

// The tree's resident memory; processes 0 when the game itself has ended.
Sample SampleTree(int game, double seconds) {
  Sample sample{seconds, 0.0, 0.0, 0};
  const long own = ResidentKiB(game);
  if (own < 0) return sample;
  sample.gameMib = static_cast<double>(own) / 1024.0;
  for (const int pid : ProcessTree(game)) {
    const long kib = ResidentKiB(pid);
    if (kib < 0) continue;
    sample.mib += static_cast<double>(kib) / 1024.0;
    ++sample.processes;
  }
  return sample;
}

// A run folder of the benchmark's own with a virtual display and a player.
struct Session {
  vantorq::test::TempWorkdir dir;
  VirtualDisplay display;
  GameLog log{dir.Path()};
  bool seeded = vantorq::test::PrepareGameFolder(dir.Path(), kSeed);

  // Why the session cannot run; empty when it can.
  std::string Fault() const {
    if (display.Name().empty()) return "Xvfb did not start";
    if (!seeded) return "the default world's seed line moved";
    if (!fs::is_regular_file(vantorq::test::BinaryDir() / "bin" / "vantorq")) {
      return "no game binary in " + vantorq::test::BinaryDir().string();
    }
    return {};
  }
};

// From the main menu (its place in the log) to a run's first frame: presses
// "Play" until the page shows the loading view, then waits for it to give way
// to the plain game. The places of the loading view and of that frame, npos
// when one did not come.
std::pair<std::size_t, std::size_t> PlayFromMenu(const GameLog& log, Player& player,
                                                 std::size_t menu) {
  player.FocusGameWindow();
  const std::size_t loading = log.PressUntil(player, "Return", ") view LOADING", menu);
  if (loading == npos) return {npos, npos};
  return {loading, log.WaitFor(") view NONE", loading, 180s, 10ms)};
}

void StartToMainMenuAndPlay(benchmark::State& state) {
  Session session;
  if (const std::string fault = session.Fault(); !fault.empty()) {
    state.SkipWithError(fault.c_str());
    return;
  }
  std::vector<double> toMenu, toPlay, cpuToMenu, gameCpuToMenu;
  std::vector<std::vector<double>> steps(std::size(kStartSteps));
  for (auto _ : state) {
    for (int i = 0; i < kStarts; ++i) {
      // One log per start: the game names its log by the time it started.
      fs::remove_all(session.dir.Path() / "logs");
      ChildProcess game = Game(session.dir.Path(), session.display.Name());
      const Clock::time_point started = Clock::now();
      game.Start();
      const std::size_t menu = session.log.WaitFor(") view MAIN_MENU", 0, 120s, 2ms);
      if (menu == npos) {
        state.SkipWithError("the main menu did not show");
        return;
      }
      toMenu.push_back(SecondsSince(started));
      cpuToMenu.push_back(CpuSeconds(ProcessTree(game.Pid())));
      gameCpuToMenu.push_back(CpuSeconds({game.Pid()}));
      for (std::size_t k = 0; k < steps.size(); ++k) {
        steps[k].push_back(session.log.TimeAt(session.log.Text().find(kStartSteps[k].text)));
      }
      Player player(session.display.Name());
      const auto [start, play] = PlayFromMenu(session.log, player, menu);
      if (play == npos) {
        state.SkipWithError("no run started from the main menu");
        return;
      }
      toPlay.push_back(session.log.TimeAt(play) - session.log.TimeAt(start));
      game.Terminate();
      const auto result = game.Wait(60s);
      if (result.timedOut || result.exitCode != 0) {
        state.SkipWithError("the game did not end in order");
        return;
      }
    }
  }
  state.counters["start_to_menu_min_s"] = *std::min_element(toMenu.begin(), toMenu.end());
  state.counters["start_to_menu_max_s"] = *std::max_element(toMenu.begin(), toMenu.end());
  state.counters["menu_to_play_s"] = Median(toPlay);
  state.counters["menu_to_play_max_s"] = *std::max_element(toPlay.begin(), toPlay.end());
  state.counters["starts"] = static_cast<double>(toMenu.size());
  state.counters["cpu_to_menu_s"] = Median(cpuToMenu);
  state.counters["cpu_game_to_menu_s"] = Median(gameCpuToMenu);
  for (std::size_t k = 0; k < steps.size(); ++k) {
    state.counters[kStartSteps[k].counter] = Median(steps[k]);
  }
  kStartToMenu.Report(state, Median(toMenu));
}
BENCHMARK(StartToMainMenuAndPlay)->Iterations(1)->Unit(benchmark::kSecond);

double PlaySeconds() {
  const char* text = std::getenv("VANTORQ_BENCH_PLAY_SECONDS");
  const double seconds = text != nullptr ? std::atof(text) : 0.0;
  return seconds > 0.0 ? seconds : vantorq::bench::Shortened(300.0, 2.0);
}

// The sample nearest the time.
const Sample& At(const std::vector<Sample>& samples, double seconds) {
  return *std::min_element(samples.begin(), samples.end(), [&](const Sample& a, const Sample& b) {
    return std::abs(a.seconds - seconds) < std::abs(b.seconds - seconds);
  });
}

void MemoryOverPlay(benchmark::State& state) {
  Session session;
  if (const std::string fault = session.Fault(); !fault.empty()) {
    state.SkipWithError(fault.c_str());
    return;
  }
  const double duration = PlaySeconds();
  std::vector<Sample> samples;
  int runs = 0, deaths = 0, wins = 0;
  for (auto _ : state) {
    ChildProcess game = Game(session.dir.Path(), session.display.Name());
    game.Start();
    Player player(session.display.Name());
    const GameLog& log = session.log;
    std::size_t at = log.WaitFor(") view MAIN_MENU", 0, 120s);
    if (at == npos) {
      state.SkipWithError("the main menu did not show");
      return;
    }
    at = PlayFromMenu(log, player, at).second;
    if (at == npos) {
      state.SkipWithError("no run started from the main menu");
      return;
    }
    ++runs;
    const Clock::time_point playing = Clock::now();
    Clock::time_point nextSample = playing;
    bool right = true;
    for (int step = 0; SecondsSince(playing) < duration; ++step) {
      if (Clock::now() >= nextSample) {
        samples.push_back(SampleTree(game.Pid(), SecondsSince(playing)));
        if (samples.back().processes == 0) {
          state.SkipWithError("the game ended during play");
          return;
        }
        nextSample += kSampleEvery;
      }
      // Mostly right, now and then back left for a while: a robot stuck at
      // a wall turns round. Jumps every few steps, shoots all the time.
      if (step % 150 == 0) {
        player.FocusGameWindow();
        player.Key(right ? "a" : "d", false);
        right = step % 600 != 450;
        player.Key(right ? "d" : "a", true);
      }
      if (step % 4 == 1) player.Key("space", true);
      if (step % 4 == 3) player.Key("space", false);
      player.Click(1);
      std::this_thread::sleep_for(130ms);

      // A run that ended starts again: from the death screen ("retry"), or
      // from the win screen through the main menu.
      const std::string recent = log.TextAfter(at);
      const bool died = recent.find(") view DEATH") != npos;
      const bool won = recent.find(") view WIN") != npos;
      if (!died && !won) continue;
      player.Key(right ? "d" : "a", false);
      player.Key("space", false);
      std::size_t menu = at;
      if (won) {
        ++wins;
        menu = log.PressUntil(player, "Return", ") view MAIN_MENU", at);
      } else {
        ++deaths;
      }
      const std::size_t play = menu == npos ? npos : PlayFromMenu(log, player, menu).second;
      if (play == npos) {
        state.SkipWithError("no new run after the last one ended");
        return;
      }
      at = play;
      ++runs;
      step = -1;
      right = true;
    }
    samples.push_back(SampleTree(game.Pid(), SecondsSince(playing)));
    game.Terminate();
    game.Wait(60s);
  }
  const Sample& early = At(samples, duration / 5.0);
  const Sample& late = samples.back();
  double peak = 0.0;
  for (const Sample& s : samples) peak = std::max(peak, s.mib);
  state.counters["rss_minute1_MiB"] = early.mib;
  state.counters["rss_minute5_MiB"] = late.mib;
  state.counters["rss_peak_MiB"] = peak;
  state.counters["rss_game_minute1_MiB"] = early.gameMib;
  state.counters["rss_game_minute5_MiB"] = late.gameMib;
  state.counters["processes"] = static_cast<double>(late.processes);
  state.counters["play_s"] = late.seconds;
  state.counters["runs"] = runs;
  state.counters["deaths"] = deaths;
  state.counters["wins"] = wins;
  kMemoryGrowth.Report(state, (late.mib - early.mib) / early.mib * 100.0);
  // Every sample, for a look at the curve.
  std::ostringstream curve;
  for (const Sample& s : samples) curve << static_cast<int>(s.seconds) << "s:" << s.mib << " ";
  state.SetLabel(curve.str());
}
BENCHMARK(MemoryOverPlay)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
