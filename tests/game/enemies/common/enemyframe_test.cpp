// The frame the simple enemies share, on the headless enemy world: the pure
// helpers from tables, construction and its errors, the list right after
// creation, stuns in every phase and movement modifiers, for each of the
// brawler, the drhover and the hades.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/platform/runtimeerror.h"
#include "enemytestworld.h"
#include "errorchain.h"
#include "game/components/misc/soundobjectcomponent.h"
#include "game/effects/statuseffects.h"
#include "game/enemies/brawler/brawlerbehaviourcomponent.h"
#include "game/enemies/common/enemyframe.h"
#include "game/enemies/common/intervalsequence.h"
#include "game/enemies/drhover/drhoverbehaviourcomponent.h"
#include "game/enemies/hades/hadesbehaviourcomponent.h"
#include "game/events/targetevents.h"
#include "game/gameobject/globalobjectregistry.h"
#include "logcapture.h"
#include "sound/engine/enginemodules.h"
#include "soundtestsupport.h"
#include "util/random/easyrandom.h"

namespace vantorq {
namespace {

using test::EnemyTestWorld;
using test::EventProbe;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Eight of these steps add up to exactly 1.0, so a threshold of "more than 1" is passed at the
// ninth update and not, through rounding, at the eighth. Another step would move the update
// numbers in the table below.
constexpr float kDt = 0.125f;  // exact in binary: thresholds fall on known frames

// The names and states of a behaviour's list, front to back.
template <typename C>
std::vector<std::string> Names(C* component) {
  return enemy::ActionNames(component->GetActionList());
}

// --- pure helpers --------------------------------------------------------------

TEST(SignWithDeadZone, NeutralWithinTheDeadZoneRightForNaN) {
  // The dead zone is open at its ends: 0.00009 is still Neutral while 0.0001 itself already counts
  // as Right, and -0.0001 as Left. Every comparison with NaN is false, so the result for NaN
  // depends on how the function orders its tests; the table pins it to Right whatever the sign bit
  // of the NaN. Reordering those tests can change that without touching a normal number.
  struct Case {
    float x;
    ObjectDirection expected;
  };
  for (const Case& c : std::vector<Case>{{0.0f, ObjectDirection::Neutral},
                                         {0.00009f, ObjectDirection::Neutral},
                                         {-0.00009f, ObjectDirection::Neutral},
                                         {0.0001f, ObjectDirection::Right},
                                         {-0.0001f, ObjectDirection::Left},
                                         {-300.0f, ObjectDirection::Left},
                                         {5.0f, ObjectDirection::Right},
                                         {std::nanf(""), ObjectDirection::Right},
                                         {-std::nanf(""), ObjectDirection::Right}}) {
    EXPECT_EQ(enemy::SignWithDeadZone(c.x), c.expected) << c.x;
  }
}

// One row of the table: the pattern is a list of (start, end) pairs in seconds, run for `updates`
// steps of kDt. The name becomes part of the test's name, so it has to be unique and made of
// letters, digits and underscores.
struct SequenceCase {
  const char* name;
  std::vector<glm::vec2> pattern;
  int updates;
  // "S@<update>", "E@<update>", "W@<update>" in order.
  std::vector<std::string> expected;
};

class IntervalSequenceTable : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(IntervalSequenceTable, CallsAtTheirUpdates) {
  std::vector<std::string> trace;
  // The callbacks capture this counter by reference and read it when they fire, so each trace
  // entry carries the update that caused it. It starts at 0, so a call made during construction
  // would show up as "@0" and fail the comparison.
  int update = 0;
  IntervalSequence sequence(
      GetParam().pattern, [&] { trace.push_back("S@" + std::to_string(update)); },
      [&] { trace.push_back("E@" + std::to_string(update)); },
      [&] { trace.push_back("W@" + std::to_string(update)); });
  for (update = 1; update <= GetParam().updates; ++update) sequence.Update(kDt);
  // Comparing the whole trace checks the order as well as the times, including the order of calls
  // that share an update, such as "E@2" before "W@2".
  EXPECT_EQ(trace, GetParam().expected);
}

// The clock starts again from zero after each pair. In two_bursts the first end is passed at
// update 5 (0.625 > 0.5), so the second start comes two updates later at 7 and its end at 10,
// where the pattern also wraps. A pair whose start equals its end is a plain pause: the (1, 1)
// pair yields no S or E, only the wrap nine updates after update 6, at 15.
INSTANTIATE_TEST_SUITE_P(
    Patterns, IntervalSequenceTable,
    ::testing::Values(
        // Start at elapsed >= 0.125 (update 1); end once elapsed > 0.625
        // (update 6); then the pause (1, 1) ends once elapsed > 1 (update 15).
        SequenceCase{"pull_release_pause",
                     {{0.125f, 0.625f}, {1.0f, 1.0f}},
                     16,
                     {"S@1", "E@6", "W@15", "S@16"}},
        // Start and end never share an update, even with a zero start.
        SequenceCase{
            "start_at_zero", {{0.0f, 0.125f}}, 4, {"S@1", "E@2", "W@2", "S@3", "E@4", "W@4"}},
        SequenceCase{"two_bursts",
                     {{0.25f, 0.5f}, {0.25f, 0.5f}},
                     10,
                     {"S@2", "E@5", "S@7", "E@10", "W@10"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IntervalSequence, ResetEndsAnOpenIntervalAndStartsOver) {
  int starts = 0;
  int ends = 0;
  // The wrap callback is left empty. That is fine here because a single update runs before each
  // check and the pattern never gets to its end.
  IntervalSequence sequence(
      {{0.125f, 1.0f}, {0.5f, 0.5f}}, [&] { ++starts; }, [&] { ++ends; }, {});
  sequence.Update(kDt);
  ASSERT_EQ(starts, 1);
  // One update of 0.125 s has reached the first start but not its end at 1.0, so the interval is
  // open. Reset has to make the end call itself; otherwise whatever the start switched on would
  // stay on.
  sequence.Reset();
  EXPECT_EQ(ends, 1) << "the open interval is closed";
  sequence.Reset();
  EXPECT_EQ(ends, 1) << "nothing open any more";
  EXPECT_EQ(sequence.GetIndex(), 0u);
  // The first start is reached again after a single step, which shows that Reset led back to the
  // first interval and left it ready to open anew.
  sequence.Update(kDt);
  EXPECT_EQ(starts, 2);
}

// --- construction ------------------------------------------------------------------

// The behaviour's properties as a blueprint gives them.
PropertyMap BrawlerProperties() {
  // A complete, valid set, so that each error case can spoil a single entry and be sure which one
  // the message is about. The DrHover cases reuse it and add their own pattern.
  return {{"moveSpeed", "4"},
          {"patrolSpeed", "1.5"},
          {"damage", "10"},
          {"attackTimer", "1"},
          {"attackCooldown", "0"},
          {"knockbackVector", "(2, 1)"},
          {"walkeEffect", "[WalkDust]"},
          {"runEffect", "[RunDust]"},
          {"jumpEffect", "[JumpPuff]"},
          {"hitEffect", "[HitSpark]"},
          {"jumpPower", "2"},
          {"jumpTimer", "2"},
          {"maxJumps", "2"},
          {"damageDelay", "0.25"}};
}
// Takes the map by value and returns the changed copy, so cases cannot affect one another. A key
// that is not there yet is added, which is how rangeAttackPattern gets in.
PropertyMap Set(PropertyMap map, const std::string& key, const std::string& value) {
  map[key] = value;
  return map;
}
PropertyMap Without(PropertyMap map, const std::string& key) {
  map.erase(key);
  return map;
}
PropertyMap EnemyBody() {
  return test::fixtures::Body("Enemy", "b2_dynamicBody", test::fixtures::Box({48, 96}), "NPC",
                              "Npc");
}

// The components are listed in the order they are created, and that order matters: a component can
// only find those listed before it. The message need only be a part of the error's text.
struct ErrorCase {
  const char* name;
  std::vector<test::ComponentSpec> components;
  std::string message;
};

class EnemyConstruction : public ::testing::TestWithParam<ErrorCase> {};

// The behaviour checks router, body and wall sensor in that order and names
// the first one missing; a property missing or bad fails through the reader.
TEST_P(EnemyConstruction, FailsNamingWhatIsMissing) {
  test::TestCore core;
  test::LogCapture log;
  // Only a RuntimeError counts as the expected failure. A creation that succeeds is reported by
  // ADD_FAILURE, since without it a case that throws nothing would pass unnoticed.
  try {
    core.Spawn("enemy", GetParam().components);
    ADD_FAILURE() << "created";
  } catch (const RuntimeError& error) {
    EXPECT_THAT(std::string(error.what()), ::testing::HasSubstr(GetParam().message));
  }
}

// These three are the parts the cases put in front of the behaviour. Leaving one out, or ending
// the list early, decides which check fails.
const test::ComponentSpec kRouter{"@DamageRouterComponent",
                                  {{"scaleByPosition", "false"}, {"scaleFactor", "1"}}};
const test::ComponentSpec kContacts{"@PhysicsContactHandler", {}};
const test::ComponentSpec kSensor{"@WallSensorEventComponent", {}};

// Each of the first three cases supplies just what the earlier checks ask for. With nothing in
// front, router, body and sensor are all absent, yet the router is named; with the router there,
// the body is. The Hades case has no properties at all and still must report the sensor. The last
// three supply every required component, so the failure can only come from the properties.
INSTANTIATE_TEST_SUITE_P(
    Errors, EnemyConstruction,
    ::testing::Values(
        ErrorCase{"router_first",
                  {{"@BrawlerBehaviourComponent", BrawlerProperties()}},
                  "'vantorq::BrawlerBehaviourComponent::BrawlerBehaviourComponent' requests "
                  "component 'DamageRouterComponent', either missing or components specified in "
                  "wrong order"},
        ErrorCase{"then_body",
                  {kRouter,
                   {"@DrHoverBehaviourComponent",
                    Set(BrawlerProperties(), "rangeAttackPattern", "<(0, 1)>")}},
                  "'vantorq::DrHoverBehaviourComponent::DrHoverBehaviourComponent' requests "
                  "component 'PhysicsBodyComponent'"},
        ErrorCase{
            "then_sensor",
            {kRouter, {"@PhysicsBodyComponent", EnemyBody()}, {"@HadesBehaviourComponent", {}}},
            "'vantorq::HadesBehaviourComponent::HadesBehaviourComponent' requests component "
            "'WallSensorEventComponent'"},
        ErrorCase{"missing_property",
                  {kRouter,
                   {"@PhysicsBodyComponent", EnemyBody()},
                   kContacts,
                   kSensor,
                   {"@BrawlerBehaviourComponent", Without(BrawlerProperties(), "damageDelay")}},
                  "missing property for component"},
        ErrorCase{"bad_property",
                  {kRouter,
                   {"@PhysicsBodyComponent", EnemyBody()},
                   kContacts,
                   kSensor,
                   {"@BrawlerBehaviourComponent", Set(BrawlerProperties(), "maxJumps", "many")}},
                  "invalid property convertion [property: 'maxJumps', value: 'many']"},
        ErrorCase{
            "empty_pattern",
            {kRouter,
             {"@PhysicsBodyComponent", EnemyBody()},
             kContacts,
             kSensor,
             {"@DrHoverBehaviourComponent", Set(BrawlerProperties(), "rangeAttackPattern", "<>")}},
            "the pattern needs at least one interval"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the list after creation, per enemy ------------------------------------------------

struct EnemyKind {
  // Used both as the type to spawn and as the name of the test case.
  const char* type;
  bool sendsSwitch;      // the enemy sound switch at creation
  bool targetNeedsBody;  // a player without a body cannot be chased
};

// Runs each test below once per enemy kind, with the expected differences taken from EnemyKind.
class EachEnemy : public ::testing::TestWithParam<EnemyKind> {
 protected:
  // The three components share the frame's interface; reach it by type.
  template <typename F>
  void With(GameObject* object, F f) {
    // The callable is compiled for all three component types, so it may use only what they have in
    // common, and it must return nothing. FAIL and any ASSERT inside the callable leave only that
    // function, not the test that called it.
    if (auto* b = object->GetComponent<BrawlerBehaviourComponent>()) return f(b);
    if (auto* d = object->GetComponent<DrHoverBehaviourComponent>()) return f(d);
    if (auto* h = object->GetComponent<HadesBehaviourComponent>()) return f(h);
    FAIL() << "no behaviour";
  }
};

TEST_P(EachEnemy, StartsWaitingWithOneSubActionAwake) {
  for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    // Seeded before the spawn because the first sub-action is drawn while the enemy is being
    // created. Several seeds keep the test from resting on one lucky draw.
    random::GetThreadEngine().seed(seed);
    EnemyTestWorld world;
    GameObject* enemy = world.SpawnEnemy(GetParam().type, {0, 0});
    ASSERT_NE(enemy, nullptr);
    With(enemy, [](auto* behaviour) {
      EXPECT_THAT(Names(behaviour), ElementsAre("Idle", "Patrol", "WaitBehaviour"));
      const auto& actions = behaviour->GetActionList().GetActions();
      // Both values are bools, so "not equal" means exactly one of Idle and Patrol is awake,
      // whichever was drawn.
      EXPECT_NE(actions[0]->IsPaused(), actions[1]->IsPaused());
      EXPECT_EQ(behaviour->GetGameObject()->template GetComponent<BaseMovementComponent>(),
                behaviour)
          << "found as the movement component";
    });
  }
}

TEST_P(EachEnemy, StunStopsEveryActionUntilItEndsAndStunsNest) {
  EnemyTestWorld world;
  world.AddFloor();
  GameObject* enemy = world.SpawnEnemy(GetParam().type, {0, 0});
  world.Frames(2, kDt);
  EventProbe probe(enemy);
  enemy->PostEvent(StunEntityEvent{});
  // Both stuns arrive before the next frame, yet only one Stunned action may run, with one
  // animation and one sound.
  enemy->PostEvent(StunEntityEvent{});  // a second stun effect overlaps the first
  world.Frame(kDt);
  With(enemy, [&](auto* behaviour) {
    const auto& list = behaviour->GetActionList();
    EXPECT_EQ(list.GetLastRunActions().size(), 1u) << "only the stun runs";
    EXPECT_EQ(list.Back()->GetActionName(), "Stunned");
    // Compares whole lines, whereas probe.Count also accepts lines that merely begin with the
    // text, as "seen:" does for "seen:TestPlayer".
    EXPECT_EQ(std::count(probe.Lines().begin(), probe.Lines().end(), "anim:stunned loop"), 1);
    EXPECT_EQ(probe.Count("sound:3533667454"), 1);
    // Two stuns against three stops: the first stop leaves one stun holding, the second frees the
    // enemy, and the third must change nothing.
    enemy->PostEvent(StopEntityStunEvent{});
    world.Frame(kDt);
    EXPECT_TRUE(behaviour->IsStunned()) << "one stun still holds";
    enemy->PostEvent(StopEntityStunEvent{});
    enemy->PostEvent(StopEntityStunEvent{});  // one too many: ignored
    world.Frame(kDt);
    EXPECT_FALSE(behaviour->IsStunned());
    EXPECT_GE(list.GetLastRunActions().size(), 2u) << "waiting runs again at once";
    for (auto* action : list.GetLastRunActions()) EXPECT_NE(action->GetActionName(), "Stunned");
    // The finished stun no longer runs in the frame above but may still be in the list; one more
    // update has to have removed it.
    world.Frame(kDt);
    EXPECT_THAT(Names(behaviour), ElementsAre("Idle", "Patrol", "WaitBehaviour"));
  });
}

TEST_P(EachEnemy, MovementModifierScalesBothSpeedsAndRestoresThemExactly) {
  EnemyTestWorld world;
  GameObject* enemy = world.SpawnEnemy(GetParam().type, {0, 0});
  With(enemy, [&](auto* behaviour) {
    const float move = behaviour->GetContext().moveSpeed;
    const float patrol = behaviour->GetContext().patrolSpeed;
    // The modifier receives the stats by value and returns the changed copy. The context's speeds
    // must follow at once, with no frame in between: for the Brawler 4 becomes 2 and 1.5 becomes
    // 0.75.
    auto id = behaviour->GetMovementStats().AddModifier([](statsystem::CommonMovementStats s) {
      s.speedModifier *= 0.5f;
      return s;
    });
    EXPECT_FLOAT_EQ(behaviour->GetContext().moveSpeed, move * 0.5f);
    EXPECT_FLOAT_EQ(behaviour->GetContext().patrolSpeed, patrol * 0.5f);
    behaviour->GetMovementStats().RemoveModifier(id);
    // Compared exactly, not within a tolerance, so that adding and removing modifiers over and
    // over cannot make the speed drift.
    EXPECT_EQ(behaviour->GetContext().moveSpeed, move);
    EXPECT_EQ(behaviour->GetContext().patrolSpeed, patrol);
  });
}

TEST_P(EachEnemy, SetsTheEnemySoundSwitchAtCreationWhereItsKindDoes) {
  // Has to exist before the enemy is spawned, because the call looked for is made during creation.
  test::RecordedSound sound;
  EnemyTestWorld world;
  GameObject* enemy = world.SpawnEnemy(GetParam().type, {0, 0});
  ASSERT_NE(enemy, nullptr);
  // The enemy's own sound object id is part of the text, so a switch set on another object does
  // not count.
  const std::string call =
      "SetSwitch(" + soundengine::HexId(enemy::Sounds::kSwitchGroup) + ", " +
      soundengine::HexId(enemy::Sounds::kSwitchState) + ", " +
      std::to_string(enemy->GetComponent<SoundObjectComponent>()->GetSoundObjectId()) + ")";
  const auto calls = sound->CallTexts("SetSwitch");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), call), GetParam().sendsSwitch ? 1 : 0)
      << ::testing::PrintToString(calls);
}

// A player without a body is refused where the chase needs one, with no
// half-set target left behind: the real player is still noticed afterwards.
TEST_P(EachEnemy, APlayerWithoutABodyIsTakenOnlyWhereNoBodyIsNeeded) {
  EnemyTestWorld world;
  world.AddFloor();
  GameObject* enemy = world.SpawnEnemy(GetParam().type, {0, 0});
  // This object stands in for a player that has no physics body. It is registered as the player in
  // the next line, since an enemy takes no other object as its target.
  GameObject* ghost = world.SpawnNamed("WalkDust", "ghost", {300, 0});
  GlobalObjectRegistry::Get().player.Watch(ghost);
  EventProbe probe(enemy);
  test::LogCapture log;
  // The failed body lookup must end up in the log and not escape from PostEvent into the sender.
  EXPECT_NO_THROW(enemy->PostEvent(SetTargetEvent(ghost)));
  const bool refused = GetParam().targetNeedsBody;
  EXPECT_EQ(probe.Count("seen:ghost"), refused ? 0 : 1);
  EXPECT_EQ(log.Contains("requests component 'PhysicsBodyComponent'"), refused);
  // An enemy that accepted the ghost already has its target, so there is no refusal to recover
  // from.
  if (!refused) return;
  GameObject* player = world.SpawnPlayer({300, 0});
  // A held target is kept and not announced again, so this second notice only appears if the
  // refusal left the target empty.
  enemy->PostEvent(SetTargetEvent(player));
  EXPECT_EQ(probe.Count("seen:TestPlayer"), 1);
}

// Hades is the exception in both columns: it sends no switch and accepts a player without a body.
INSTANTIATE_TEST_SUITE_P(Enemies, EachEnemy,
                         ::testing::Values(EnemyKind{"Brawler", true, true},
                                           EnemyKind{"DrHover", true, true},
                                           EnemyKind{"Hades", false, false}),
                         [](const auto& info) { return std::string(info.param.type); });

}  // namespace
}  // namespace vantorq
