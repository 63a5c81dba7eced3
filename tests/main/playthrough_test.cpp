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
// The steps are read from the game's log (the game's side and the page's
// console lines), the robot's way and the run's tallies from its telemetry
// record, which the game keeps in its file of unsent records when no server is
// set.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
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
// The end of the game's line for an enemy the robot killed.
constexpr const char* kKilledByRobot = "' killed by 'player_start'";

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
                         std::size_t after) {
    Note(std::string("press ") + key + " until \"" + text + "\"");
    return gameLog.PressUntil(player, key, text, after);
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
  // text comes after the place, the robot dies or the time is up; lets go of
  // every key then. Its place, or npos.
  template <typename AimX>
  std::size_t WalkJumpAndShoot(Player& player, const std::string& text, std::size_t after,
                               std::chrono::seconds limit, AimX aimX) {
    Note("walk, jump and shoot until \"" + text + "\"");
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
      found = log.find(text, after);
      // A dead robot walks no further.
      if (log.find("[gamestate] view 'DEATH'", after) != std::string::npos) {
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
  std::size_t at = WaitFor("[gamestate] view 'LOGOS'", 0, 120s);
  ASSERT_NE(at, std::string::npos) << Report();
  at = WaitFor("[gamestate] page message 'game.menu.back'", at, 60s);
  ASSERT_NE(at, std::string::npos) << Report();
  at = WaitFor(") view MAIN_MENU", at, 60s);
  ASSERT_NE(at, std::string::npos) << Report();
  ASSERT_TRUE(player.FocusGameWindow());

  // "Play" is the item the main menu starts on. The page may still be taking
  // the view when the first press comes: press until the run starts.
  at = PressUntil(player, "Return", "[gamestate] page message 'session.start'", at);
  ASSERT_NE(at, std::string::npos) << Report();
  at = WaitFor("[gamestate] view 'LOADING'", at, 30s);
  ASSERT_NE(at, std::string::npos) << Report();
  const std::size_t seeded =
      WaitFor("generating world 'default' with seed: " + std::to_string(kSeed), at, 60s);
  ASSERT_NE(seeded, std::string::npos) << Report();
  // The run's first frames: the loading view gives way to the plain game.
  at = WaitFor(") view NONE", at, 120s);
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
  auto kills = [&] {
    const std::string log = Log();
    int count = 0;
    for (std::size_t at = log.find(kKilledByRobot, playing); at != std::string::npos;
         at = log.find(kKilledByRobot, at + 1)) {
      ++count;
    }
    return count;
  };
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
  ASSERT_GE(kills(), 1) << Report();

  // Over the pit and on to the merchant's stall, trying its use key at each
  // step; the robot buys the first offer.
  Hop(player, 900);
  // On a loaded machine a step's press covers fewer frames, and the physics
  // step has a ceiling: the walk may take many more steps than on a quiet one.
  at = WalkRightUntil(player, "e", "[gamestate] view 'MERCHANT'", at, 120s);
  ASSERT_NE(at, std::string::npos) << Report();
  at = WaitFor(") view MERCHANT", at, 30s);
  ASSERT_NE(at, std::string::npos) << Report();
  std::this_thread::sleep_for(500ms);  // the offers reach the page
  at = PressUntil(player, "Return", "[gamestate] page message 'merchant.item.buy'", at);
  ASSERT_NE(at, std::string::npos) << Report();
  // The shop closes itself when nothing left is affordable; else the robot
  // leaves it.
  const std::size_t bought = at;
  at = WaitFor("[gamestate] view 'NONE'", bought, 1s);
  if (at == std::string::npos) at = PressUntil(player, "Escape", "[gamestate] view 'NONE'", bought);
  ASSERT_NE(at, std::string::npos) << Report();

  // A coin dropped on the robot is taken at once.
  Note("drop a coin on the robot");
  std::size_t collected = std::string::npos;
  for (int i = 0; i < 5 && collected == std::string::npos; ++i) {
    player.MovePointer(kRobotX, kRobotY - 40);
    std::this_thread::sleep_for(100ms);
    player.Tap("F3");
    collected = WaitFor("[pickup] 'Coin' collected by", at, 3s);
  }
  ASSERT_NE(collected, std::string::npos) << Report();

  // The in-game menu: its first item goes back to the run.
  at = PressUntil(player, "Escape", "[gamestate] view 'INGAME_MENU'", collected);
  ASSERT_NE(at, std::string::npos) << Report();
  at = WaitFor(") view INGAME_MENU", at, 30s);
  ASSERT_NE(at, std::string::npos) << Report();
  at = PressUntil(player, "Return", "[gamestate] view 'NONE'", at);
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
  const std::size_t entered =
      WalkJumpAndShoot(player, viewGate, at, kWalkToTheHall, [](int) { return kRobotX + 600; });
  ASSERT_NE(entered, std::string::npos) << Report();
  const std::size_t woken = WalkJumpAndShoot(player, viewGate, entered + 1, kWalkToTheHall,
                                             [](int) { return kRobotX + 600; });
  ASSERT_NE(woken, std::string::npos) << Report();

  // The fight. The boss stands facing left and fires that way: the robot
  // goes on right, jumping, shooting ahead, over the boss to the closed door
  // behind it, and from there shoots back at it, standing (now and then
  // ahead still, in case it has not got past).
  const std::string bossDeath = "[fight] 'League' killed by 'player_start'";
  std::size_t killed = WalkJumpAndShoot(player, bossDeath, woken, kWalkPastTheBoss,
                                        [](int) { return kRobotX + 600; });
  if (killed == std::string::npos) Note("stand and shoot back at the boss");
  const auto fightEnd = Clock::now() + 150s;
  for (int shot = 0; Clock::now() < fightEnd && killed == std::string::npos; ++shot) {
    player.MovePointer(shot % 4 == 3 ? kRobotX + 600 : kRobotX - 600, kRobotY);
    player.Button(1, true);
    std::this_thread::sleep_for(100ms);
    player.Button(1, false);
    std::this_thread::sleep_for(60ms);
    const std::string log = Log();
    killed = log.find(bossDeath, woken);
    if (log.find("[gamestate] view 'DEATH'", woken) != std::string::npos) break;
  }
  ASSERT_NE(killed, std::string::npos) << Report();
  EXPECT_EQ(Log().find("[gamestate] view 'DEATH'", woken), std::string::npos) << Report();
  // The boss shut the hall's doors as it woke: walking right all through the
  // fight, the robot did not get out of the hall to the level's goal while it
  // lived (the record below shows it went on only after the boss's death).
  EXPECT_EQ(Log().substr(woken, killed - woken).find("[gamestate] view 'WIN'"), std::string::npos)
      << Report();
  at = killed;

  // On right, through the open door, to the level's goal, whose trigger
  // wins the run at once.
  at = WalkJumpAndShoot(player, "[gamestate] view 'WIN'", at, 120s,
                        [](int) { return kRobotX + 600; });
  ASSERT_NE(at, std::string::npos) << Report();
  at = WaitFor(") view WIN", at, 30s);
  ASSERT_NE(at, std::string::npos) << Report();

  // "Continue", the win view's one item, leaves the run for the main menu.
  std::this_thread::sleep_for(500ms);
  at = PressUntil(player, "Return", "[gamestate] page message 'session.leaveSession'", at);
  ASSERT_NE(at, std::string::npos) << Report();
  at = WaitFor(") view MAIN_MENU", at, 60s);
  ASSERT_NE(at, std::string::npos) << Report();

  // "Play" is still the main menu's item: three down is "exit".
  std::this_thread::sleep_for(500ms);
  Note("choose \"exit\" in the main menu");
  for (int i = 0; i < 3; ++i) player.Tap("Down");
  player.Tap("Return");
  at = WaitFor("[gamestate] page message 'game.exit'", at, 30s);
  EXPECT_NE(at, std::string::npos) << Report();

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
