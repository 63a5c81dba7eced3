// Touch damage on the headless game: real bodies are moved into and out of a
// hazard's sensor, the world reports the contacts, and the hits are counted
// at the touchers' entity stats (1 damage per hit).

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "../physics/recorder.h"
#include "common/platform/runtimeerror.h"
#include "fightfixtures.h"
#include "game/components/fight/damagerouter.h"
#include "game/components/fight/touchdamagecomponent.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/events/soundevents.h"
#include "game/events/spineevents.h"
#include "logcapture.h"
#include "testcore.h"

namespace vantorq {
namespace {

using test::TestCore;
template <typename E>
using Recorder = test::EventRecorder<E>;

// A power of two: the clock adds up without rounding, so "more than
// dotDelay since the last hit" falls on a known frame.
constexpr float kDt = 0.125f;
// Large enough that no toucher runs out: the costliest test lands 20 hits of at most 10 each and
// leaves at least 800. Whole numbers of this size are exact in a float, so lost hp converts
// cleanly into a hit count.
constexpr float kFullHp = 1000.0f;
// 16 px touchers well inside the hazard, apart from each other.
const glm::vec2 kInside{-24.0f, -8.0f};
// 32 px to the right of kInside, so two 16 px touchers can stand in the sensor together with a 16
// px gap between them.
const glm::vec2 kInsideToo{8.0f, -8.0f};
// The hazard reaches only 32 px from its centre, so a toucher here is far from any contact.
const glm::vec2 kOutside{1000.0f, 0.0f};

// emplace leaves an existing key alone, so whatever the caller puts in more wins over the defaults
// below. That is how one test gets "bite" and removeOnDamage "true" through here; switching to
// operator[] would silently overwrite them.
PropertyMap TouchProperties(float dotDelay, const std::string& affected, PropertyMap more = {}) {
  more.emplace("dotDelay", std::to_string(dotDelay));
  more.emplace("affectedFixtureIds", affected);
  more.emplace("attackAnimation", "");
  more.emplace("resetVelocity", "false");
  more.emplace("removeOnDamage", "false");
  return test::fight::DamageProperties(1.0f, more);
}

// A static 64 px sensor of the TRAP role centred on its position.
GameObject* Hazard(TestCore& core, const PropertyMap& touch, glm::vec2 at = {0.0f, 0.0f}) {
  // The corners lie 32 px either side of the origin, which makes the 64 px square. As a sensor it
  // reports contacts without pushing, so a toucher stays where it was put while it is being hit.
  PropertyMap body =
      test::fixtures::Body("PolygonBody", "b2_staticBody",
                           "<(-32, -32), (-32, 32), (32, 32), (32, -32)>", "TRAP", "ObjectSensor");
  body["asSensor"] = "true";
  // Components are listed in the order they need each other: TouchDamageComponent refuses to be
  // built unless PhysicsContactHandler comes before it.
  return core.Spawn("hazard",
                    {{"@PhysicsBodyComponent", body},
                     {"@PhysicsContactHandler", {}},
                     {"@DamageRouterComponent", test::fight::RouterProperties()},
                     {"@TouchDamageComponent", touch}},
                    at);
}

// With the default gravity scale of 0 a toucher stays where it is placed for any number of frames.
// The throw-back test passes 1, because the size of the kick depends on gravity and its scale.
GameObject* Toucher(TestCore& core, const std::string& name, glm::vec2 at,
                    const std::string& role = "ACTOR", const std::string& layer = "Actor",
                    float gravityScale = 0.0f) {
  PropertyMap body = test::fight::Body({16.0f, 16.0f}, role, layer);
  // Box2D skips contacts in which no moving body is awake, so a toucher at rest in the sensor is
  // kept from falling asleep during the longer timelines.
  body["allowSleep"] = "false";
  body["gravityScale"] = std::to_string(gravityScale);
  return core.Spawn(name,
                    {{"@PhysicsBodyComponent", body},
                     {"@PhysicsContactHandler", {}},
                     {"@DamageRouterComponent", test::fight::RouterProperties()},
                     {"@EntityStatsComponent",
                      test::fight::StatsProperties(std::to_string(kFullHp), "0", false, false)}},
                    at);
}

// Box2D begins and ends contacts while the world steps, so after a move at least one frame has to
// run before the hits or the contact list are checked.
void MoveTo(GameObject* object, glm::vec2 at) {
  SetObjecPositionEvent move;
  move.position = at;
  object->PostEvent(move);
}

// Reads the hit count from lost hp, which holds only while a hit costs 1: 1000 - 998 gives 2. With
// other damage the result is points lost, as in the spike trap test, where 10 means a single hit.
// Rounding absorbs small float errors.
int Hits(GameObject* toucher) {
  return static_cast<int>(std::lround(kFullHp - toucher->GetComponent<EntityStatsComponent>()->hp));
}

// The pointer belongs to the hazard, so it may be used only while the hazard lives. The tests go
// through it to the contact list and to HitTarget.
TouchDamageComponent* Touch(GameObject* hazard) {
  return hazard->GetComponent<TouchDamageComponent>();
}

// --- the timeline of one toucher ------------------------------------------------

struct Step {
  bool touching;
  int frames;
  // The total since the start of the case, not the hits of this step: {true, 4, 2} after {true, 1,
  // 2} means four more frames without a new hit.
  int hitsAfter;
};

struct TimelineCase {
  const char* name;
  float dotDelay;
  std::vector<Step> steps;
};

// GoogleTest finds this overload by argument type and prints the case name on a failure instead of
// the raw bytes of the struct.
void PrintTo(const TimelineCase& value, std::ostream* os) { *os << value.name; }

class TouchTimeline : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(TouchTimeline, HitsOverTime) {
  TestCore core;
  GameObject* hazard = Hazard(core, TouchProperties(GetParam().dotDelay, "<ACTOR>"));
  GameObject* toucher = Toucher(core, "toucher", kOutside);
  // One frame with the toucher outside, so that the first step starts from a world that has run
  // and has no contact in it.
  core.Frame(kDt);
  float time = 0.0f;
  for (std::size_t i = 0; i < GetParam().steps.size(); ++i) {
    const Step& step = GetParam().steps[i];
    // The move is posted even when the toucher is already there. The expected totals rely on this
    // not starting a new touch: without a delay, {true, 1, 2} followed by {true, 4, 2} stays at 2.
    MoveTo(toucher, step.touching ? kInside : kOutside);
    core.Frames(step.frames, kDt);
    time += static_cast<float>(step.frames) * kDt;
    EXPECT_EQ(Hits(toucher), step.hitsAfter) << "step " << i << ", " << time << " s";
  }
  // Leaving and coming back must reuse or replace the toucher's entry. A second entry for the same
  // toucher would be timed separately and double its hits.
  EXPECT_LE(Touch(hazard)->contacts.size(), 1u);
}

// With dotDelay 0.5 and frames of 0.125 s a touching contact is hit again on
// the fifth frame after its last hit.
INSTANTIATE_TEST_SUITE_P(
    Headless, TouchTimeline,
    ::testing::Values(
        // One hit per touch; the contact goes with the first frame after
        // the touch ends, so touching again hits at once.
        TimelineCase{"NoDelayHitsOncePerTouch",
                     0.0f,
                     {{true, 8, 1}, {false, 1, 1}, {true, 1, 2}, {true, 4, 2}}},
        // Hits at 0, 0.625 and 1.25 s of touching.
        TimelineCase{"DelayRepeatsWhileTouching",
                     0.5f,
                     {{true, 1, 1}, {true, 3, 1}, {true, 1, 2}, {true, 4, 2}, {true, 1, 3}}},
        TimelineCase{"EndOfTouchStopsTheRepeats", 0.5f, {{true, 5, 2}, {false, 12, 2}}},
        // Back within the delay: no hit at the new touch; the next one
        // comes when the delay since the first has passed.
        TimelineCase{"RetouchWithinDelayWaitsForIt",
                     0.5f,
                     {{true, 1, 1}, {false, 1, 1}, {true, 2, 1}, {true, 1, 2}}},
        // Back after the delay: the contact was dropped, a new touch hits at once.
        TimelineCase{
            "RetouchAfterDelayHitsAtOnce", 0.5f, {{true, 1, 1}, {false, 4, 1}, {true, 1, 2}}}),
    [](const ::testing::TestParamInfo<TimelineCase>& info) {
      return std::string(info.param.name);
    });

// --- which fixtures are hit -------------------------------------------------------

struct FixtureCase {
  const char* name;
  const char* affected;
  const char* role;
  const char* layer;
  int hits;
};

void PrintTo(const FixtureCase& value, std::ostream* os) { *os << value.name; }

class TouchFixtures : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(TouchFixtures, OnlyListedRolesAreHit) {
  TestCore core;
  // Without a delay a touch is hit once however long it lasts, so the three frames below give 1 or
  // 0 and nothing in between.
  GameObject* hazard = Hazard(core, TouchProperties(0.0f, GetParam().affected));
  // Attached before the toucher exists, so the start of the contact cannot be missed.
  Recorder<BeginContactEvent> begins(hazard);
  GameObject* toucher = Toucher(core, "toucher", kInside, GetParam().role, GetParam().layer);
  core.Frames(3, kDt);
  // Guards the cases that expect 0 hits: they would also pass if the bodies had never met, so the
  // contact itself has to be proven first.
  ASSERT_FALSE(begins.events.empty()) << "the bodies touch";
  EXPECT_EQ(Hits(toucher), GetParam().hits);
  // A fixture whose role is not listed must not even get an entry. A listed one keeps its single
  // entry while it touches, so the hit count serves as the expected size too.
  EXPECT_EQ(Touch(hazard)->contacts.size(), static_cast<std::size_t>(GetParam().hits));
}

// The list is matched against the toucher's role at any position, and an empty list hits nobody
// rather than everybody.
INSTANTIATE_TEST_SUITE_P(
    Headless, TouchFixtures,
    ::testing::Values(FixtureCase{"ListedRole", "<ACTOR>", "ACTOR", "Actor", 1},
                      FixtureCase{"LaterInTheList", "<NPC, ACTOR>", "ACTOR", "Actor", 1},
                      FixtureCase{"UnlistedRole", "<ACTOR>", "NPC", "Npc", 0},
                      FixtureCase{"EmptyList", "<>", "ACTOR", "Actor", 0}),
    [](const ::testing::TestParamInfo<FixtureCase>& info) { return std::string(info.param.name); });

// --- several touchers -----------------------------------------------------------

TEST(TouchDamage, TwoTouchersAreTimedApart) {
  TestCore core;
  GameObject* hazard = Hazard(core, TouchProperties(0.5f, "<ACTOR>"));
  GameObject* a = Toucher(core, "a", kInside);
  GameObject* b = Toucher(core, "b", kOutside);
  core.Frames(2, kDt);  // a hit at 0
  MoveTo(b, kInsideToo);
  core.Frames(3, kDt);  // b hit at 0.25, a again at 0.625
  EXPECT_EQ(Hits(a), 2);
  EXPECT_EQ(Hits(b), 1);
  MoveTo(a, kOutside);
  // This ends frame 12. b was first hit on frame 3, so its repeats fall on frames 7 and 12. a was
  // last hit on frame 5 and left right after, so its entry outlives the delay and is dropped.
  core.Frames(7, kDt);  // b again at 0.875 and 1.5; a no more
  EXPECT_EQ(Hits(a), 2);
  EXPECT_EQ(Hits(b), 3);
  ASSERT_EQ(Touch(hazard)->contacts.size(), 1u) << "a's contact expired";
  EXPECT_EQ(Touch(hazard)->contacts[0].other.Get(), b);
}

// A destroyed toucher reports no end of contact to the hazard (its handler
// goes first); its contact must not be hit on.
TEST(TouchDamage, ToucherDestroyedWhileTouching) {
  TestCore core;
  // With throwBack on, a hit also works on the toucher's body, so hitting a leftover contact would
  // reach for a body that is gone.
  GameObject* hazard = Hazard(core, TouchProperties(0.5f, "<ACTOR>", {{"throwBack", "1"}}));
  GameObject* doomed = Toucher(core, "doomed", kInside);
  GameObject* other = Toucher(core, "other", kInsideToo);
  core.Frame(kDt);
  EXPECT_EQ(Hits(doomed), 1);
  // Taken while the object is still alive; the raw pointer must not be followed after the removal,
  // whereas this one can be asked whether the object is gone.
  SafeGameObjectPtr watch(doomed);
  core.Remove(doomed);
  // Eleven frames in all with the one above, so other is hit on frames 1, 5 and 10.
  core.Frames(10, kDt);
  EXPECT_FALSE(watch);
  EXPECT_EQ(Hits(other), 3) << "the hazard goes on hitting the one left";
  ASSERT_EQ(Touch(hazard)->contacts.size(), 1u);
  EXPECT_EQ(Touch(hazard)->contacts[0].other.Get(), other);
}

// --- one hit ------------------------------------------------------------------------

TEST(TouchDamage, HitAsksItsRouterAndMayEndTheHazard) {
  TestCore core;
  // Equal bounds turn the random draw into a fixed 7, so the damage can be compared exactly.
  GameObject* hazard = Hazard(core, TouchProperties(0.5f, "<ACTOR>",
                                                    {{"minDamage", "7"},
                                                     {"maxDamage", "7"},
                                                     {"armorPenetration", "2"},
                                                     {"attackAnimation", "bite"},
                                                     {"removeOnDamage", "true"}}));
  // The recorders must be in place before the first frame, because the only hit happens in it and
  // the hazard does not survive the next two.
  Recorder<RequestAttackEvent> requests(hazard);
  Recorder<SetAnimationEvent> animations(hazard);
  Recorder<WWisePlayEvent> sounds(hazard);
  Recorder<StartGameObjectShutdown> shutdowns(hazard);
  GameObject* toucher = Toucher(core, "toucher", kInside);
  Recorder<AttackMessage> attacks(toucher);
  SafeGameObjectPtr watch(hazard);
  core.Frame(kDt);

  // Follows one hit along its way: the hazard asks its own router with RequestAttackEvent, the
  // toucher receives an AttackMessage, and its stats lose the 7 points.
  ASSERT_EQ(requests.events.size(), 1u);
  EXPECT_EQ(requests.events[0].target, toucher);
  EXPECT_FLOAT_EQ(requests.events[0].damage, 7.0f);
  EXPECT_FLOAT_EQ(requests.events[0].attack.armorPenetration, 2.0f);
  EXPECT_EQ(requests.events[0].attackKind, AttackKind::Touch);
  ASSERT_EQ(attacks.events.size(), 1u);
  EXPECT_EQ(attacks.events[0].attackKind, 3);
  EXPECT_FLOAT_EQ(kFullHp - toucher->GetComponent<EntityStatsComponent>()->hp, 7.0f);
  ASSERT_EQ(animations.events.size(), 1u);
  EXPECT_EQ(animations.events[0].animation, "bite");
  EXPECT_FALSE(animations.events[0].loop);
  EXPECT_FALSE(animations.events[0].queue);
  EXPECT_EQ(animations.events[0].track, 0);
  EXPECT_FLOAT_EQ(animations.events[0].mix, -1.0f);
  EXPECT_FLOAT_EQ(animations.events[0].timeScale, 1.0f);
  ASSERT_EQ(sounds.events.size(), 1u);
  EXPECT_EQ(sounds.events[0].eventId, 929552418u);
  EXPECT_EQ(shutdowns.events.size(), 1u);
  // The shutdown is only requested during the hit; the object goes in the frames that follow. From
  // here on the hazard pointer is stale and only watch may be used.
  core.Frames(2, kDt);
  EXPECT_FALSE(watch) << "removeOnDamage: gone after its first hit";
}

// The damage is drawn between the two bounds at every hit; bounds written the
// wrong way round are reported and the draw still lies between them.
TEST(TouchDamage, EachHitDrawsItsDamageBetweenTheBounds) {
  struct Row {
    const char* name;
    float min;
    float max;
    std::size_t errorsPerHit;
  };
  const Row rows[] = {{"in order", 5.0f, 10.0f, 0}, {"reversed", 10.0f, 5.0f, 1}};
  // Enough draws that twenty equal values, which would fail the lowest < highest check, are
  // practically impossible.
  constexpr int kHits = 20;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestCore core;
    GameObject* hazard = Hazard(core, TouchProperties(0.5f, "<ACTOR>",
                                                      {{"minDamage", std::to_string(row.min)},
                                                       {"maxDamage", std::to_string(row.max)}}));
    GameObject* toucher = Toucher(core, "toucher", kOutside);
    Recorder<RequestAttackEvent> requests(hazard);
    // Starts after both objects are built, so only errors logged by the hits themselves are
    // counted.
    test::LogCapture log;
    // Calls the hit directly, with the toucher outside and no frame run, so neither contacts nor
    // dotDelay limit the number of hits.
    for (int i = 0; i < kHits; ++i) Touch(hazard)->HitTarget(toucher);
    ASSERT_EQ(requests.events.size(), static_cast<std::size_t>(kHits));
    float lowest = requests.events[0].damage;
    float highest = lowest;
    for (const auto& request : requests.events) {
      lowest = std::min(lowest, request.damage);
      highest = std::max(highest, request.damage);
    }
    EXPECT_GE(lowest, 5.0f);
    EXPECT_LE(highest, 10.0f);
    EXPECT_LT(lowest, highest) << "a draw per hit, not one bound";
    const auto errors = log.MessagesAtLevel(logging::kError);
    // No errors for ordered bounds and 20 for reversed ones: every draw reports the mistake, not
    // just the first.
    ASSERT_EQ(errors.size(), kHits * row.errorsPerHit);
    for (const auto& error : errors) {
      EXPECT_NE(error.find("Assertion 'min <= max' failed in "), std::string::npos);
      EXPECT_NE(error.find(": invalid random, min > max"), std::string::npos);
    }
  }
}

// --- throw-back -----------------------------------------------------------------------

struct ThrowCase {
  const char* name;
  glm::vec2 offset;  // of the toucher's centre of mass from the hazard, pixels
  bool resetVelocity;
  glm::vec2 velocityBefore;
  glm::vec2 velocityAfter;  // metres per second
};

void PrintTo(const ThrowCase& value, std::ostream* os) { *os << value.name; }

class TouchThrowBack : public ::testing::TestWithParam<ThrowCase> {};

// A kick of 1 against gravity 43 (scale 1) is a velocity change of sqrt(86).
const float kKick = std::sqrt(86.0f);

TEST_P(TouchThrowBack, KicksAwayFromTheHazard) {
  TestCore core;
  // The toucher is spawned first because the hazard is placed relative to its centre of mass,
  // which is known only once the body exists.
  GameObject* toucher = Toucher(core, "toucher", {100.0f, 100.0f}, "ACTOR", "Actor", 1.0f);
  b2Body* body = toucher->GetComponent<PhysicsBodyComponent>()->body;
  const ThrowCase& c = GetParam();
  body->SetLinearVelocity(b2Vec2(c.velocityBefore.x, c.velocityBefore.y));
  const b2Vec2 centre = body->GetWorldCenter();
  // Box2D works in metres, the game's positions are in pixels, 64 to the metre.
  const glm::vec2 centrePixels = glm::vec2(centre.x, centre.y) * 64.0f;
  GameObject* hazard =
      Hazard(core,
             TouchProperties(0.5f, "<ACTOR>",
                             {{"throwBack", "1"},
                              {"knockBack", "5"},
                              {"resetVelocity", c.resetVelocity ? "true" : "false"}}),
             centrePixels - c.offset);
  Recorder<ApplyKnockbackEvent> knocks(toucher);
  // No frame is run between setting the velocity and reading it back, so gravity does not change
  // it and the difference is the kick alone.
  Touch(hazard)->HitTarget(toucher);
  const b2Vec2 v = body->GetLinearVelocity();
  // In the centred case the direction has length zero, and normalising it would divide by zero and
  // put NaN into the body's velocity.
  EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
  EXPECT_NEAR(v.x, c.velocityAfter.x, 1e-3f);
  EXPECT_NEAR(v.y, c.velocityAfter.y, 1e-3f);
  // knockBack is set to 5 above on purpose: the value must not lead to an ApplyKnockbackEvent on
  // this path.
  EXPECT_TRUE(knocks.events.empty()) << "touch damage pushes by throw-back only";
}

// The offset points from the hazard to the toucher and the kick follows it. ResetFirst and
// AddedToTheVelocity differ only in the flag: (0, 5) is either cleared first, leaving (kKick, 0),
// or kept, giving (kKick, 5).
INSTANTIATE_TEST_SUITE_P(
    Headless, TouchThrowBack,
    ::testing::Values(ThrowCase{"ToTheRight", {24.0f, 0.0f}, false, {0, 0}, {kKick, 0}},
                      ThrowCase{"ToTheLeft", {-24.0f, 0.0f}, false, {0, 0}, {-kKick, 0}},
                      ThrowCase{"Upward", {0.0f, 24.0f}, false, {0, 0}, {0, kKick}},
                      ThrowCase{"ResetFirst", {24.0f, 0.0f}, true, {0, 5}, {kKick, 0}},
                      ThrowCase{"AddedToTheVelocity", {24.0f, 0.0f}, false, {0, 5}, {kKick, 5}},
                      // No direction: no kick, and no reset either.
                      ThrowCase{"CentredIsLeftAlone", {0.0f, 0.0f}, true, {0, 5}, {0, 5}}),
    [](const ::testing::TestParamInfo<ThrowCase>& info) { return std::string(info.param.name); });

// --- construction and the shipped trap ------------------------------------------------

TEST(TouchDamage, RequiresTheContactHandlerBefore) {
  TestCore core;
  try {
    // The router is present and the handler is not; the constructor has to throw out of Spawn and
    // name the component it misses.
    core.Spawn("hazard", {{"@DamageRouterComponent", test::fight::RouterProperties()},
                          {"@TouchDamageComponent", TouchProperties(0.5f, "<ACTOR>")}});
    ADD_FAILURE() << "built";
  } catch (const RuntimeError& error) {
    EXPECT_STREQ(error.what(),
                 "'vantorq::TouchDamageComponent::TouchDamageComponent' requests component "
                 "'PhysicsContactHandler', either missing or components specified in wrong order");
  }
}

TEST(TouchDamage, ShippedSpikeTrapHurtsTheRobotStandingInIt) {
  TestCore core;
  core.LoadDefinitions(
      test::ReadWholeFile(test::SourceDir() / "assets/config/entity/combat/damage.vscm"));
  ASSERT_NE(core.Create("SpikeTrap"), nullptr);
  // Uses the test's own touchers against the trap from the game's config file, so role list,
  // damage and delay come from that file and a change there can fail this test.
  GameObject* robot = Toucher(core, "robot", {-40.0f, 4.0f});
  GameObject* enemy = Toucher(core, "enemy", {20.0f, 4.0f}, "NPC", "Npc");
  core.Frame();
  EXPECT_EQ(Hits(robot), 10);
  // With the frame above this makes 47, which at 1/60 s each is 0.78 s: long enough for a second
  // hit of 10, too short for a third.
  core.Frames(46);  // 0.78 s
  EXPECT_EQ(Hits(robot), 20);
  EXPECT_EQ(Hits(enemy), 0) << "enemies walk over it";
}

}  // namespace
}  // namespace vantorq
