// The brawler on the headless enemy world: noticing the player (real rays),
// the surprise, the chase with its jumps, the melee timing and a target that
// dies in the middle of it. Contacts and sensors are injected where the Part
// states a rule; the sight ray runs through the real Box2D world.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <box2d/b2_body.h>

#include "enemytestworld.h"
#include "game/components/fight/damagerouter.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/effects/statuseffects.h"
#include "game/enemies/brawler/brawlerbehaviourcomponent.h"
#include "game/events/fightevents.h"
#include "game/events/physicsevents.h"
#include "game/events/targetevents.h"
#include "game/gameobject/gameobjectlist.h"
#include "logcapture.h"
#include "util/random/easyrandom.h"

namespace vantorq {
namespace brawler_test {

using test::EnemyTestWorld;
using test::EventProbe;
using ::testing::ElementsAre;

constexpr float kDt = 0.125f;

BrawlerBehaviourComponent* Behaviour(GameObject* brawler) {
  return brawler->GetComponent<BrawlerBehaviourComponent>();
}
std::vector<std::string> Names(GameObject* brawler) {
  return enemy::ActionNames(Behaviour(brawler)->GetActionList());
}
bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Sensor contacts as the physics listener reports them to the wall sensor.
void Touch(GameObject* object, FixtureID ownSensor, bool begin = true) {
  if (begin) {
    BeginContactDetailEvent event;
    event.own.fixtureId = ownSensor;
    event.other.fixtureId = FixtureID::WALL;
    object->PostEvent(event);
  } else {
    EndContactDetailEvent event;
    event.own.fixtureId = ownSensor;
    event.other.fixtureId = FixtureID::WALL;
    object->PostEvent(event);
  }
}

// The player's ACTOR fixture touching the brawler, or no longer.
void PlayerContact(GameObject* brawler, GameObject* player, bool begin) {
  if (begin) {
    BeginContactEvent event;
    event.otherObject = ContactObject(player);
    event.ownFixture = FixtureID::NPC;
    event.otherFixture = FixtureID::ACTOR;
    brawler->PostEvent(event);
  } else {
    EndContactEvent event;
    event.otherObject = ContactObject(player);
    event.ownFixture = FixtureID::NPC;
    event.otherFixture = FixtureID::ACTOR;
    brawler->PostEvent(event);
  }
}

// Frames until the chase has begun (the frame that applies the push runs
// the melee for the first time); returns how many frames that took.
int RunUntilChase(EnemyTestWorld& world, GameObject* brawler) {
  for (int frame = 1; frame <= 20; ++frame) {
    world.Frame(kDt);
    if (Has(Names(brawler), "DealDamage")) return frame;
  }
  ADD_FAILURE() << "no chase";
  return 0;
}

// --- noticing ---------------------------------------------------------------------

struct SightCase {
  const char* name;
  glm::vec2 player;  // lower left corner; the brawler stands at (0, 0), centre (24, 48)
  bool wallBetween;
  bool seen;
};

class BrawlerSight : public ::testing::TestWithParam<SightCase> {};

TEST_P(BrawlerSight, SeesThePlayerAlongItsCentreLineWithin600Pixels) {
  EnemyTestWorld world;
  world.AddFloor();
  GameObject* player = world.SpawnPlayer(GetParam().player, 1000.0f, 0.0f);
  if (GetParam().wallBetween) world.AddWall({{300.0f, 0.0f}, {340.0f, 400.0f}});
  // Too slow to walk into or out of sight within the half second.
  GameObject* brawler = world.SpawnEnemy("Brawler", {0, 0}, {{"patrolSpeed", "0"}});
  EventProbe probe(brawler);
  world.Frames(4, kDt);  // the look comes after 0.5 s of waiting
  EXPECT_EQ(probe.Count("seen:"), GetParam().seen ? 1 : 0);
  if (GetParam().seen) {
    EXPECT_EQ(Behaviour(brawler)->GetContext().target.Get(), player);
    world.Frame(kDt);
    EXPECT_THAT(Names(brawler), ElementsAre("Idle", "Patrol", "WaitBehaviour", "Surprised"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrawlerSight,
    ::testing::Values(
        // The ray reaches x = 624; the player's fixture starts at its x.
        SightCase{"right_within", {570.0f, 0.0f}, false, true},
        SightCase{"right_beyond", {630.0f, 0.0f}, false, false},
        // To the left the ray reaches x = -576; the fixture ends 48 px after its x.
        SightCase{"left_within", {-600.0f, 0.0f}, false, true},
        SightCase{"left_beyond", {-680.0f, 0.0f}, false, false},
        SightCase{"through_a_wall", {500.0f, 0.0f}, true, true},
        SightCase{"wholly_above_the_line", {200.0f, 60.0f}, false, false},
        SightCase{"wholly_below_the_line", {200.0f, -200.0f}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Brawler, NoticesOnlyThePlayerAndOnlyOnce) {
  EnemyTestWorld world;
  world.AddFloor();
  GameObject* player = world.SpawnPlayer({2000, 0});
  GameObject* other = world.SpawnEnemy("Brawler", {-2000, 0});
  GameObject* brawler = world.SpawnEnemy("Brawler", {0, 0});
  EventProbe probe(brawler);

  AttackMessage splash;  // another enemy's explosion
  splash.receiver = other;
  brawler->PostEvent(splash);
  brawler->PostEvent(SetTargetEvent(other));
  brawler->PostEvent(SetTargetEvent(nullptr));
  world.Frame(kDt);
  EXPECT_EQ(probe.Count("seen:"), 0);

  AttackMessage shot;
  shot.receiver = player;
  brawler->PostEvent(shot);
  EXPECT_EQ(probe.Count("seen:TestPlayer"), 1);
  brawler->PostEvent(SetTargetEvent(player));
  brawler->PostEvent(shot);
  EXPECT_EQ(probe.Count("seen:"), 1) << "a held target is kept";
}

TEST(Brawler, SurpriseLeadsToTheChaseAfterThreeQuartersOfASecond) {
  EnemyTestWorld world;
  world.AddFloor();
  GameObject* player = world.SpawnPlayer({1500, 0});
  GameObject* brawler = world.SpawnEnemy("Brawler", {0, 0});
  EventProbe probe(brawler);
  brawler->PostEvent(SetTargetEvent(player));
  world.Frame(kDt);
  EXPECT_THAT(probe.Take(), ::testing::IsSupersetOf(
                                {"anim:seen", "dir:1", "sound:3818532960", "seen:TestPlayer"}));
  world.Frames(5, kDt);  // 0.75 s of the surprise's own time at its 6th update
  EXPECT_THAT(Names(brawler), ElementsAre("Idle", "Patrol", "WaitBehaviour", "Surprised"));
  world.Frame(kDt);  // the chase is pushed; the finished surprise goes one update later
  world.Frame(kDt);
  EXPECT_THAT(Names(brawler), ElementsAre("Idle", "Patrol", "WaitBehaviour", "Move", "DealDamage"));
  const std::vector<std::string> chase = probe.Take();
  EXPECT_THAT(chase, ::testing::IsSupersetOf({"sound:3693309784", "anim:run loop", "vfx:RunDust"}));
  // Full speed (4 m/s) on the ground in 0.2 s, towards the player.
  world.Frames(3, kDt);
  EXPECT_NEAR(Behaviour(brawler)->GetContext().body->GetLinearVelocity().x, 4.0f, 0.01f);
}

TEST(Brawler, StunDuringTheSurpriseDelaysTheChaseWhichStartsOnce) {
  EnemyTestWorld world;
  world.AddFloor();
  GameObject* player = world.SpawnPlayer({1500, 0});
  GameObject* brawler = world.SpawnEnemy("Brawler", {0, 0});
  EventProbe probe(brawler);
  brawler->PostEvent(SetTargetEvent(player));
  world.Frames(2, kDt);
  brawler->PostEvent(StunEntityEvent{});
  world.Frames(8, kDt);
  EXPECT_FALSE(Has(Names(brawler), "Move")) << "the stun holds the surprise's clock";
  brawler->PostEvent(StopEntityStunEvent{});
  RunUntilChase(world, brawler);
  world.Frames(8, kDt);
  EXPECT_EQ(probe.Count("anim:seen"), 2) << "the surprise is activated again";
  const auto names = Names(brawler);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Move"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "DealDamage"), 1);
}

// --- jumps ---------------------------------------------------------------------------

struct JumpCase {
  const char* name;
  float playerX;  // the brawler stands at x 0 on the floor
  FixtureID sideSensor;
  int maxJumps;
  bool jumps;
};

class BrawlerWallJump : public ::testing::TestWithParam<JumpCase> {};

TEST_P(BrawlerWallJump, JumpsAtAWallOnTheTargetsSideWhenFarEnough) {
  EnemyTestWorld world;
  world.AddFloor();
  GameObject* player = world.SpawnPlayer({GetParam().playerX, 0}, 1000.0f, 0.0f);
  GameObject* brawler = world.SpawnEnemy(
      "Brawler", {0, 0}, {{"maxJumps", std::to_string(GetParam().maxJumps)}, {"moveSpeed", "0"}});
  if (GetParam().sideSensor != FixtureID::UNUSED) Touch(brawler, GetParam().sideSensor);
  EventProbe probe(brawler);
  brawler->PostEvent(SetTargetEvent(player));
  RunUntilChase(world, brawler);
  EXPECT_EQ(probe.Count("anim:jump track=1 record"), GetParam().jumps ? 1 : 0);
  EXPECT_EQ(probe.Count("vfx:JumpPuff"), GetParam().jumps ? 1 : 0);
  EXPECT_EQ(probe.Count("sound:3027915529"), GetParam().jumps ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrawlerWallJump,
    ::testing::Values(JumpCase{"wall_on_the_right", 200.0f, FixtureID::SENSOR_RIGHT, 2, true},
                      JumpCase{"wall_on_the_left", -200.0f, FixtureID::SENSOR_LEFT, 2, true},
                      JumpCase{"wall_on_the_other_side", 200.0f, FixtureID::SENSOR_LEFT, 2, false},
                      JumpCase{"no_wall", 200.0f, FixtureID::UNUSED, 2, false},
                      JumpCase{"too_close", 126.0f, FixtureID::SENSOR_RIGHT, 2, false},
                      JumpCase{"just_far_enough", 130.0f, FixtureID::SENSOR_RIGHT, 2, true},
                      JumpCase{"no_jumps", 200.0f, FixtureID::SENSOR_RIGHT, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// On its target's very spot the way there is 0 / 0, NaN, which faces Right:
// the brawler sets off to the right, and no NaN reaches its velocity. The
// face it shows is that of the fresh way's x, 0.
TEST(Brawler, OnItsTargetsVerySpotItSetsOffRightWithoutANaN) {
  EnemyTestWorld world;
  world.AddFloor();
  GameObject* player = world.SpawnPlayer({0, 400}, 1000.0f, 0.0f);
  GameObject* brawler =
      world.SpawnEnemy("Brawler", {0, 0}, {{"moveSpeed", "4"}, {"patrolSpeed", "0"}});
  b2Body* body = brawler->GetComponent<PhysicsBodyComponent>()->GetBody();
  // No contact: only the place counts.
  player->GetComponent<PhysicsBodyComponent>()->GetBody()->SetEnabled(false);
  for (int i = 0; i < 16; ++i) world.Frame(kDt);  // at rest on the floor
  world.PlaceOn(player, brawler);
  brawler->PostEvent(SetTargetEvent(player));
  RunUntilChase(world, brawler);
  // The behaviour's updates with the player kept on the very spot (no
  // physics step between them moves the brawler away from it).
  float before = body->GetLinearVelocity().x;
  for (int update = 0; update < 4; ++update) {
    world.PlaceOn(player, brawler);
    ASSERT_EQ(enemy::GetDirectionToTarget(Behaviour(brawler)->GetContext()), glm::vec2(0, 0));
    EventProbe probe(brawler);
    Behaviour(brawler)->Update(kDt);
    const b2Vec2 velocity = body->GetLinearVelocity();
    ASSERT_TRUE(std::isfinite(velocity.x) && std::isfinite(velocity.y)) << update;
    EXPECT_GE(velocity.x, before) << update;
    before = velocity.x;
    EXPECT_EQ(probe.Count("dir:0"), 1) << update;
  }
  EXPECT_FLOAT_EQ(before, 4.0f) << "full speed to the right";
}

TEST(Brawler, JumpsOffALedgeTowardsAHigherTargetEvenWhileStunned) {
  for (const bool above : {true, false}) {
    EnemyTestWorld world;
    world.AddFloor();
    GameObject* player = world.SpawnPlayer({400, above ? 300.0f : -300.0f}, 1000.0f, 0.0f);
    GameObject* brawler = world.SpawnEnemy("Brawler", {0, 0}, {{"moveSpeed", "0"}});
    brawler->PostEvent(SetTargetEvent(player));
    RunUntilChase(world, brawler);
    brawler->PostEvent(StunEntityEvent{});
    world.Frame(kDt);
    EventProbe probe(brawler);
    SensorLeaveWall leave;
    leave.side = BoxBodySensorSides::Bottom;
    brawler->PostEvent(leave);
    leave.side = BoxBodySensorSides::Left;
    brawler->PostEvent(leave);
    EXPECT_EQ(probe.Count("anim:jump"), above ? 1 : 0) << (above ? "above" : "below");
  }
}

TEST(Brawler, JumpsAreRegainedOnePerJumpTimerUpToTheStore) {
  EnemyTestWorld world;
  world.AddFloor();
  GameObject* player = world.SpawnPlayer({400, 300}, 1000.0f, 0.0f);
  GameObject* brawler = world.SpawnEnemy(
      "Brawler", {0, 0}, {{"moveSpeed", "0"}, {"maxJumps", "2"}, {"jumpTimer", "1"}});
  brawler->PostEvent(SetTargetEvent(player));
  RunUntilChase(world, brawler);
  EventProbe probe(brawler);
  SensorLeaveWall leave;
  leave.side = BoxBodySensorSides::Bottom;
  for (int i = 0; i < 3; ++i) brawler->PostEvent(leave);
  EXPECT_EQ(probe.Count("anim:jump"), 2) << "the store holds two";
  // Regained by chase time since the last regain (none yet): 1.0 s is not
  // more than jumpTimer, the next update is.
  world.Frames(7, kDt);
  brawler->PostEvent(leave);
  EXPECT_EQ(probe.Count("anim:jump"), 2);
  world.Frame(kDt);
  brawler->PostEvent(leave);
  brawler->PostEvent(leave);
  EXPECT_EQ(probe.Count("anim:jump"), 3) << "one regained";
}

// --- melee ---------------------------------------------------------------------------

struct MeleeCase {
  const char* name;
  float attackTimer;
  float damageDelay;
  // Frames of the melee (1 = its first update) after which the player's
  // contact begins (+) or ends (-), in order.
  std::vector<int> contacts;
  int frames;
  std::vector<int> hitFrames;
};

class BrawlerMelee : public ::testing::TestWithParam<MeleeCase> {};

TEST_P(BrawlerMelee, HitsLandDamageDelayAfterTheSwingOnWhoeverTouches) {
  const MeleeCase& c = GetParam();
  EnemyTestWorld world;
  world.AddFloor();
  GameObject* player = world.SpawnPlayer({2500, 0});
  GameObject* brawler = world.SpawnEnemy("Brawler", {0, 0},
                                         {{"attackTimer", std::to_string(c.attackTimer)},
                                          {"damageDelay", std::to_string(c.damageDelay)}});
  EventProbe probe(brawler);
  EventProbe victim(player);
  brawler->PostEvent(SetTargetEvent(player));
  RunUntilChase(world, brawler);
  std::vector<int> hits;
  std::size_t next = 0;
  for (int frame = 1; frame <= c.frames; ++frame) {
    if (frame > 1) {
      const int before = probe.Count("attack:");
      world.Frame(kDt);
      if (probe.Count("attack:") > before) hits.push_back(frame);
    }
    while (next < c.contacts.size() && std::abs(c.contacts[next]) == frame) {
      PlayerContact(brawler, player, c.contacts[next] > 0);
      ++next;
    }
  }
  EXPECT_EQ(hits, c.hitFrames);
  for (int hit = 0; hit < static_cast<int>(c.hitFrames.size()); ++hit) {
    EXPECT_EQ(victim.Count("kick:2,1"), static_cast<int>(c.hitFrames.size()))
        << "pushed away from the brawler, to the right";
  }
  if (!c.hitFrames.empty()) {
    EXPECT_EQ(probe.Count("attack:TestPlayer dmg=10 kind=2"), static_cast<int>(c.hitFrames.size()));
    EXPECT_EQ(probe.Count("sound:3317744548"), static_cast<int>(c.hitFrames.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(Timing, BrawlerMelee,
                         ::testing::Values(
                             // Clock = attackTimer + 0.125 x frame. Swing at frame 2 (contact from
                             // frame 1), hit once the clock passes 1.25 + 0.25 (frame 5); the next
                             // swing once it passes 1.625 + 1 (frame 14), hit at frame 17.
                             MeleeCase{"steady_contact", 1.0f, 0.25f, {1}, 20, {5, 17}},
                             // Gone before the hit: no damage; back at frame 6, so a new swing at
                             // frame 7 (nothing was hit, no wait) and its hit at frame 10.
                             MeleeCase{"leaves_before_the_hit", 1.0f, 0.25f, {1, -3, 6}, 12, {10}},
                             // No wait between hits: each swing starts right after the last hit.
                             MeleeCase{"attack_timer_zero", 0.0f, 0.25f, {1}, 13, {5, 9, 13}},
                             MeleeCase{"never_touched", 1.0f, 0.25f, {}, 20, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Brawler, ASwingStopsTheChaseUntilTheAttackAnimationCompletes) {
  EnemyTestWorld world;
  world.AddFloor();
  GameObject* player = world.SpawnPlayer({2500, 0});
  GameObject* brawler = world.SpawnEnemy("Brawler", {0, 0}, {{"damageDelay", "0.5"}});
  EventProbe probe(brawler);
  brawler->PostEvent(SetTargetEvent(player));
  RunUntilChase(world, brawler);
  PlayerContact(brawler, player, true);
  probe.Take();
  world.Frame(kDt);  // the swing
  auto* behaviour = Behaviour(brawler);
  const auto& list = behaviour->GetActionList();
  const auto& actions = list.GetActions();
  auto* move = actions[actions.size() - 2].get();
  EXPECT_TRUE(move->IsBlocked()) << "blocked in the swing's own update";
  world.Frame(kDt);
  world.SendComplete(brawler, "attack");
  world.Frame(kDt);
  EXPECT_FALSE(move->IsBlocked()) << "runs again once the animation completed";
  world.Frames(4, kDt);
  const std::vector<std::string> lines = probe.Take();
  const auto attack = std::find(lines.begin(), lines.end(), "anim:attack");
  const auto run = std::find(attack, lines.end(), "anim:run loop");
  const auto hit = std::find(run, lines.end(), "attack:TestPlayer dmg=10 kind=2");
  EXPECT_NE(attack, lines.end());
  EXPECT_NE(run, lines.end()) << "the chase resumed before the late hit";
  EXPECT_NE(hit, lines.end()) << "the hit still lands damageDelay after the swing";
}

// The player dies of the hit; the chase ends and the brawler waits again,
// without ever touching the destroyed player (ASan watches).
TEST(Brawler, TargetThatDiesMidAttackEndsTheChase) {
  EnemyTestWorld world;
  world.AddFloor();
  GameObject* player = world.SpawnPlayer({2500, 0}, 5.0f);
  GameObject* brawler = world.SpawnEnemy("Brawler", {0, 0}, {{"damageDelay", "0.125"}});
  brawler->PostEvent(SetTargetEvent(player));
  RunUntilChase(world, brawler);
  PlayerContact(brawler, player, true);
  world.Frames(3, kDt);
  EXPECT_EQ(world.GetGameObjectList().FindGameObjectByName("TestPlayer"), nullptr);
  EXPECT_FALSE(Behaviour(brawler)->GetContext().target);
  // The melee finishes first (its swing still blocks the chase), then the
  // chase; each leaves the list one update after it finished.
  world.Frames(4, kDt);
  ASSERT_THAT(Names(brawler), ElementsAre("Idle", "Patrol", "WaitBehaviour"));
  auto* wait =
      static_cast<enemy::brawler::WaitBehaviour*>(Behaviour(brawler)->GetActionList().Back());
  EXPECT_FALSE(wait->GetCurrentSubAction()->IsPaused()) << "waiting goes on where it stood";

  // A new player is noticed again.
  GameObject* second = world.SpawnPlayer({200, 0});
  brawler->PostEvent(SetTargetEvent(second));
  EXPECT_EQ(Behaviour(brawler)->GetContext().target.Get(), second);
}

TEST(Brawler, PatrolTurnsAtWallsAndShowsItsWalkEffect) {
  EnemyTestWorld world;
  world.AddFloor();
  GameObject* brawler = nullptr;
  // A seed whose first pick is the patrol.
  for (std::uint32_t seed = 1; seed < 50 && brawler == nullptr; ++seed) {
    random::GetThreadEngine().seed(seed);
    GameObject* candidate = world.SpawnEnemy("Brawler", {0, 0});
    auto* wait =
        static_cast<enemy::brawler::WaitBehaviour*>(Behaviour(candidate)->GetActionList().Back());
    if (wait->GetCurrentSubAction()->GetActionName() == "Patrol")
      brawler = candidate;
    else
      world.Remove(candidate);
  }
  ASSERT_NE(brawler, nullptr);
  EventProbe probe(brawler);
  world.Frame(kDt);
  EXPECT_EQ(probe.Count("sound:2794412846"), 1);
  // Asked for when the patrol was resumed at creation; shown by the feedback.
  const auto* dust = world.GetGameObjectList().FindGameObjectByName("WalkDust");
  ASSERT_NE(dust, nullptr);
  EXPECT_EQ(probe.Count("vfx:WalkDust"), 0) << "one walk effect at a time";
  SensorTouchWall wall;
  wall.side = BoxBodySensorSides::Right;
  brawler->PostEvent(wall);
  world.Frame(kDt);
  EXPECT_NEAR(Behaviour(brawler)->GetContext().body->GetLinearVelocity().x, -1.5f, 0.001f);
  wall.side = BoxBodySensorSides::Bottom;
  probe.Take();
  brawler->PostEvent(wall);
  EXPECT_THAT(probe.Take(), ElementsAre("dir:-1")) << "floor contact re-sends the facing";
}

TEST(Brawler, SubActionPeriodsLastThreeToSevenSeconds) {
  EnemyTestWorld world;
  GameObject* brawler = world.SpawnEnemy("Brawler", {0, 0});
  auto* wait =
      static_cast<enemy::brawler::WaitBehaviour*>(Behaviour(brawler)->GetActionList().Back());
  for (std::uint32_t seed = 0; seed < 200; ++seed) {
    random::GetThreadEngine().seed(seed);
    const auto [action, duration] = wait->PickSubAction();
    EXPECT_GE(duration, 3.0f);
    EXPECT_LT(duration, 7.0f);
    EXPECT_TRUE(action->GetActionName() == "Idle" || action->GetActionName() == "Patrol");
  }
}

}  // namespace brawler_test
}  // namespace vantorq
