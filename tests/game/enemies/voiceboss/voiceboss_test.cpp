// The voice boss on the headless enemy world (real Box2D, real damage route,
// real entity factory): the choice of attacks and teleport targets, the
// settings it refuses, the wake-up, each attack's effect on the world (heal,
// rockets, shield ring, orbital lasers on their paths), its death and its
// win; a scripted fight from the wake-up to the death and a short soak.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bossarena.h"
#include "enemytestworld.h"
#include "game/components/fight/damagerouter.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/enemies/common/bosstoolkit.h"
#include "game/enemies/voiceboss/voicebehaviourcomponent.h"
#include "game/events/fightevents.h"
#include "game/events/triggerevents.h"
#include "game/gameobject/gameobjectlist.h"
#include "graphics/scenegraph/transform.h"
#include "logcapture.h"
#include "util/random/easyrandom.h"

namespace vantorq {
namespace {

using enemy::voice::AttackSelectorAction;
using enemy::voice::ContextData;
using enemy::voice::HealAction;
using enemy::voice::OrbitalLaserAction;
using enemy::voice::RocketStormAction;
using enemy::voice::ShieldAction;
using enemy::voice::Sounds;
using enemy::voice::TeleportAction;
using test::EnemyTestWorld;
using test::EventProbe;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Drives the boss by hand. A definition text is built from a settings map, a headless world makes
// the boss from it, and the tests then post events, step frames and read back the action list, the
// world's objects and the events heard. No skeleton plays here, so an animation ends only when a
// test sends its completion, and an action that waits for one stays on the list until then. The
// action list is read from bottom to top: its last name is the action now running. The teleport
// spots must exist before the boss is told that the world is built, because it collects them at
// that moment.
constexpr float kDt = 1.0f / 16.0f;
constexpr float kPi = 3.14159265f;

// Values are written as the definition text needs them, so strings carry their own quotes inside
// the C++ literal. Keys must match the component's setting names letter for letter, unusual
// spellings included. The map is keyed by setting so that Definitions can replace a single entry.
std::map<std::string, std::string> VoiceProperties() {
  return {{"attackAnimations", "<\"slash\", \"blast\">"},
          {"winAnimation", "\"win\""},
          {"deathAnimation", "\"death\""},
          {"wakeupAnimation", "\"wakeup\""},
          {"healAnimation", "\"heal\""},
          {"healAmount", "0.05"},
          {"healTickRate", "0.5"},
          {"rocketStormAnimation", "\"storm\""},
          {"rocketStormHeigth", "1500"},
          {"rocketStormWidth", "800"},
          {"rocketStormRocketCount", "4"},
          {"rocketStormDirectionVariance", "0.3"},
          {"rocketStormSpawnSpeed", "0.25"},
          {"rocketStormObject", "[VRocket]"},
          {"shieldAnimation", "\"shield\""},
          {"shieldObject", "[VShield]"},
          {"shieldObjectAmount", "3"},
          {"shieldCircleSize", "200"},
          {"shieldCircleOffset", "(0, 100)"},
          {"shieldRotationSpeed", "1"},
          {"orbitalLaserAnimation", "\"laser\""},
          {"orbitaLaserObject", "[VLaser]"},
          {"oribtalLaserAmount", "(2, 4)"},
          {"oribtalLaserWidth", "1000"},
          {"oribtalLaserCreateDelay", "(0.3, 0.6)"},
          {"oribtalLaserSpeed", "(300, 600)"},
          {"oribtalLaserDuration", "(1.5, 2.5)"},
          {"stealthAttackAnimation", "\"stab\""},
          {"stealthAttackTeleportAnimation", "\"vanish\""},
          {"teleportAnimation", "\"blink\""},
          {"teleportTargetName", "\"voice_spot\""},
          {"activateOnWakeupObjects", "<\"arena_door\">"},
          {"initialDirection", "Left"}};
}

// Entries in changed replace or add settings, and an empty value drops the setting's line
// altogether, which is how a missing setting is tested. With body false, both physics components
// are left out.
std::string Definitions(const std::map<std::string, std::string>& changed = {}, bool body = true) {
  std::ostringstream text;
  text << "\n[Voice] (layer=Mobs, updateGroup=Always)\n";
  if (body)
    text << R"(@PhysicsBodyComponent
    type = Enemy
    shapeData = <(-48, 0), (-48, 192), (48, 192), (48, 0)>
    fixture = NPC
    collisionLayer = Npc
    bodyType = b2_kinematicBody
    allowSleep = false
)";
  if (body) text << "@PhysicsContactHandler\n";
  text << R"(@DamageRouterComponent
@EntityStatsComponent
    hp = 1000
    allowKillEvent = true
    fakeDeath = true
@VoiceBehaviourComponent
)";
  auto properties = VoiceProperties();
  for (const auto& [key, value] : changed) properties[key] = value;
  // The map writes the settings in alphabetical order, whatever order they were given in.
  for (const auto& [key, value] : properties)
    if (!value.empty()) text << "    " << key << " = " << value << "\n";
  // These types have no components, so what the tests measure on them, such as position and angle,
  // comes from the boss's actions.
  text << R"(
[VRocket] (layer=Effects)
[VShield] (layer=Effects)
[VLaser] (layer=Effects)
[Prop] (layer=Mobs)
)";
  return text.str();
}

// Joins the records so that one substring search covers the whole log, whichever record holds the
// text and however many there are.
std::string AllLog(const test::LogCapture& log) {
  std::string all;
  for (const auto& record : log.Records()) all += record.message + "\n";
  return all;
}

// --- pure choices --------------------------------------------------------------------

TEST(VoiceChoice, NoIndexTwiceInARowAndTheOthersEquallyLikely) {
  // A last equal to count names no valid index and so stands for "nothing drawn yet". With a count
  // of 1 the only index must come back even when it was also the last.
  struct Case {
    std::size_t count;
    std::size_t last;
    std::set<std::size_t> possible;
  };
  const std::vector<Case> cases = {
      {6, 6, {0, 1, 2, 3, 4, 5}},  // the first draw excludes nothing
      {6, 2, {0, 1, 3, 4, 5}},
      {6, 0, {1, 2, 3, 4, 5}},
      {6, 5, {0, 1, 2, 3, 4}},
      {2, 1, {0}},
      {1, 0, {0}},
      {1, 1, {0}},
  };
  random::Engine engine(51);
  constexpr int kDraws = 6000;
  for (const Case& c : cases) {
    std::map<std::size_t, int> seen;
    // The operator[] starts an unseen index at 0, so indices that never come up have no entry, and
    // the set comparison below notices them.
    for (int i = 0; i < kDraws; ++i) seen[enemy::voice::DrawOtherIndex(c.count, c.last, engine)]++;
    std::set<std::size_t> drawn;
    for (const auto& [index, n] : seen) {
      drawn.insert(index);
      // With five possible indices the expected share is 0.2, or 1200 of 6000 draws. The standard
      // deviation is about 0.005, so a tolerance of 0.03 leaves chance little room while still
      // showing a skewed draw.
      EXPECT_NEAR(static_cast<double>(n) / kDraws, 1.0 / c.possible.size(), 0.03)
          << "count " << c.count << " last " << c.last << " index " << index;
    }
    EXPECT_EQ(drawn, c.possible) << "count " << c.count << " last " << c.last;
  }
}

TEST(VoiceChoice, ATeleportTargetOtherThanTheLastWhereThereIsOne) {
  struct Case {
    const char* what;
    std::vector<glm::vec2> targets;
    glm::vec2 last;
    std::set<std::pair<float, float>> possible;
  };
  // The last two cases show that the exclusion goes by position and not by index: with targets at
  // (4,4), (4,4) and (9,9) and the last at (4,4), only (9,9) may come.
  const std::vector<Case> cases = {
      {"two apart", {{0, 300}, {900, 300}}, {0, 300}, {{900, 300}}},
      {"three, one of them the last", {{0, 0}, {1, 0}, {2, 0}}, {1, 0}, {{0, 0}, {2, 0}}},
      {"start position matches none", {{0, 0}, {1, 0}}, {5, 5}, {{0, 0}, {1, 0}}},
      {"one target: always there", {{700, 300}}, {700, 300}, {{700, 300}}},
      {"all on one spot: no endless redraw", {{4, 4}, {4, 4}, {4, 4}}, {4, 4}, {{4, 4}}},
      {"two on the last spot, one apart", {{4, 4}, {4, 4}, {9, 9}}, {4, 4}, {{9, 9}}},
  };
  random::Engine engine(7);
  for (const Case& c : cases) {
    // Pairs are used because std::set needs an ordering, which glm::vec2 does not have. The
    // comparison is exact, so the function must hand back a listed point unchanged.
    std::set<std::pair<float, float>> drawn;
    for (int i = 0; i < 500; ++i) {
      const glm::vec2 p = enemy::voice::DrawTeleportTarget(c.targets, c.last, engine);
      drawn.insert({p.x, p.y});
    }
    EXPECT_EQ(drawn, c.possible) << c.what;
  }
}

// The laser legs reach their end points within a pixel, whatever the easing,
// the length and the frame time; a leg without length completes at the next step.
TEST(VoiceLaserLeg, EndsOnItsTargetAndEasesAsExpected) {
  struct Case {
    const char* what;
    glm::vec2 from, to;
    float speed;
    TweenEquation easing;
    float dt;
  };
  const std::vector<Case> cases = {
      {"linear, even frames", {0, 50}, {600, 50}, 300.0f, TweenEquation::linear, 1.0f / 60},
      {"in-out, odd frames",
       {-250, 0},
       {731.3f, 0},
       457.0f,
       TweenEquation::quadraticInOut,
       0.0173f},
      {"in-out, one long frame", {10, 0}, {-990, 0}, 100.0f, TweenEquation::quadraticInOut, 30.0f},
      {"zero length", {5, 5}, {5, 5}, 300.0f, TweenEquation::quadraticInOut, 1.0f / 60},
      {"tiny leg", {0, 0}, {0.01f, 0}, 600.0f, TweenEquation::linear, 1.0f / 60},
  };
  for (const Case& c : cases) {
    auto leg = enemy::voice::MakeLaserLeg(c.from, c.to, c.speed, c.easing);
    int steps = 0;
    // The cap turns a leg that never completes into a failed step count below instead of a hanging
    // test.
    while (leg.GetProgress() < 1.0f && steps < 100000) {
      leg.Advance(c.dt);
      ++steps;
    }
    EXPECT_LT(glm::length(leg.GetValue() - c.to), 1.0f) << c.what;
    const float seconds = glm::length(c.to - c.from) / c.speed;
    // The first case covers 600 px at 300 px/s, which is 2 s or 120 frames of 1/60 s, so 121 steps
    // are allowed. The extra step absorbs rounding, and it is also the one step that a leg of zero
    // length takes.
    EXPECT_LE(steps, static_cast<int>(std::ceil(seconds / c.dt)) + 1) << c.what;
  }
  // Midway both easings stand at the middle; a quarter in, in-out lags.
  struct Point {
    TweenEquation easing;
    float progress;
    float x;
  };
  // Quadratic in-out follows 2p² in the first half, so at 0.25 it has covered 0.125 of 400 px,
  // which is 50. The second half mirrors it: at 0.75 it stands 50 px short of the end, at 350.
  for (const Point& p : std::vector<Point>{{TweenEquation::linear, 0.25f, 100.0f},
                                           {TweenEquation::linear, 0.5f, 200.0f},
                                           {TweenEquation::quadraticInOut, 0.25f, 50.0f},
                                           {TweenEquation::quadraticInOut, 0.5f, 200.0f},
                                           {TweenEquation::quadraticInOut, 0.75f, 350.0f},
                                           {TweenEquation::quadraticInOut, 1.0f, 400.0f}}) {
    auto leg = enemy::voice::MakeLaserLeg({0, 0}, {400, 0}, 400.0f, p.easing);
    leg.Seek(p.progress);
    EXPECT_NEAR(leg.GetValue().x, p.x, 0.5f) << static_cast<int>(p.easing) << " at " << p.progress;
  }
}

// --- definitions ---------------------------------------------------------------------

TEST(VoiceDefinition, UnworkableSettingsAreRefusedNamingTheBossAndTheSetting) {
  struct Case {
    std::map<std::string, std::string> changed;
    bool body;
    std::string error;
  };
  // Each case spoils one thing in an otherwise workable definition, so the expected text can come
  // only from that. The texts are fragments, some with the refused value in brackets.
  const std::vector<Case> cases = {
      {{{"attackAnimations", "<>"}}, true, "'attackAnimations': empty list"},
      {{{"healTickRate", "0"}}, true, "'healTickRate' [0]: must be above 0"},
      {{{"healTickRate", "-1"}}, true, "'healTickRate' [-1]"},
      {{{"oribtalLaserAmount", "(4, 2)"}}, true, "'oribtalLaserAmount'"},
      {{{"oribtalLaserCreateDelay", "(1, 0.5)"}}, true, "'oribtalLaserCreateDelay'"},
      {{{"oribtalLaserDuration", "(3, 1)"}}, true, "'oribtalLaserDuration'"},
      {{{"oribtalLaserSpeed", "(0, 100)"}}, true, "'oribtalLaserSpeed' [minimum: 0]"},
      {{{"rocketStormWidth", "-1"}}, true, "'rocketStormWidth' [-1]: negative"},
      {{{"rocketStormDirectionVariance", "-0.5"}}, true, "'rocketStormDirectionVariance'"},
      {{{"oribtalLaserWidth", "-3"}}, true, "'oribtalLaserWidth'"},
      {{},
       false,
       "'vantorq::VoiceBehaviourComponent::VoiceBehaviourComponent' requests component "
       "'PhysicsBodyComponent'"},
      {{{"teleportTargetName", ""}}, true, "property: 'teleportTargetName'"},
  };
  for (const Case& c : cases) {
    // The capture has to exist before the boss is created, since the refusal is logged during
    // creation. Both it and the world are new for each case, so one case's messages can't satisfy
    // the next.
    test::LogCapture log;
    EnemyTestWorld world(Definitions(c.changed, c.body));
    EXPECT_EQ(world.Create("Voice"), nullptr) << c.error;
    const std::string all = AllLog(log);
    EXPECT_THAT(all, HasSubstr(c.error));
    // The line naming the boss belongs to the checks on the values of settings. A missing
    // component or a missing setting is reported in other words, so those two cases are left out
    // here.
    if (c.body && c.error.find("property:") == std::string::npos) {
      EXPECT_THAT(all, HasSubstr("invalid voice boss [name: 'Voice', type: 'Voice']"));
    }
  }
  // A workable definition is made.
  EnemyTestWorld world(Definitions());
  // The control: without it, a mistake in the shared definition text would make every refusal
  // above pass for the wrong reason.
  EXPECT_NE(world.Create("Voice"), nullptr);
}

TEST(VoiceDefinition, ALevelWithoutTeleportTargetsRefusesTheBossNamingIt) {
  test::LogCapture log;
  EnemyTestWorld world(Definitions());
  world.AddFloor();
  world.SpawnPlayer({600.0f, 0.0f});
  // Creation succeeds here, because the spots belong to the level and are looked up only once the
  // world is built. The watching pointer turns false when the boss is removed, where a raw pointer
  // would dangle.
  SafeGameObjectPtr boss(world.SpawnEnemy("Voice", {0.0f, 300.0f}));
  ASSERT_TRUE(boss);
  world.GetGameObjectList().NotifyWorldBuild();
  // Frames are stepped before the check so that the removal can be carried out.
  world.Frames(2);
  EXPECT_FALSE(boss);
  const std::string all = AllLog(log);
  EXPECT_THAT(all, HasSubstr("no teleport target named 'voice_spot' in the level"));
  EXPECT_THAT(all, HasSubstr("type: 'Voice'"));
}

// --- the arena -----------------------------------------------------------------------

// Floor at y 0; three teleport spots 300 px above it; a door; the player at x 600.
class VoiceArena : public test::BossArena<VoiceBehaviourComponent> {
 public:
  VoiceArena() : BossArena(Definitions()) {}
  void SetUp() override {
    // The global queue is shared beyond this fixture. Emptying it first keeps events left over
    // from an earlier test away from this one.
    eventsystem::GlobalEventQueue::DispatchQueuedEvents();
    // A fixed seed makes the boss's draws repeat from run to run, which the tests that count on
    // seeing every attack or every laser count depend on.
    random::GetThreadEngine().seed(51);
    world.AddFloor();
    // The spots must be placed before OnWorldBuildComplete below. Ones added later are not picked
    // up.
    for (float x : {-800.0f, 0.0f, 800.0f}) spots.push_back(Named("Prop", "voice_spot", {x, 300}));
    door = Named("Prop", "arena_door", {-1200.0f, 0.0f});
    player = world.SpawnPlayer({600.0f, 0.0f}, 1000.0f, 0.0f);
    // Captured only so that a failed spawn can print why the boss was refused.
    test::LogCapture log;
    boss = world.SpawnEnemy("Voice", {0.0f, 300.0f});
    ASSERT_NE(boss, nullptr) << AllLog(log);
    // The boss is told directly that the level is ready, and this is where it fills its list of
    // teleport targets.
    boss->OnWorldBuildComplete();
    // The probes listen from here on, so events sent while the boss was being set up are not
    // counted.
    probe = std::make_unique<EventProbe>(boss);
    doorProbe = std::make_unique<DoorWatch>(door);
  }

  // The starting point for tests that push a chosen action themselves. Tests that let the selector
  // choose call Wake instead.
  void Arm() { BossArena::Arm<enemy::voice::FrozenAction>(); }
  // Objects already shutting down are skipped, so a count of zero means that all are gone or
  // going. The result is a separate vector, so callers may remove objects while walking it.
  std::vector<GameObject*> OfType(const std::string& type) {
    std::vector<GameObject*> found;
    for (const auto& object : world.GetGameObjectList().GetObjects())
      if (object->GetType() == type && !object->IsShuttingDown()) found.push_back(object.get());
    return found;
  }
  // The player's object is gone once this returns.
  void RemovePlayer() {
    // The watching pointer is what tells when the object is really gone, as removal may take some
    // frames; twenty are allowed. The player member keeps its old address, so it must not be used
    // after this call.
    SafeGameObjectPtr watched(player);
    world.Remove(player);
    for (int i = 0; i < 20 && watched; ++i) Frame();
    // A fatal assertion leaves only this helper and not the test that called it.
    ASSERT_FALSE(watched);
  }
  glm::vec2 BossAt() { return enemy::WorldPosition(boss); }
  float Hp() { return boss->GetComponent<EntityStatsComponent>()->hp; }

  // Records the names of the custom events the door receives, in order, so that a test can check
  // both which came and which came first. It registers its own address as the listener, so it must
  // stay where it was built.
  struct DoorWatch {
    explicit DoorWatch(GameObject* door)
        : connection(door->GetEventQueue().Connect(this, &DoorWatch::On)) {}
    void On(const CustomUserEvent& e) { heard.push_back(e.name); }
    std::vector<std::string> heard;
    // Declared after heard on purpose: members are destroyed in reverse order, so the connection
    // goes before the list that its handler writes to.
    eventsystem::ScopedConnection connection;
  };

  std::vector<GameObject*> spots;
  GameObject* door = nullptr;
  // Held by pointer because the boss and the door exist only from SetUp on, and so that a test
  // which replaces the boss can attach a new probe.
  std::unique_ptr<EventProbe> probe;
  std::unique_ptr<DoorWatch> doorProbe;
};

TEST_F(VoiceArena, SleepsThenWakesOnceAndStartsChoosingAtTheWakeUpsEnd) {
  EXPECT_THAT(Names(), ElementsAre("Win", "Frozen"));
  EXPECT_EQ(Context().teleportTargets.size(), 3u);
  EXPECT_EQ(probe->Count("dir:-1"), 0);  // sent before the probe listened
  // Targets made after the level was built are none.
  Named("Prop", "voice_spot", {1600.0f, 300.0f});
  EXPECT_EQ(Context().teleportTargets.size(), 3u);
  world.SendComplete(boss, "wakeup");  // asleep: ignored
  Frame();
  EXPECT_THAT(Names(), ElementsAre("Win", "Frozen"));
  // Two wake-ups are posted before a single frame, and the counts of 1 below show that the second
  // has no effect.
  boss->PostEvent(CustomUserEvent("wakeup", ""));
  boss->PostEvent(CustomUserEvent("wakeup", ""));
  Frame();
  EXPECT_EQ(probe->Count("anim:wakeup"), 1);
  EXPECT_EQ(probe->Count("sound:" + std::to_string(Sounds::kWakeup)), 1);
  EXPECT_EQ(probe->Count("seen:"), 1);
  EXPECT_THAT(doorProbe->heard, ElementsAre("close_door"));
  // An event that merely has a similar name is not the animation's end. The boss must stay as it
  // is until the real completion below.
  world.SendEvent(boss, "wakeup_complete");
  Frame();
  EXPECT_THAT(Names(), ElementsAre("Win", "Frozen"));
  world.SendComplete(boss, "wakeup");
  Frames(2);
  const auto names = Names();
  // From the bottom: Win, the selector, the attack it drew, and the teleport that runs before that
  // attack. The attack's name depends on the draw, so names[2] is not checked.
  ASSERT_EQ(names.size(), 4u) << ::testing::PrintToString(names);
  EXPECT_EQ(names[1], "AttackSelector");
  EXPECT_EQ(names[3], "Teleport");
  EXPECT_EQ(Running(), "Teleport");
}

TEST_F(VoiceArena, PlainTeleportsNeverLandTwiceOnOneSpotAndStealthGoesToThePlayerAtTheEnd) {
  Arm();
  std::vector<glm::vec2> landed;
  for (int i = 0; i < 30; ++i) {
    Push<TeleportAction>(false);
    EXPECT_EQ(probe->Count("anim:blink"), 1);
    // Take empties the probe. Otherwise the count of "blink" would grow by one each round and the
    // check for exactly 1 would fail from the second on.
    probe->Take();
    world.SendComplete(boss, "vanish");  // another teleport's end: ignored
    Frame();
    EXPECT_NE(Find<TeleportAction>(), nullptr);
    world.SendComplete(boss, "blink");
    Frames(2);
    EXPECT_EQ(Find<TeleportAction>(), nullptr);
    landed.push_back(BossAt());
  }
  std::set<float> xs;
  for (std::size_t i = 0; i < landed.size(); ++i) {
    xs.insert(landed[i].x);
    EXPECT_NEAR(landed[i].y, 300.0f, 1.0f);
    // The first landing has no earlier one in the list to be compared with.
    if (i > 0) {
      EXPECT_GT(glm::length(landed[i] - landed[i - 1]), 1.0f) << "teleport " << i;
    }
  }
  // Exact floats are fine here: 800 px is 12.5 units at 64 px per unit, which binary floating
  // point holds without rounding.
  EXPECT_EQ(xs, (std::set<float>{-800.0f, 0.0f, 800.0f}));

  // Stealth: the player moves while the teleport animation plays.
  Push<TeleportAction>(true);
  EXPECT_EQ(probe->Count("anim:vanish"), 1);
  // The body takes Box2D units, 64 px to one, so -500 px is written as -500/64. Moving the player
  // after the teleport has begun shows that the target is read at the animation's end and not at
  // its start.
  player->GetComponent<PhysicsBodyComponent>()->GetBody()->SetTransform({-500.0f / 64, 10.0f / 64},
                                                                        0.0f);
  Frame();
  const glm::vec2 playerNow = enemy::WorldPosition(player);
  world.SendComplete(boss, "vanish");
  Frames(2);
  EXPECT_LT(glm::length(BossAt() - playerNow), 1.0f);
  EXPECT_EQ(probe->Count("sound:" + std::to_string(Sounds::kStealthTeleport)), 1);
}

TEST_F(VoiceArena, OneTargetAlwaysThereAndDeathDuringATeleportMovesNothing) {
  // Replaces the three spots collected when the world was built. With a single target, the rule
  // against landing twice on one spot gives way and the boss goes there each time.
  Context().teleportTargets = {{800.0f, 300.0f}};
  Arm();
  for (int i = 0; i < 3; ++i) {
    Push<TeleportAction>(false);
    world.SendComplete(boss, "blink");
    Frames(2);
    EXPECT_NEAR(BossAt().x, 800.0f, 1.0f);
  }
  // The only target is now far from where the boss stands, so a teleport carried out after death
  // would show as x -800 instead of 800.
  Context().teleportTargets = {{-800.0f, 300.0f}};
  Push<TeleportAction>(false);
  // An interrupted animation leaves the boss waiting in the teleport.
  Frames(10);
  EXPECT_EQ(Running(), "Teleport");
  // The kill is posted ahead of the animation's end. Death then clears the teleport from the list,
  // and the late completion finds nothing to move.
  boss->PostEvent(RequestKillEntity{});
  world.SendComplete(boss, "blink");
  Frames(2);
  EXPECT_THAT(Names(), ElementsAre("Death"));
  EXPECT_NEAR(BossAt().x, 800.0f, 1.0f);
  // Only the opening is heard, because this test never went through the wake-up that closes the
  // door.
  EXPECT_THAT(doorProbe->heard, ElementsAre("open_door"));
}

TEST_F(VoiceArena, AttackSelectorRunsEachAttackBehindItsTeleportAndNeverRepeats) {
  Wake();
  std::vector<int> chosen;
  // Indices 0 and 5 share an action name. They are told apart by the teleport before them, which
  // is a stealth one only for 5.
  std::map<int, std::string> expected = {
      {0, "AnimationAttack"}, {1, "RocketStorm"}, {2, "OrbitalLaser"},
      {3, "Shield"},          {4, "Heal"},        {5, "AnimationAttack"}};
  for (int round = 0; round < 40; ++round) {
    auto* selector = Find<AttackSelectorAction>();
    ASSERT_NE(selector, nullptr);
    chosen.push_back(selector->GetLastAttack());
    const auto names = Names();
    ASSERT_GE(names.size(), 4u);
    // The teleport is last and running, so the attack waiting behind it is the last but one.
    const std::string attack = names[names.size() - 2];
    EXPECT_EQ(attack, expected[chosen.back()]) << "round " << round;
    auto* teleport = Find<TeleportAction>();
    ASSERT_NE(teleport, nullptr);
    EXPECT_EQ(teleport->IsStealth(), chosen.back() == 5);
    world.SendComplete(boss, teleport->IsStealth() ? "vanish" : "blink");
    Frames(2);
    EXPECT_EQ(Running(), attack);
    // End the attack the way its animation would.
    for (const char* animation : {"slash", "blast", "stab", "storm", "laser", "heal"})
      world.SendComplete(boss, animation);
    // A shield doesn't end with its animation. It stays until its objects are gone, so they are
    // removed as well to let the selector draw again.
    if (auto* shield = Find<ShieldAction>()) {
      world.SendComplete(boss, "shield");
      for (GameObject* o : shield->GetShieldObjects()) world.Remove(o);
    }
    Frames(3);
  }
  for (std::size_t i = 1; i < chosen.size(); ++i) EXPECT_NE(chosen[i], chosen[i - 1]);
  EXPECT_EQ(std::set<int>(chosen.begin(), chosen.end()).size(), 6u);
  // Each attack ended with its animation: no weapon stays triggered.
  EXPECT_GE(probe->Count("anim:"), 80);
}

TEST_F(VoiceArena, HealTicksAtItsRateClampedAndNotAfterItsAnimation) {
  Arm();
  struct Case {
    const char* what;
    std::vector<float> frames;  // seconds
    float damage;
    float healed;
  };
  // A tick gives 0.05 of 1000 hp, which is 50, every 0.5 s. So 0.45 s gives nothing, exactly 0.5 s
  // gives 50, and one frame of 1.6 s gives three ticks, 150. In the last case 2 s would give 200,
  // but only 60 hp are missing.
  const std::vector<Case> cases = {
      {"shorter than a tick", {0.25f, 0.2f}, 300.0f, 0.0f},
      {"one tick", {0.25f, 0.25f}, 300.0f, 50.0f},
      {"a long frame gives several", {1.6f}, 300.0f, 150.0f},
      {"clamped at the maximum", {1.0f, 1.0f}, 60.0f, 60.0f},
  };
  for (const Case& c : cases) {
    boss->GetComponent<EntityStatsComponent>()->hp = 1000.0f;
    Hit(c.damage);
    // A frame of zero length delivers the damage without letting any time pass.
    Frame(0.0f);
    const float before = Hp();
    ASSERT_NEAR(before, 1000.0f - c.damage, 0.01f) << c.what;
    auto& list = Behaviour()->GetActionList();
    // The action is put on the list by hand and activated by a frame of zero length, so the only
    // healing time is the one listed in the case.
    list.PushBack(std::make_unique<HealAction>(&list, &Context()));
    Frame(0.0f);  // activated: no time has passed yet
    for (float dt : c.frames) Frame(dt);
    EXPECT_NEAR(Hp() - before, c.healed, 0.01f) << c.what;
    world.SendComplete(boss, "heal");
    Frame(0.0f);
    // Five seconds would be worth ten ticks if the heal were still running.
    Frame(5.0f);
    EXPECT_NEAR(Hp() - before, c.healed, 0.01f) << c.what << ": after its animation";
    EXPECT_EQ(Find<HealAction>(), nullptr);
  }
  // One start and one end for each of the four cases.
  EXPECT_EQ(probe->Count("sound:" + std::to_string(Sounds::kHealStart)), 4);
  EXPECT_EQ(probe->Count("sound:" + std::to_string(Sounds::kHealEnd)), 4);
}

TEST_F(VoiceArena, RocketStormRainsInTheBandAroundTheBossUntilItsAnimationEnds) {
  Arm();
  auto* storm = Push<RocketStormAction>();
  ASSERT_NE(storm, nullptr);
  Frames(30);
  const auto rockets = OfType("VRocket");
  ASSERT_EQ(rockets.size(), 4u);
  for (GameObject* rocket : rockets) {
    const glm::vec2 p = enemy::WorldPosition(rocket);
    // The height is a world coordinate and not a distance above the boss: he stands at y 300, so
    // adding would give 1800.
    EXPECT_NEAR(p.y, 1500.0f, 0.5f);
    // The width of 800 is centred on the boss at x 0, so rockets start from -400 up to but not
    // including 400.
    EXPECT_GE(p.x, -400.0f);
    EXPECT_LT(p.x, 400.0f);
    const float angle = rocket->GetTransform()->GetWorldAngle();
    // Straight down is -pi/2, so adding pi/2 leaves the deviation from the vertical, at most 0.3
    // radians to either side.
    EXPECT_LE(std::fabs(angle + kPi / 2), 0.3f + 1e-4f);
  }
  EXPECT_EQ(Running(), "RocketStorm");
  world.SendComplete(boss, "storm");
  Frames(2);
  EXPECT_EQ(Find<RocketStormAction>(), nullptr);

  // No rockets at all: the animation still plays and ends it; the player gone ends it at once.
  Context().rocketStormRocketCount = 0.0f;
  Push<RocketStormAction>();
  Frames(10);
  // The four rockets of the first storm are still in the world, so an unchanged count means that
  // none was added.
  EXPECT_EQ(OfType("VRocket").size(), 4u);
  EXPECT_EQ(probe->Count("anim:storm"), 2);
  world.SendComplete(boss, "storm");
  Frames(2);
  Context().rocketStormRocketCount = 4.0f;
  Push<RocketStormAction>();
  // No completion is sent for this storm, so only the player's absence can have ended it.
  RemovePlayer();
  Frames(3);
  EXPECT_EQ(Find<RocketStormAction>(), nullptr);
}

// The angles (degrees, 0 to 360) of the shield objects around the ring's centre.
std::vector<float> RingAngles(const std::vector<GameObject*>& objects, glm::vec2 centre,
                              float radius) {
  std::vector<float> angles;
  for (GameObject* o : objects) {
    const glm::vec2 d = enemy::WorldPosition(o) - centre;
    EXPECT_NEAR(glm::length(d), radius, 0.5f);
    float a = std::atan2(d.y, d.x) * 180.0f / kPi;
    // atan2 gives -180 to 180, so negative angles are moved up by a full turn. The small tolerance
    // leaves an object at 0 degrees that rounding has put just below it near 0, where it would
    // otherwise sort last at almost 360.
    if (a < -0.01f) a += 360.0f;
    angles.push_back(a);
  }
  std::sort(angles.begin(), angles.end());
  return angles;
}

TEST_F(VoiceArena, ShieldRingGeometryTurnsAndOutlivesItsAnimation) {
  Arm();
  struct Case {
    float amount;
    std::vector<float> angles;
  };
  // The step is 360 divided by the amount, which may be a fraction: 2.5 gives steps of 144 and
  // three objects at 0, 144 and 288, leaving a gap of only 72 before the first.
  for (const Case& c : std::vector<Case>{{3.0f, {0, 120, 240}}, {2.5f, {0, 144, 288}}}) {
    Context().shieldObjectAmount = c.amount;
    // The ring stands still so that the angles don't depend on how much time has passed.
    Context().shieldRotationSpeed = 0.0f;
    auto* shield = Push<ShieldAction>();
    ASSERT_NE(shield, nullptr);
    const auto objects = shield->GetShieldObjects();
    const auto angles = RingAngles(objects, BossAt() + glm::vec2{0, 100}, 200.0f);
    ASSERT_EQ(angles.size(), c.angles.size()) << c.amount;
    for (std::size_t i = 0; i < angles.size(); ++i)
      EXPECT_NEAR(angles[i], c.angles[i], 0.1f) << c.amount;
    // The shield's animation was never ended here, so losing its last object is enough to end the
    // action.
    for (GameObject* o : objects) world.Remove(o);
    Frames(4);
    EXPECT_EQ(Find<ShieldAction>(), nullptr) << c.amount;
  }
  // Turning: a quarter turn in a second at pi/2 per second.
  Context().shieldObjectAmount = 1.0f;
  Context().shieldRotationSpeed = kPi / 2;
  auto* shield = Push<ShieldAction>();
  // The shield holds back the actions behind it only while its animation plays. After that it
  // gives up its lanes, and the ring goes on turning while other attacks run.
  EXPECT_EQ(shield->GetBlockingLanes(), 1);
  world.SendComplete(boss, "shield");
  Frame(0.0f);
  EXPECT_EQ(shield->GetBlockingLanes(), 0);
  EXPECT_EQ(shield->GetLanes(), 0);
  const float before =
      RingAngles(shield->GetShieldObjects(), BossAt() + glm::vec2{0, 100}, 200.0f).front();
  // Sixteen frames of 1/16 s make the one second in which the ring should turn by 90 degrees.
  // Starting near 0, the angle doesn't pass 360, so a plain difference will do.
  for (int i = 0; i < 16; ++i) Frame();
  const float after =
      RingAngles(shield->GetShieldObjects(), BossAt() + glm::vec2{0, 100}, 200.0f).front();
  EXPECT_NEAR(after - before, 90.0f, 1.0f);
  // Killing the boss leaves no shield object behind.
  boss->PostEvent(RequestKillEntity{});
  Frames(3);
  EXPECT_THAT(Names(), ElementsAre("Death"));
  EXPECT_TRUE(OfType("VShield").empty());
}

// A boss removed from the world with its ring turning, and a world torn down
// with one, leave no orb behind and nothing pointing at freed objects.
TEST_F(VoiceArena, ARingOutlivesNothingWhenTheBossOrTheWorldGoes) {
  Arm();
  auto* shield = Push<ShieldAction>();
  ASSERT_NE(shield, nullptr);
  world.SendComplete(boss, "shield");
  Frames(2);
  ASSERT_EQ(OfType("VShield").size(), 3u);
  // The ring now holds one object that is already gone, so the clean-up that follows has to cope
  // with an incomplete ring.
  world.Remove(shield->GetShieldObjects().front());  // one shot down first
  Frames(2);
  world.Remove(boss);
  // The old boss is about to be freed, and clearing the pointer keeps it from being used before
  // the second one is made.
  boss = nullptr;
  Frames(4);
  EXPECT_TRUE(OfType("VShield").empty());
  // A second boss whose ring is still up when the world ends.
  boss = world.SpawnEnemy("Voice", {0.0f, 300.0f});
  ASSERT_NE(boss, nullptr);
  boss->OnWorldBuildComplete();
  Arm();
  Push<ShieldAction>();
  // The rest of this test happens after its last line: the fixture is torn down with these three
  // objects still up, and a pointer left to a freed object would be used then.
  EXPECT_EQ(OfType("VShield").size(), 3u);
}

// A shield that runs again after another action held it keeps its one ring:
// a second ring would take the first one's place in the action, and the first
// would stay behind, frozen, when the shield ends.
TEST_F(VoiceArena, AShieldRunAgainAfterABlockKeepsItsOneRing) {
  Arm();
  auto* shield = Push<ShieldAction>();
  ASSERT_NE(shield, nullptr);
  ASSERT_EQ(OfType("VShield").size(), 3u);
  Push<HealAction>();  // runs first and holds the shield's lane
  // The shield is still on the list, so the pointer is valid, but it has been deactivated and will
  // be activated a second time once the heal ends.
  EXPECT_FALSE(shield->IsActivated());
  world.SendComplete(boss, "heal");
  Frames(2);
  EXPECT_EQ(Find<HealAction>(), nullptr);
  EXPECT_TRUE(shield->IsActivated());
  // Making the ring anew on the second activation would show here as six.
  EXPECT_EQ(OfType("VShield").size(), 3u);
  for (GameObject* o : shield->GetShieldObjects()) world.Remove(o);
  Frames(4);
  EXPECT_EQ(Find<ShieldAction>(), nullptr);
  EXPECT_TRUE(OfType("VShield").empty());
}

TEST_F(VoiceArena, OrbitalLasersGlideOnTheFloorAndEndOnTheirLegsTargets) {
  Arm();
  struct Case {
    glm::vec2 amount;
    std::set<int> totals;
  };
  // Both ends of the amount are included, so (2, 4) must yield 2, 3 and 4 over the twelve runs.
  for (const Case& c : std::vector<Case>{{{1, 1}, {1}}, {{2, 4}, {2, 3, 4}}}) {
    Context().oribtalLaserAmount = {static_cast<int>(c.amount.x), static_cast<int>(c.amount.y)};
    Context().oribtalLaserDuration = {1.5f, 2.5f};
    std::set<int> totals;
    int legs = 0;
    for (int run = 0; run < 12; ++run) {
      auto* laser = Push<OrbitalLaserAction>();
      ASSERT_NE(laser, nullptr);
      EXPECT_NEAR(laser->GetGroundY(), 0.0f, 0.5f);
      EXPECT_EQ(laser->GetLasers().size(), 1u);  // the first at activation
      // Keyed by the object's id: a freed laser's address may come back.
      std::map<std::int32_t, glm::vec2> destination;
      // The action is looked up before each pass because it leaves the list by itself, after which
      // laser must not be touched. 200 frames are 12.5 s, far beyond the longest lifetime of 2.5
      // s, so an attack that doesn't end fails below.
      for (int frame = 0; frame < 200 && Find<OrbitalLaserAction>() != nullptr; ++frame) {
        const glm::vec2 boss = BossAt();
        for (const auto& path : laser->GetLasers()) {
          GameObject* o = path.laser.Get();
          // A laser that has expired may still have its path in the list, with an empty pointer.
          if (o == nullptr) continue;
          const glm::vec2 p = enemy::WorldPosition(o);
          EXPECT_NEAR(p.y, 0.0f, 0.01f);
          // A width of 1000 allows 500 px to either side of the boss. The extra pixel is for
          // rounding.
          EXPECT_LE(std::fabs(p.x - boss.x), 500.0f + 1.0f);
          // A new leg starts where the last one ended.
          const auto known = destination.find(o->GetObjectId());
          // A changed destination means that a new leg has begun since the last frame, so the
          // laser should now be standing at the old destination.
          if (known != destination.end() && known->second != path.destination) {
            EXPECT_LT(glm::length(p - known->second), 1.0f);
            ++legs;
          }
          destination[o->GetObjectId()] = path.destination;
        }
        Frame();
      }
      EXPECT_EQ(Find<OrbitalLaserAction>(), nullptr) << "all lasers expire";
      // The map keeps expired lasers, so its size is the number made during the whole run and not
      // the number alive at its end.
      totals.insert(static_cast<int>(destination.size()));
      EXPECT_TRUE(OfType("VLaser").empty());
    }
    EXPECT_EQ(totals, c.totals);
    // Guards the check above: if lasers never started a second leg, the comparison of end and
    // start would never have run.
    EXPECT_GT(legs, 6);
  }
}

TEST_F(VoiceArena, OrbitalLaserEndsEarlyWithoutFloorOnExpiryAndShutsItsLasersDown) {
  Arm();
  // Lifetime shorter than the creation delay: the attack ends with lasers unmade.
  Context().oribtalLaserAmount = {3, 3};
  Context().oribtalLaserDuration = {0.1f, 0.1f};
  Context().oribtalLaserCreateDelay = {1.0f, 1.0f};
  auto* laser = Push<OrbitalLaserAction>();
  // One of the three is made at activation, so two are left to come.
  EXPECT_EQ(laser->GetExtraLasers(), 2);
  // Three frames are 0.1875 s, past the 0.1 s lifetime but well before the 1 s delay. With no
  // laser alive the attack ends and doesn't wait for the other two.
  Frames(3);
  EXPECT_EQ(Find<OrbitalLaserAction>(), nullptr);
  // The animation's end removes it and shuts its lasers down.
  Context().oribtalLaserDuration = {5.0f, 5.0f};
  Context().oribtalLaserCreateDelay = {0.1f, 0.1f};
  Push<OrbitalLaserAction>();
  // Half a second covers both delays of 0.1 s. With lifetimes of 5 s, none of the three lasers can
  // have expired by itself, so their disappearance below comes from the animation's end.
  Frames(8);
  EXPECT_EQ(OfType("VLaser").size(), 3u);
  world.SendComplete(boss, "laser");
  Frames(3);
  EXPECT_TRUE(OfType("VLaser").empty());
  EXPECT_EQ(Find<OrbitalLaserAction>(), nullptr);
  // Beyond the floor's end there is nothing to stand the lasers on.
  boss->GetComponent<PhysicsBodyComponent>()->GetBody()->SetTransform({5000.0f / 64, 300.0f / 64},
                                                                      0.0f);
  Frame();
  Push<OrbitalLaserAction>();
  Frames(2);
  EXPECT_EQ(Find<OrbitalLaserAction>(), nullptr);
  EXPECT_TRUE(OfType("VLaser").empty());
}

// The attack running when the player goes ends as it would; the selector
// then draws once more, pushes that attack with its teleport and ends. The
// teleport ignores its animation's end without a player, so it waits for
// good, the boss stays where it is and the win never plays.
TEST_F(VoiceArena, ThePlayerGoneTheLastTeleportWaitsAndTheWinNeverPlays) {
  Wake();
  auto* teleport = Find<TeleportAction>();
  ASSERT_NE(teleport, nullptr);
  // The first teleport is ended while the player is still there, so that an attack is running when
  // the player goes.
  world.SendComplete(boss, teleport->IsStealth() ? "vanish" : "blink");
  Frames(2);
  RemovePlayer();
  // Ends whichever attack is running, by its animation or by removing its shield objects, until
  // the selector has pushed its last teleport. Three tries are the limit.
  for (int i = 0; i < 3 && Find<TeleportAction>() == nullptr; ++i) {
    for (const char* animation : {"slash", "blast", "stab", "storm", "laser", "heal", "shield"})
      world.SendComplete(boss, animation);
    if (auto* shield = Find<ShieldAction>())
      for (GameObject* o : shield->GetShieldObjects()) world.Remove(o);
    Frames(2);
  }
  Frames(2);
  const std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), 3u) << ::testing::PrintToString(names);
  EXPECT_EQ(names.front(), "Win");
  EXPECT_EQ(names.back(), "Teleport");
  EXPECT_EQ(Find<AttackSelectorAction>(), nullptr);
  const glm::vec2 at = BossAt();
  // Both endings are sent, since the last teleport may be of either kind. Neither may move the
  // boss.
  world.SendComplete(boss, "blink");
  world.SendComplete(boss, "vanish");
  Frames(10);
  EXPECT_EQ(Names(), names);
  EXPECT_EQ(BossAt(), at);
  EXPECT_EQ(probe->Count("anim:win"), 0);
}

// --- a whole fight -------------------------------------------------------------------

// Plays the part of the skeleton: ends every animation a few updates after
// the action that plays it started, and the player shoots the shields.
struct Skeleton {
  VoiceArena* arena;
  std::string last;
  // Counts the steps since the running action changed. It is raised right after being reset, so
  // the first step of an action has age 1.
  int age = 0;
  std::map<std::string, int> seen;

  void Step() {
    const std::string running = arena->Running();
    // A change of name is what marks a new action. The same attack twice would still count twice,
    // because a teleport runs in between.
    if (running != last) {
      last = running;
      age = 0;
      seen[running] += 1;
    }
    ++age;
    GameObject* boss = arena->boss;
    EnemyTestWorld& world = arena->world;
    // Ages are compared for equality, so each completion is sent once per action and not on every
    // later step.
    if (running == "Teleport" && age == 4) {
      world.SendComplete(boss, "blink");
      world.SendComplete(boss, "vanish");
    }
    if (running == "AnimationAttack" && age == 6)
      for (const char* a : {"slash", "blast", "stab"}) world.SendComplete(boss, a);
    if (running == "Heal" && age == 20) world.SendComplete(boss, "heal");
    if (running == "RocketStorm" && age == 24) world.SendComplete(boss, "storm");
    if (running == "OrbitalLaser" && age == 40) world.SendComplete(boss, "laser");
    if (running == "Shield" && age == 5) world.SendComplete(boss, "shield");
    // Looks for a shield anywhere on the list, because its ring stays up while other actions run.
    // One object goes at every tenth step of the running action, whichever that is.
    if (auto* shield = arena->Find<ShieldAction>(); shield != nullptr && age % 10 == 0) {
      const auto objects = shield->GetShieldObjects();
      if (!objects.empty()) world.Remove(objects.front());
    }
  }
};

TEST_F(VoiceArena, AScriptedFightFromWakeUpToDeath) {
  Wake();
  Skeleton skeleton{this, "", 0, {}};
  int frame = 0;
  // The limit of 4000 frames is 250 s of game time, so a boss that can't be beaten fails the
  // checks below instead of looping for ever.
  while (frame++ < 4000) {
    if (Names() == std::vector<std::string>{"Death"}) break;
    skeleton.Step();
    // One hit of 25 a second needs 40 s to use up 1000 hp, and longer with healing, which leaves
    // time for every kind of attack to come up.
    if (frame % 16 == 0) Hit(25.0f);
    Frame();
  }
  Frames(2);
  EXPECT_THAT(Names(), ElementsAre("Death"));
  for (const char* attack :
       {"Teleport", "AnimationAttack", "RocketStorm", "OrbitalLaser", "Shield", "Heal"})
    EXPECT_GE(skeleton.seen[attack], 1) << attack;
  EXPECT_THAT(doorProbe->heard, ElementsAre("close_door", "open_door"));
  EXPECT_EQ(probe->Count("anim:death"), 1);
  Frames(3);
  EXPECT_TRUE(OfType("VShield").empty());
  EXPECT_TRUE(OfType("VLaser").empty());
}

// The scripted fight over and over: bosses wake, fight, die and are replaced,
// players die and come back. VANTORQ_SOAK_SECONDS sets the game time
// (default 20 s; 300 s is the long form).
TEST_F(VoiceArena, SoakOfFightsRunsCleanly) {
  // Text that isn't a number reads as 0 s. The loop then doesn't run, and the check for at least
  // one death fails.
  const char* text = std::getenv("VANTORQ_SOAK_SECONDS");
  const float seconds = text != nullptr ? std::strtof(text, nullptr) : 20.0f;
  SafeGameObjectPtr hero(player);
  int fights = 1, deaths = 0;
  float time = 0.0f;
  Skeleton skeleton{this, "", 0, {}};
  Wake();
  for (int frame = 0; time < seconds; ++frame) {
    time += kDt;
    // The world's game time is set by hand to keep in step with the frames.
    world.SetGameTime(time);
    // The watching pointer turns false once the removed player is really gone, and only then is a
    // new one made.
    if (!hero) {
      hero.Watch(world.SpawnPlayer({600.0f, 0.0f}, 1000.0f, 0.0f));
      player = hero.Get();
    }
    if (Names() == std::vector<std::string>{"Death"}) {
      world.Remove(boss);
      ++deaths;
      Frame();
      boss = world.SpawnEnemy("Voice", {0.0f, 300.0f});
      ASSERT_NE(boss, nullptr);
      boss->OnWorldBuildComplete();
      // The old probe was attached to the boss just removed, so the new boss needs its own. The
      // skeleton starts afresh for the same reason.
      probe = std::make_unique<EventProbe>(boss);
      skeleton = Skeleton{this, "", 0, {}};
      Wake();
      ++fights;
    }
    // Frozen as the last name is the sleeping state, in which no attack would follow. The boss is
    // woken again, and the wake-up animation is ended for him.
    if (!Names().empty() && Names().back() == "Frozen" && frame % 4 == 0) {
      boss->PostEvent(CustomUserEvent("wakeup", ""));
      world.SendComplete(boss, "wakeup");
    }
    skeleton.Step();
    // Forty hp every half second is 80 a second, so a boss without healing lasts 12.5 s and the
    // default 20 s has room for a death.
    if (frame % 8 == 0) Hit(40.0f);
    // The first removal falls on frame 350, at about 21.9 s, so it lies beyond the default 20 s.
    // The long form of 300 s has 4800 frames and seven removals.
    if (frame % 700 == 350) world.Remove(player);
    Frame();
    // Rockets have no component that would end them, so they are cleared every four seconds to
    // keep them from piling up.
    if (frame % 64 == 0)
      for (GameObject* o : OfType("VRocket")) world.Remove(o);
    const auto names = Names();
    ASSERT_FALSE(names.empty());
    EXPECT_TRUE(names.front() == "Win" || names.front() == "Death");
    // An action pushed again and again without ending would make the list grow, and this bound
    // shows it early.
    ASSERT_LE(names.size(), 8u) << ::testing::PrintToString(names);
  }
  EXPECT_GT(deaths, 0);
  std::cout << "voice soak: " << seconds << " s, " << fights << " fights, " << deaths
            << " deaths\n";
}

}  // namespace
}  // namespace vantorq
