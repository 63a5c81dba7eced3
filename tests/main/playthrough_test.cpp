// The real game played through by a script, as a player would, to a win: it
// boots, shows the logos and the main menu, starts a run in the "default"
// world (in the copy of the world file a short one with its seed fixed: the
// start, the gate, the league boss's hall and the exit), and on real key and
// button presses the robot shoots enemies of the start dead, buys at its
// merchant, collects a pickup, opens the in-game menu and goes back to the
// run, walks, jumps and shoots its way into the hall, wakes the boss (the
// hall's doors shut), shoots it dead (they open), walks on to the level's
// goal, and the win view's "Continue" leads back to the main menu, which ends
// the game with exit code 0. The presses reach the game's window through the
// X server's test extension on a virtual display of the test's own, so that
// no other test's window can take them.
//
// The player of the script has played before: the coins kept from earlier
// runs pay the merchant, the upgrades bought with them strengthen the robot,
// and the game's own developer controls are on. With them F6 puts the robot
// where the pointer is (over the stretches of the start that would take a
// minute to walk under the sanitizers; never past a closed door) and F3 drops
// the chosen object there: what a dying enemy leaves is left to chance, so a
// coin is dropped beside the robot.
//
// The steps are read from what the game shows, as the game's log carries it:
// the page's console lines of the views the game sends it, and the lines that
// the test's copy of the page adds for the HUD's coin count, kill count and
// boss bars; the gates of the hall by the warning of their sensor contacts.
// The robot's way and the run's tallies come from its telemetry record, which
// the game keeps in its file of unsent records when no server is set.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "childprocess.h"
#include "gamerun.h"
#include "logcapture.h"
#include "telemetry/telemetrycollector.h"
#include "xsession.h"

namespace vantorq {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::Player;
using Clock = std::chrono::steady_clock;
using test::VirtualDisplay;

// Its level: the start with the merchant and the first enemies, the gate to
// the arenas, the league boss's hall (a trigger near its left door wakes the
// boss, which stands at the far end and fires to its left) and the exit with
// the level's goal.
constexpr std::uint64_t kSeed = 781;
constexpr const char* kShortWorld =
    "[default]\n"
    "seed = 781\n"
    "merchantMinDist = 3000\n"
    "merchantMaxDist = 6000\n"
    "[[default.poi]]\n"
    "biotope = \"start\"\n"
    "position = 0\n"
    "[[default.poi]]\n"
    "biotope = \"arena_league\"\n"
    "position = 0\n";
// On the 1920 x 1080 virtual screen the camera shows the world at one pixel a
// pixel and keeps the standing robot at the middle, a little below half its
// height.
constexpr int kRobotX = 960, kRobotY = 760;
// The time of the walk that takes the robot from the trigger that wakes the
// boss over it to the door behind it, with time to spare on a slow machine.
constexpr std::chrono::seconds kWalkPastTheBoss{20};
// The time of the walk from either merchant to the trigger that wakes the
// boss, with time to spare on a loaded 2-core machine.
constexpr std::chrono::seconds kWalkToTheHall{300};
// How much of the game's log's end a failed step prints.
constexpr int kReportedLogLines = 60;
// The longest the game may take from the win view's "Continue" to the main
// menu (the run's world is torn down in between) on a loaded machine: a
// second press before then would start a new run.
constexpr std::chrono::seconds kLeaveTheRun{60};

// Added to the test's copy of the interface page: a console line for each
// change of the HUD that the script follows, after the page has shown it.
// The page's console reaches the game's log.
constexpr const char* kHudLines = R"(<script>
(function () {
  var inject = GameState.injectMessage;
  GameState.injectMessage = function (id, p) {
    inject(id, p);
    p = p || {};
    if (id === "money.changed") console.info("hud money " + p.type + " " + p.amount + " ");
    if (id === "combo.changed") console.info("hud kills " + p.kills + " ");
    if (id === "boss.show") {
      console.info("hud boss " + p.uuid + (p.show ? " shown " + p.bossid : " gone"));
    }
  };
})();
</script>
)";
// The page's line of a view it shows.
std::string View(const std::string& name) { return ") view " + name; }

// The numbers of the HUD's lines that begin with the text, after the place,
// each with its place.
std::vector<std::pair<std::size_t, long>> HudNumbers(const std::string& log,
                                                     const std::string& text, std::size_t after) {
  std::vector<std::pair<std::size_t, long>> numbers;
  for (std::size_t at = log.find(text, after); at != std::string::npos;
       at = log.find(text, at + 1)) {
    numbers.emplace_back(at, std::strtol(log.c_str() + at + text.size(), nullptr, 10));
  }
  return numbers;
}

// The robot's kills after the place, by the HUD's kill count: each rise is a
// kill (two at once, a rise of two); it falls back to 0 when the streak ends.
int KillsAfter(const std::string& log, std::size_t after) {
  int kills = 0;
  long shown = 0;
  for (const auto& [at, count] : HudNumbers(log, "hud kills ", after)) {
    if (count > shown) kills += static_cast<int>(count - shown);
    shown = count;
  }
  return kills;
}

// Where the boss bar of the named boss, shown after the place, went from the
// HUD, or npos. Shut in its hall with the robot, the boss stays in play: only
// its death takes the bar away (the run's record confirms the kill).
std::size_t BossBarGone(const std::string& log, const std::string& boss, std::size_t after) {
  const std::string shown = " shown " + boss + "\n";
  std::size_t gone = std::string::npos;
  for (std::size_t at = log.find(shown, after); at != std::string::npos;
       at = log.find(shown, at + 1)) {
    const std::size_t begin = log.rfind("hud boss ", at);
    const std::string bar = log.substr(begin, at - begin);
    gone = std::min(gone, log.find(bar + " gone\n", at));
  }
  return gone;
}

// Warnings the test accepts, each with its reason; any other warning or error
// fails. The first three come from the test machine.
const struct {
  const char* text;
  const char* reason;
} kAllowedWarnings[] = {
    {"[steam] unable to initialize steam", "no Steam client runs on a test machine"},
    {"[sound] no audio device could be opened; the game runs without sound",
     "the virtual display has no sound card"},
    {"[cef] the page does not respond: its script has been busy for 5 s",
     "on a machine loaded several times over the browser's web process gets too little time to "
     "answer the watchdog; a page that stays stuck fails the steps that wait for its views"},
    {"contact with no points (sensor only) for '",
     "an area that spawns on contact (a scenery gate, a mine) has a sensor: its contacts come "
     "without points, and the game warns of each"},
    {"double remove in same frame for '",
     "an object that goes for two reasons in one frame (a hades that blows up as it is shot "
     "dead) is handed to the list twice, which reports the second"},
    {"unable to release unknown gameobject",
     "the second of those removals finds the object released already"},
};

class PlayThrough : public ::testing::Test {
 protected:
  PlayThrough() {
    EXPECT_TRUE(test::PrepareGameFolder(dir.Path(), kSeed))
        << "the default world's seed line moved";
    // The default world is the file's last: the short one takes its place.
    const fs::path worldFile = dir.Path() / "assets/config/world.toml";
    const std::string world = test::ReadWholeFile(worldFile);
    const std::size_t defaultWorld = world.find("\n[default]\n");
    EXPECT_NE(defaultWorld, std::string::npos) << "no default world in " << worldFile;
    std::ofstream(worldFile) << world.substr(0, defaultWorld + 1) << kShortWorld;
    const fs::path page = dir.Path() / "assets/common/gui/default/default/index.html";
    const std::string html = test::ReadWholeFile(page);
    const std::size_t end = html.rfind("</body>");
    EXPECT_NE(end, std::string::npos) << "no end of the body in " << page;
    std::ofstream(page) << html.substr(0, end) << kHudLines << html.substr(end);
    // This player also kept coins enough for any offer (a merchant draws its
    // offers and their prices anew each run), bought every upgrade of health,
    // attack and defence the upgrade terminal sells, plays at the easier
    // difficulty (the script does not dodge) and has the developer controls
    // on.
    std::ofstream(dir.Path() / "assets/config/userconfig.json")
        << "[\n  {\"game.options.firstrun\": \"false\"},\n"
           "  {\"game.cvar.money.coins\": \"10000\"},\n"
           "  {\"game.cvar.progress.utility.max_health\": \"5\"},\n"
           "  {\"game.cvar.progress.attack.damage.multiplier\": \"5\"},\n"
           "  {\"game.cvar.progress.attack.damage.flat_bonus\": \"5\"},\n"
           "  {\"game.cvar.progress.attack.speed\": \"5\"},\n"
           "  {\"game.cvar.progress.defense.damage.multiplier\": \"5\"},\n"
           "  {\"game.cvar.progress.defense.armor.flat_bonus\": \"5\"},\n"
           "  {\"game.cvar.progress.defense.armor.multiplier\": \"5\"},\n"
           "  {\"game.cvar.difficulty.level.current\": \"0\"},\n"
           "  {\"debug.input.debugcontrols\": \"true\"},\n"
           "  {\"debug.gui.enabled\": \"true\"},\n"
           "  {\"debug.gui.spawn.last_item\": \"Coin\"}\n]\n";
  }

  std::string Log() const { return gameLog.Text(); }

  // What a failed step prints: the script's own trail, then the end of the
  // game's log (where a stuck run stopped; its head is the same every run).
  std::string Report() const {
    std::string report = "the script's steps:\n";
    for (const std::string& step : trail) report += "  " + step + "\n";
    const std::string log = Log();
    std::size_t from = log.size();
    for (int lines = 0; lines <= kReportedLogLines && from > 0; ++lines) {
      from = log.rfind('\n', from - 1);
      if (from == std::string::npos) {
        from = 0;
        break;
      }
    }
    report += "the game's log, its last lines:\n" + log.substr(from == 0 ? 0 : from + 1);
    return report;
  }

  // Adds a step to the trail, with the test's own clock and the log's size.
  void Note(const std::string& step) {
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::ostringstream line;
    line.precision(1);
    line << std::fixed << seconds << " s, log " << Log().size() << " bytes: " << step;
    trail.push_back(line.str());
  }

  std::size_t WaitFor(const std::string& text, std::size_t after, std::chrono::milliseconds limit) {
    return gameLog.WaitFor(text, after, limit);
  }

  std::size_t PressUntil(Player& player, const char* key, const std::string& text,
                         std::size_t after, std::chrono::milliseconds wait = 4s) {
    Note(std::string("press ") + key + " until \"" + text + "\"");
    return gameLog.PressUntil(player, key, text, after, wait);
  }

  // Waits until the finder finds a place in the log, looking every twentieth
  // of a second; its place, or npos when the limit passed first.
  template <typename Find>
  std::size_t WaitUntil(Find find, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (true) {
      const std::size_t at = find(Log());
      if (at != std::string::npos || Clock::now() > end) return at;
      std::this_thread::sleep_for(50ms);
    }
  }

  // Puts the robot the distance right of where it stands (at most half the
  // screen) and 300 pixels higher, clear of the low ledges, and lets it land.
  // The camera follows over frames: on a slow machine it may not have caught
  // up yet, and the robot lands short or in a hollow; the walks after a hop
  // jump their way out of one.
  void Hop(Player& player, int right) {
    Note("hop " + std::to_string(right) + " px right");
    player.MovePointer(kRobotX + right, kRobotY - 300);
    std::this_thread::sleep_for(100ms);
    player.Tap("F6");
    std::this_thread::sleep_for(2s);  // lands, and the camera follows
  }

  // Walks right a step at a time, jumping at every third step (out of a
  // hollow, up a ledge), and taps the key all through each step and after
  // it, until the text comes after the place or the time is up. Its place,
  // or npos. A jump step is held longer: on a loaded machine a short press
  // covers too few frames to climb out of a pit two tiles deep. The taps
  // come every tenth of a second: a jump step carries the robot further
  // than a stall is wide, and one tap per step could miss the stall.
  std::size_t WalkRightUntil(Player& player, const char* key, const std::string& text,
                             std::size_t after, std::chrono::seconds limit) {
    Note(std::string("walk right, tapping ") + key + ", until \"" + text + "\"");
    const auto end = Clock::now() + limit;
    for (int step = 0; Clock::now() < end; ++step) {
      const bool jump = step % 3 == 2;
      player.Key("d", true);
      if (jump) player.Key("space", true);
      const auto stepEnd = Clock::now() + (jump ? 450ms : 200ms);
      while (Clock::now() < stepEnd) {
        player.Key(key, true);
        std::this_thread::sleep_for(50ms);
        player.Key(key, false);
        std::this_thread::sleep_for(50ms);
      }
      if (jump) player.Key("space", false);
      player.Key("d", false);
      player.Tap(key);
      const std::size_t at = WaitFor(text, after, 300ms);
      if (at != std::string::npos) {
        Note("seen after " + std::to_string(step + 1) + " steps");
        return at;
      }
    }
    Note("not seen in " + std::to_string(limit.count()) + " s");
    return std::string::npos;
  }

  // Walks right in steps of a fifth of a second, with a jump held over every
  // other two and a shot each at the pointer's place of the step, until the
  // finder finds a place in the log, the robot dies or the time is up; lets
  // go of every key then. Its place, or npos.
  template <typename Find, typename AimX>
  std::size_t WalkJumpAndShoot(Player& player, const std::string& what, Find find,
                               std::size_t after, std::chrono::seconds limit, AimX aimX) {
    Note("walk, jump and shoot until " + what);
    const auto end = Clock::now() + limit;
    std::size_t found = std::string::npos;
    int step = 0;
    player.Key("d", true);
    for (; Clock::now() < end && found == std::string::npos; ++step) {
      if (step % 4 == 1) player.Key("space", true);
      if (step % 4 == 3) player.Key("space", false);
      player.MovePointer(aimX(step), kRobotY);
      // The button is held over a few frames: a press let go within one
      // frame of a slow machine would not fire.
      player.Button(1, true);
      std::this_thread::sleep_for(100ms);
      player.Button(1, false);
      std::this_thread::sleep_for(90ms);
      const std::string log = Log();
      found = find(log);
      // A dead robot walks no further.
      if (log.find(View("DEATH"), after) != std::string::npos) {
        Note("the robot died");
        break;
      }
    }
    player.Key("d", false);
    player.Key("space", false);
    Note((found == std::string::npos ? "not seen after " : "seen after ") + std::to_string(step) +
         " steps");
    return found;
  }

  const Clock::time_point started = Clock::now();
  std::vector<std::string> trail;
  test::TempWorkdir dir;
  test::GameLog gameLog{dir.Path()};
};

TEST_F(PlayThrough, BootMenuRunMenuAndQuitOnRealInput) {
  VirtualDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
  test::ChildProcess game(test::BinaryDir() / "bin" / "vantorq", {"--disable-crash-report"});
  game.WorkingDirectory(dir.Path())
      .Env("DISPLAY", display.Name())
      .Env("XDG_RUNTIME_DIR", (dir.Path() / "run").string());
  game.Start();
  Player player(display.Name());
  ASSERT_TRUE(player.Connected());

  // Boot, the logos (ended by the page), the main menu on the page.
  std::size_t at = WaitFor(View("LOGOS"), 0, 120s);
  ASSERT_NE(at, std::string::npos) << Report();
  const std::size_t menu = WaitFor(View("MAIN_MENU"), at, 120s);
  ASSERT_NE(menu, std::string::npos) << Report();
  ASSERT_TRUE(player.FocusGameWindow());

  // "Play" is the item the main menu starts on. The page may still be taking
  // the view when the first press comes: press until the run loads.
  at = PressUntil(player, "Return", View("LOADING"), menu);
  ASSERT_NE(at, std::string::npos) << Report();
  // The world is laid out beside the loading view.
  const std::size_t seeded =
      WaitFor("generating world 'default' with seed: " + std::to_string(kSeed), menu, 60s);
  ASSERT_NE(seeded, std::string::npos) << Report();
  // The run's first frames: the loading view gives way to the plain game.
  at = WaitFor(View("NONE"), at, 120s);
  ASSERT_NE(at, std::string::npos) << Report();
  std::this_thread::sleep_for(2s);  // the robot lands at the start

  // Over the hill of the start to the edge of its pit. The enemies of the
  // start come from ahead and stop at the far edge.
  const std::size_t playing = at;
  player.FocusGameWindow();
  Hop(player, 900);
  // The robot stands higher than they do: it aims a little down, low and
  // high by turns. Two kills clear the way (one of the start's enemies may
  // not be there at all).
  auto kills = [&] { return KillsAfter(Log(), playing); };
  // Each shot's button is held over a few frames: a press let go within one
  // frame of a slow machine would not fire.
  Note("shoot the start's enemies");
  for (int shot = 0; shot < 200 && kills() < 2; ++shot) {
    player.MovePointer(kRobotX + 600, kRobotY + (shot % 2 == 0 ? 40 : 100));
    player.Button(1, true);
    std::this_thread::sleep_for(150ms);
    player.Button(1, false);
    std::this_thread::sleep_for(100ms);
  }
  Note("kills on the HUD: " + std::to_string(kills()));
  ASSERT_GE(kills(), 1) << Report();

  // Over the pit and on to the merchant's stall, trying its use key at each
  // step; the robot buys the first offer, which the HUD's coins show.
  Hop(player, 900);
  // On a loaded machine a step's press covers fewer frames, and the physics
  // step has a ceiling: the walk may take many more steps than on a quiet one.
  at = WalkRightUntil(player, "e", View("MERCHANT"), at, 120s);
  ASSERT_NE(at, std::string::npos) << Report();
  std::this_thread::sleep_for(500ms);  // the offers reach the page
  at = PressUntil(player, "Return", "hud money 0 ", at);
  ASSERT_NE(at, std::string::npos) << Report();
  // The shop closes itself when nothing left is affordable; else the robot
  // leaves it.
  const std::size_t bought = at;
  at = WaitFor(View("NONE"), bought, 1s);
  if (at == std::string::npos) at = PressUntil(player, "Escape", View("NONE"), bought);
  ASSERT_NE(at, std::string::npos) << Report();

  // A coin dropped on the robot is taken at once: the HUD's coins go up.
  Note("drop a coin on the robot");
  const auto coinsAfter = [](const std::string& log, std::size_t after) {
    const auto counts = HudNumbers(log, "hud money 0 ", after);
    return counts.empty() ? -1L : counts.back().second;
  };
  const long coinsBefore = coinsAfter(Log(), 0);
  const auto moreCoins = [&](const std::string& log) {
    for (const auto& [place, coins] : HudNumbers(log, "hud money 0 ", at)) {
      if (coins > coinsBefore) return place;
    }
    return std::string::npos;
  };
  std::size_t collected = std::string::npos;
  for (int i = 0; i < 5 && collected == std::string::npos; ++i) {
    player.MovePointer(kRobotX, kRobotY - 40);
    std::this_thread::sleep_for(100ms);
    player.Tap("F3");
    collected = WaitUntil(moreCoins, 3s);
  }
  ASSERT_NE(collected, std::string::npos) << Report();

  // The in-game menu: its first item goes back to the run.
  at = PressUntil(player, "Escape", View("INGAME_MENU"), collected);
  ASSERT_NE(at, std::string::npos) << Report();
  at = PressUntil(player, "Return", View("NONE"), at);
  ASSERT_NE(at, std::string::npos) << Report();

  // Over the rest of the start into the gate to the arenas (the hall's doors
  // are open yet), then right, jumping now and then and shooting ahead all
  // the while, into the hall: past the view gate at its left door and the one
  // a step before the trigger that wakes the boss (a gate's sensor contact
  // logs its warning); the boss shuts both doors of its hall as it wakes.
  // No hop: the robot may be at the start's stall or, where a jump carried it
  // over the stall, at the merchant by the gate, and a hop from there lands
  // past that trigger, which only a body moving through it enters.
  const std::string viewGate = "for 'HallViewGate'";
  const auto ahead = [](int) { return kRobotX + 600; };
  const std::size_t inMenu = at;
  const std::size_t entered = WalkJumpAndShoot(
      player, "the hall's first gate",
      [&](const std::string& log) { return log.find(viewGate, inMenu); }, at, kWalkToTheHall,
      ahead);
  ASSERT_NE(entered, std::string::npos) << Report();
  const std::size_t woken = WalkJumpAndShoot(
      player, "the hall's second gate",
      [&](const std::string& log) { return log.find(viewGate, entered + 1); }, entered + 1,
      kWalkToTheHall, ahead);
  ASSERT_NE(woken, std::string::npos) << Report();

  // The fight. The boss stands facing left and fires that way: the robot
  // goes on right, jumping, shooting ahead, over the boss to the closed door
  // behind it, and from there shoots back at it, standing (now and then
  // ahead still, in case it has not got past). The boss's bar leaves the
  // HUD when it dies.
  const auto bossDeath = [&](const std::string& log) {
    return BossBarGone(log, "league", entered);
  };
  std::size_t killed =
      WalkJumpAndShoot(player, "the boss's bar is gone", bossDeath, woken, kWalkPastTheBoss, ahead);
  if (killed == std::string::npos) Note("stand and shoot back at the boss");
  const auto fightEnd = Clock::now() + 150s;
  for (int shot = 0; Clock::now() < fightEnd && killed == std::string::npos; ++shot) {
    player.MovePointer(shot % 4 == 3 ? kRobotX + 600 : kRobotX - 600, kRobotY);
    player.Button(1, true);
    std::this_thread::sleep_for(100ms);
    player.Button(1, false);
    std::this_thread::sleep_for(60ms);
    const std::string log = Log();
    killed = bossDeath(log);
    if (log.find(View("DEATH"), woken) != std::string::npos) break;
  }
  ASSERT_NE(killed, std::string::npos) << Report();
  EXPECT_EQ(Log().find(View("DEATH"), woken), std::string::npos) << Report();
  // The boss shut the hall's doors as it woke: walking right all through the
  // fight, the robot did not get out of the hall to the level's goal while it
  // lived (the record below shows it went on only after the boss's death).
  EXPECT_EQ(Log().substr(woken, killed - woken).find(View("WIN")), std::string::npos) << Report();
  at = killed;

  // On right, through the open door, to the level's goal, whose trigger
  // wins the run at once.
  at = WalkJumpAndShoot(
      player, "the win view", [&](const std::string& log) { return log.find(View("WIN"), killed); },
      at, 120s, ahead);
  ASSERT_NE(at, std::string::npos) << Report();

  // "Continue", the win view's one item, leaves the run for the main menu.
  std::this_thread::sleep_for(500ms);
  at = PressUntil(player, "Return", View("MAIN_MENU"), at, kLeaveTheRun);
  ASSERT_NE(at, std::string::npos) << Report();

  // "Play" is still the main menu's item: three down is "exit".
  std::this_thread::sleep_for(500ms);
  Note("choose \"exit\" in the main menu");
  for (int i = 0; i < 3; ++i) player.Tap("Down");
  player.Tap("Return");

  const test::ChildResult result = game.Wait(120s);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.signal, 0) << result.err;
  EXPECT_EQ(result.exitCode, 0) << result.err;  // a leak report ends it with another code
  EXPECT_EQ(result.err.find("LeakSanitizer"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;

  // No warning or error the environment does not explain.
  const std::string log = Log();
  std::istringstream lines(log);
  std::string line;
  // The machine's two are always there: a test that no longer sees them
  // sees no log.
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_NE(log.find(kAllowedWarnings[i].text), std::string::npos)
        << "not seen (" << kAllowedWarnings[i].reason << "): " << kAllowedWarnings[i].text;
  }
  std::string unexplained;
  while (std::getline(lines, line)) {
    const bool bad = line.find(" WARN ") != std::string::npos ||
                     line.find(" ERROR ") != std::string::npos ||
                     line.find(" FATAL ") != std::string::npos;
    const bool explained = std::any_of(
        std::begin(kAllowedWarnings), std::end(kAllowedWarnings),
        [&](const auto& allowed) { return line.find(allowed.text) != std::string::npos; });
    if (bad && !explained) unexplained += line + "\n";
  }
  EXPECT_EQ(unexplained, "") << Report();

  // The run's record: the seeded level, completed, a robot that went right
  // over the hill, shots that hit, the kills (the boss's among them), the coin
  // and the purchase.
  const fs::path unsent = dir.Path() / "tmp/unsend_telemetry.txt";
  ASSERT_TRUE(fs::is_regular_file(unsent));
  const auto records = telemetry::LoadRecords(test::ReadWholeFile(unsent));
  const telemetry::data::GameSession* run = nullptr;
  for (const auto& record : records) {
    if (const auto* session = std::get_if<telemetry::data::GameSession>(&record)) run = session;
  }
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->seed, kSeed);
  EXPECT_TRUE(run->runCompleted);
  ASSERT_GE(run->positions.size(), 5u);
  const auto& first = run->positions.front();
  float furthest = first.x, highest = first.y, lowest = first.y;
  for (const auto& p : run->positions) {
    furthest = std::max(furthest, p.x);
    highest = std::max(highest, p.y);
    lowest = std::min(lowest, p.y);
  }
  EXPECT_GT(furthest - first.x, 1000.0f) << "the robot did not walk right";
  EXPECT_GT(highest - lowest, 100.0f) << "the robot never climbed";
  float damageDealt = 0.0f;
  for (const float dps : run->dps) damageDealt += dps;
  EXPECT_GT(damageDealt, 0.0f) << "no shot hit";
  ASSERT_FALSE(run->health.empty());
  EXPECT_GT(run->health.back(), 0.0f) << "the robot died on the way";
  EXPECT_FALSE(run->enemysKilled.empty()) << "no kill recorded";
  const bool bossKilled = std::any_of(run->enemysKilled.begin(), run->enemysKilled.end(),
                                      [](const auto& kill) { return kill.v == "League"; });
  EXPECT_TRUE(bossKilled) << "the boss's death is not recorded";
  // The closed door behind the boss held the robot (walking right into it)
  // while the boss lived; opened at its death, it let the robot through: the
  // robot got further than before by more than the door's width.
  const auto bossKill = std::find_if(run->enemysKilled.begin(), run->enemysKilled.end(),
                                     [](const auto& kill) { return kill.v == "League"; });
  if (bossKill != run->enemysKilled.end()) {
    float furthestBefore = first.x, furthestAfter = first.x;
    for (const auto& p : run->positions) {
      float& furthest = p.t < bossKill->t ? furthestBefore : furthestAfter;
      furthest = std::max(furthest, p.x);
    }
    EXPECT_GT(furthestAfter - furthestBefore, 64.0f) << "the robot went no further after the boss";
  }
  const bool coinTaken = std::any_of(run->pickups.begin(), run->pickups.end(),
                                     [](const auto& pickup) { return pickup.v == "Coin"; });
  EXPECT_TRUE(coinTaken) << "no coin among the pickups";
  ASSERT_FALSE(run->moneyCollected.empty());
  EXPECT_GT(run->moneyCollected.front().v, 0);
  ASSERT_EQ(run->moneySpend.size(), 1u) << "one purchase";
  EXPECT_LT(run->moneySpend.front().v, 0);
}

}  // namespace
}  // namespace vantorq
