// The hercules's charge, dash and contact damage and the odin's flight and
// firing cycle on the headless enemy world (real Box2D, real rays): the
// surprise and its stun, the dash conditions, the hit rules, the hover
// point, the firing-position search and the turn towards the player.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "enemytestworld.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/effects/statuseffects.h"
#include "game/enemies/hercules/herculesbehaviourcomponent.h"
#include "game/enemies/odin/odinbehaviourcomponent.h"
#include "game/events/physicsevents.h"
#include "game/events/targetevents.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "graphics/scenegraph/transform.h"
#include "logcapture.h"
#include "util/random/easyrandom.h"

namespace vantorq {
namespace hercules_odin_test {

using test::EnemyTestWorld;
using test::EventProbe;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

constexpr float kDt = 1.0f / 16.0f;

template <typename C>
std::vector<std::string> NamesOf(GameObject* object) {
  return enemy::ActionNames(object->GetComponent<C>()->GetActionList());
}
std::vector<std::string> Hercules(GameObject* object) {
  return NamesOf<HerculesBehaviourComponent>(object);
}
int CountOf(const std::vector<std::string>& names, const std::string& name) {
  return static_cast<int>(std::count(names.begin(), names.end(), name));
}
b2Body* BodyOf(GameObject* object) {
  return object->GetComponent<PhysicsBodyComponent>()->GetBody();
}

void Touch(GameObject* enemy, GameObject* other, bool begin) {
  if (begin) {
    BeginContactEvent event;
    event.otherObject = ContactObject(other);
    event.otherFixture = FixtureID::ACTOR;
    enemy->PostEvent(event);
  } else {
    EndContactEvent event;
    event.otherObject = ContactObject(other);
    event.otherFixture = FixtureID::ACTOR;
    enemy->PostEvent(event);
  }
}

// Frames until the chase runs (the surprise is 0.75 s); false when it never does.
// The probe's lines that start with one of the prefixes.
std::vector<std::string> Only(EventProbe& probe, std::vector<std::string> prefixes) {
  std::vector<std::string> kept;
  for (const std::string& line : probe.Take()) {
    for (const std::string& prefix : prefixes)
      if (line.rfind(prefix, 0) == 0) kept.push_back(line);
  }
  return kept;
}

bool StartChase(EnemyTestWorld& world, GameObject* hercules, GameObject* player) {
  hercules->PostEvent(SetTargetEvent(player));
  for (int i = 0; i < 30; ++i) {
    world.Frame(kDt);
    if (CountOf(Hercules(hercules), "Surprised") == 0 && CountOf(Hercules(hercules), "Move") == 1)
      return true;
  }
  return false;
}

// --- hercules -----------------------------------------------------------------------

TEST(Hercules, TheSurpriseEndsInTheChaseWithItsSoundTwiceAndTheActionsInOrder) {
  EnemyTestWorld world;
  world.AddFloor();
  GameObject* player = world.SpawnPlayer({1500, 0});
  GameObject* hercules = world.SpawnEnemy("Hercules", {0, 0}, {{"moveSpeed", "0"}});
  EventProbe probe(hercules);
  ASSERT_TRUE(StartChase(world, hercules, player));
  world.Frame(kDt);
  EXPECT_EQ(probe.Count("sound:4244394508"), 2);
  EXPECT_EQ(probe.Count("anim:chase loop"), 2);
  EXPECT_EQ(probe.Count("anim:seen"), 1);
  EXPECT_THAT(Hercules(hercules), ElementsAre("Idle", "Patrol", "WaitBehaviour", "Move",
                                              "DealDamage", "AttackBehaviour"));
}

// A stun in the surprise activates it again when it ends: one set of chase
// actions all the same, and the player touching it then is hit once.
TEST(Hercules, AStunDuringTheSurpriseLeavesOneSetOfChaseActions) {
  EnemyTestWorld world;
  world.AddFloor();
  GameObject* player = world.SpawnPlayer({1500, 0});
  GameObject* hercules = world.SpawnEnemy("Hercules", {0, 0}, {{"moveSpeed", "0"}});
  EventProbe probe(hercules);
  hercules->PostEvent(SetTargetEvent(player));
  world.Frame(kDt);
  world.Frame(kDt);
  hercules->PostEvent(StunEntityEvent{});
  world.Frame(kDt);
  hercules->PostEvent(StopEntityStunEvent{});
  for (int i = 0; i < 20; ++i) world.Frame(kDt);
  const auto names = Hercules(hercules);
  EXPECT_EQ(CountOf(names, "Move"), 1);
  EXPECT_EQ(CountOf(names, "DealDamage"), 1);
  EXPECT_EQ(CountOf(names, "AttackBehaviour"), 1);
  probe.Take();
  Touch(hercules, player, true);
  world.Frame(kDt);
  EXPECT_EQ(probe.Count("attack:TestPlayer"), 1);
}

// Whether one AttackBehaviour update queues the charge: the player floats
// where it is put (dx, dy from the hercules's origin).
TEST(Hercules, QueuesADashOnlyForALevelPlayerInRangeWhileGroundedAndNotTouching) {
  struct Case {
    const char* name;
    float dx, dy;
    bool touching, airborne, dashes;
  };
  const Case cases[] = {
      {"in range, 63 px higher", 300.0f, 63.0f, false, false, true},
      {"left side", -300.0f, 0.0f, false, false, true},
      {"64.5 px higher", 300.0f, 64.5f, false, false, false},
      {"300.5 px away", 300.5f, 0.0f, false, false, false},
      {"touching", 200.0f, 0.0f, true, false, false},
      {"airborne", 200.0f, 0.0f, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnemyTestWorld world;
    world.AddFloor();
    const float y = c.airborne ? 300.0f : 0.0f;
    GameObject* player = world.SpawnPlayer({c.dx, y + 500.0f}, 1000.0f, 0.0f);
    GameObject* hercules =
        world.SpawnEnemy("Hercules", {0, y}, {{"moveSpeed", "0"}, {"patrolSpeed", "0"}},
                         {{"gravityScale", c.airborne ? "0" : "1"}});
    // Kept at the offset from wherever the hercules stands.
    auto place = [&] {
      const glm::vec2 at = enemy::WorldPosition(hercules) + glm::vec2{c.dx, c.dy};
      BodyOf(player)->SetTransform({at.x / 64.0f, at.y / 64.0f}, 0.0f);
      player->GetTransform()->SetPosition(at);
    };
    place();
    world.Frame(kDt);
    hercules->PostEvent(SetTargetEvent(player));
    place();
    world.Frame(kDt);  // the surprise creates the attack behaviour
    if (c.touching) Touch(hercules, player, true);
    for (int i = 0; i < 16; ++i) {  // 1 s: the chase runs
      place();
      world.Frame(kDt);
    }
    EXPECT_EQ(CountOf(Hercules(hercules), "Dazed"), c.dashes ? 1 : 0);
  }
}

TEST(Hercules, ChargesDashesEightHundredPixelsStopsDeadAndIsDazedThenChasesAgain) {
  EnemyTestWorld world;
  world.AddFloor();
  GameObject* player = world.SpawnPlayer({250, 400}, 1000.0f, 0.0f);  // out of the way
  GameObject* hercules =
      world.SpawnEnemy("Hercules", {0, 0}, {{"moveSpeed", "0"}, {"dashSpeed", "20"}});
  b2Body* body = BodyOf(hercules);
  world.Frame(kDt);
  BodyOf(player)->SetTransform({250.0f / 64.0f, 0.0f}, 0.0f);
  BodyOf(player)->SetEnabled(false);  // level with it, but no collision
  EventProbe probe(hercules);
  hercules->PostEvent(SetTargetEvent(player));
  std::vector<std::string> phases;
  float dashStartX = 0.0f;
  float maxX = -1.0f;
  for (int i = 0; i < 60; ++i) {
    world.Frame(kDt);
    const auto names = Hercules(hercules);
    const std::string top = names.back();
    if (phases.empty() || phases.back() != top) {
      phases.push_back(top);
      if (top == "Dash") {
        auto& list = hercules->GetComponent<HerculesBehaviourComponent>()->GetActionList();
        dashStartX = dynamic_cast<enemy::hercules::DashAction*>(list.Back())->GetEndX() - 800.0f;
      }
      if (top == "Dazed") {
        EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 0.0f);
        EXPECT_FLOAT_EQ(body->GetLinearVelocity().y, 0.0f) << "the end of the dash stops it dead";
      }
    }
    maxX = std::max(maxX, body->GetPosition().x * 64.0f);
  }
  EXPECT_THAT(phases, ElementsAre("Surprised", "AttackBehaviour", "Charge", "Dash", "Dazed",
                                  "AttackBehaviour"));
  // 800 px at 1280 px/s: it stops in the frame it passes the end x (80 px a frame).
  EXPECT_GE(maxX - dashStartX, 800.0f);
  EXPECT_LE(maxX - dashStartX, 880.0f);
  const auto lines = probe.Take();
  EXPECT_THAT(lines, Contains("anim:charge"));
  EXPECT_THAT(lines, Contains("sound:465585985"));
  EXPECT_THAT(lines, Contains("anim:dash loop"));
  EXPECT_THAT(lines, Contains("vfx:DashStreak"));
  EXPECT_THAT(lines, Contains("vfx:ChargeGlow"));
  EXPECT_GE(std::count(lines.begin(), lines.end(), "stopvfx"), 2) << "both effects stopped";
  EXPECT_THAT(lines, Contains("anim:dazed loop"));
  EXPECT_THAT(lines, Contains("anim:chase loop")) << "the chase starts again after the daze";
}

// A player on the hercules's very spot: the way there is 0 / 0, NaN, which
// faces Right. The charge faces right and the dash runs its 800 pixels to
// the right; no NaN reaches a velocity.
TEST(Hercules, APlayerOnItsVerySpotIsChargedAndDashedAtToTheRight) {
  EnemyTestWorld world;
  world.AddFloor();
  GameObject* player = world.SpawnPlayer({0, 400}, 1000.0f, 0.0f);
  GameObject* hercules = world.SpawnEnemy(
      "Hercules", {0, 0}, {{"moveSpeed", "0"}, {"patrolSpeed", "0"}, {"dashSpeed", "20"}});
  BodyOf(player)->SetEnabled(false);              // no contact: only the place counts
  for (int i = 0; i < 16; ++i) world.Frame(kDt);  // at rest on the floor
  world.PlaceOn(player, hercules);
  world.Frame(kDt);
  EventProbe probe(hercules);
  hercules->PostEvent(SetTargetEvent(player));
  const float startX = enemy::WorldPosition(hercules).x;
  std::vector<std::string> phases;
  float furthest = startX;
  for (int i = 0; i < 40; ++i) {
    world.PlaceOn(player, hercules);
    world.Frame(kDt);
    const b2Vec2 velocity = BodyOf(hercules)->GetLinearVelocity();
    ASSERT_TRUE(std::isfinite(velocity.x) && std::isfinite(velocity.y)) << "frame " << i;
    const std::string top = Hercules(hercules).back();
    if (phases.empty() || phases.back() != top) phases.push_back(top);
    if (top == "Dash") {
      auto& list = hercules->GetComponent<HerculesBehaviourComponent>()->GetActionList();
      EXPECT_FLOAT_EQ(dynamic_cast<enemy::hercules::DashAction*>(list.Back())->GetEndX(),
                      startX + 800.0f);
    }
    furthest = std::max(furthest, enemy::WorldPosition(hercules).x);
  }
  EXPECT_THAT(phases, ::testing::IsSupersetOf({"Charge", "Dash", "Dazed"}));
  EXPECT_GT(furthest, startX + 750.0f) << "the dash ran to the right";
  const std::vector<std::string> sent = probe.Take();
  EXPECT_THAT(sent, Contains("dir:1"));
  EXPECT_THAT(sent, Not(Contains("dir:-1")));
}

TEST(Hercules, AStunRemovesTheChargeAndTheDashAndDazeBehindIt) {
  EnemyTestWorld world;
  world.AddFloor();
  GameObject* player = world.SpawnPlayer({250, 0}, 1000.0f, 0.0f);
  GameObject* hercules = world.SpawnEnemy("Hercules", {0, 0}, {{"moveSpeed", "0"}});
  world.Frame(kDt);
  ASSERT_TRUE(StartChase(world, hercules, player));
  world.Frame(kDt);
  world.Frame(kDt);
  ASSERT_EQ(Hercules(hercules).back(), "Charge");
  hercules->PostEvent(StunEntityEvent{});
  world.Frame(kDt);
  world.Frame(kDt);
  hercules->PostEvent(StopEntityStunEvent{});
  world.Frame(kDt);
  world.Frame(kDt);
  EXPECT_THAT(Hercules(hercules), ElementsAre("Idle", "Patrol", "WaitBehaviour", "Move",
                                              "DealDamage", "AttackBehaviour"));
}

// Walking off a ledge towards a higher player jumps while the chase is not
// blocked, the surprise included (the chase waits paused, not blocked); a
// charge blocks the chase and keeps the hercules on the ground.
TEST(Hercules, JumpsOffALedgeTowardsAHigherPlayerUnlessTheChaseIsBlocked) {
  using Names = std::vector<std::string>;
  struct Case {
    const char* name;
    glm::vec2 player;  // from the hercules
    bool (*reached)(const Names&);
    bool jumps;
  };
  const Case cases[] = {
      {"surprised",
       {1500.0f, 400.0f},
       [](const Names& n) { return CountOf(n, "Surprised") == 1 && CountOf(n, "Move") == 1; },
       true},
      {"chasing",
       {1500.0f, 400.0f},
       [](const Names& n) { return CountOf(n, "Surprised") == 0 && CountOf(n, "Move") == 1; },
       true},
      {"charging", {250.0f, 63.0f}, [](const Names& n) { return n.back() == "Charge"; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnemyTestWorld world;
    world.AddFloor();
    GameObject* player = world.SpawnPlayer(c.player, 1000.0f, 0.0f);
    GameObject* hercules = world.SpawnEnemy("Hercules", {0, 0}, {{"moveSpeed", "0"}});
    world.Frame(kDt);
    hercules->PostEvent(SetTargetEvent(player));
    for (int i = 0; i < 30 && !c.reached(Hercules(hercules)); ++i) world.Frame(kDt);
    ASSERT_TRUE(c.reached(Hercules(hercules))) << ::testing::PrintToString(Hercules(hercules));
    EventProbe probe(hercules);
    SensorLeaveWall ledge;
    ledge.side = BoxBodySensorSides::Bottom;
    hercules->PostEvent(ledge);
    EXPECT_EQ(probe.Count("sound:3027915529"), c.jumps ? 1 : 0);
    EXPECT_EQ(BodyOf(hercules)->GetLinearVelocity().y > 0.0f, c.jumps);
  }
}

// The hit rules on one touching player: what each DealDamage update sends.
TEST(Hercules, HitsAtFirstContactThenEveryCooldownWithAKick) {
  EnemyTestWorld world;
  world.AddFloor();
  GameObject* player = world.SpawnPlayer({1500, 0}, 100000.0f, 0.0f);
  GameObject* hercules =
      world.SpawnEnemy("Hercules", {0, 0}, {{"moveSpeed", "0"}, {"startDashRange", "0"}});
  EventProbe probe(hercules);
  EventProbe kicks(player);
  ASSERT_TRUE(StartChase(world, hercules, player));
  probe.Take();
  Touch(hercules, player, true);
  world.Frame(kDt);
  EXPECT_THAT(Only(probe, {"attack:", "vfx:"}),
              ElementsAre("attack:TestPlayer dmg=10 kind=2", "vfx:HitSpark"));
  EXPECT_EQ(kicks.Count("kick:"), 0) << "no kick at the first contact";
  for (int i = 0; i < 8; ++i) world.Frame(kDt);  // 0.5 s
  EXPECT_THAT(Only(probe, {"attack:", "vfx:"}),
              ElementsAre("attack:TestPlayer dmg=10 kind=2", "vfx:DashHit"));
  EXPECT_THAT(Only(kicks, {"kick:"}), ElementsAre("kick:0,2"))
      << "a standing hercules kicks straight up";
  // Leaving and touching again before the cooldown: no hit at once.
  Touch(hercules, player, false);
  world.Frame(kDt);
  Touch(hercules, player, true);
  world.Frame(kDt);
  EXPECT_EQ(probe.Count("attack:"), 0);
  // A stun drops the hits while it lasts.
  hercules->PostEvent(StunEntityEvent{});
  for (int i = 0; i < 10; ++i) world.Frame(kDt);
  EXPECT_EQ(probe.Count("attack:"), 0);
}

TEST(Hercules, ForgetsATouchingObjectThatIsDestroyed) {
  EnemyTestWorld world;
  world.AddFloor();
  GameObject* player = world.SpawnPlayer({1500, 0}, 100000.0f, 0.0f);
  GameObject* hercules =
      world.SpawnEnemy("Hercules", {0, 0}, {{"moveSpeed", "0"}, {"startDashRange", "0"}});
  ASSERT_TRUE(StartChase(world, hercules, player));
  GameObject* other = world.Create("TestPlayer", {-1000, 0});
  EventProbe probe(hercules);
  Touch(hercules, other, true);
  world.Frame(kDt);
  EXPECT_EQ(probe.Count("attack:"), 1);
  world.Remove(other);
  probe.Take();
  for (int i = 0; i < 20; ++i) world.Frame(kDt);  // several cooldowns
  EXPECT_EQ(probe.Count("attack:"), 0);
  EXPECT_EQ(
      hercules->GetComponent<HerculesBehaviourComponent>()->GetActionList().GetActions().size(),
      6u);
}

TEST(Hercules, ASlowHalvesChaseAndPatrolSpeedButNotTheDash) {
  EnemyTestWorld world;
  GameObject* hercules = world.SpawnEnemy("Hercules", {0, 0});
  auto* component = hercules->GetComponent<HerculesBehaviourComponent>();
  statsystem::CommonMovementStats stats;
  stats.speedModifier = 0.5f;
  hercules->PostEvent(StatsChangedEvent::Make(statsystem::StatsKind::Movement, stats));
  EXPECT_FLOAT_EQ(component->GetContext().moveSpeed, 2.0f);
  EXPECT_FLOAT_EQ(component->GetContext().patrolSpeed, 0.75f);
  EXPECT_FLOAT_EQ(component->GetContext().dashSpeed, 10.0f);
}

// --- odin ---------------------------------------------------------------------------

using enemy::odin::AttackAction;
using enemy::odin::FindAttackPosAction;

std::vector<std::string> Odin(GameObject* object) {
  return NamesOf<OdinBehaviourComponent>(object);
}
glm::vec2 PixelsOf(b2Body* body) {
  return {body->GetPosition().x * 64.0f, body->GetPosition().y * 64.0f};
}
template <typename A>
A* Top(GameObject* odin) {
  auto& list = odin->GetComponent<OdinBehaviourComponent>()->GetActionList();
  return dynamic_cast<A*>(list.Back());
}

TEST(Odin, FliesUpTo400PixelsAboveTheFloorThenBobs) {
  EnemyTestWorld world;
  world.AddFloor();
  GameObject* odin = world.SpawnEnemy("Odin", {100, 150});
  EventProbe probe(odin);
  b2Body* body = BodyOf(odin);
  int arrivedAt = -1;
  for (int i = 0; i < 40 && arrivedAt < 0; ++i) {
    world.Frame(kDt);
    if (probe.Count("anim:idle")) arrivedAt = i;
    // Straight up, at most 5 units/s (320 px/s).
    EXPECT_FLOAT_EQ(PixelsOf(body).x, 100.0f);
  }
  ASSERT_GE(arrivedAt, 0) << "never arrived";
  EXPECT_NEAR(PixelsOf(body).y, 400.0f, 0.64f);
  EXPECT_GE(arrivedAt, static_cast<int>(250.0f / 320.0f / kDt) - 1) << "no faster than moveSpeed";
  float low = 1e9f, high = -1e9f;
  for (int i = 0; i < 80; ++i) {  // 5 s: more than one bob at 1.5 rad/s
    world.Frame(kDt);
    low = std::min(low, PixelsOf(body).y);
    high = std::max(high, PixelsOf(body).y);
  }
  EXPECT_NEAR(high, 430.0f, 0.5f);
  EXPECT_NEAR(low, 370.0f, 0.5f);
}

TEST(Odin, WithoutAFloorItLogsAndHoversWhereItIs) {
  EnemyTestWorld world;
  test::LogCapture log;
  GameObject* odin = world.SpawnEnemy("Odin", {100, 150});
  for (int i = 0; i < 10; ++i) world.Frame(kDt);
  EXPECT_TRUE(log.Contains("Assertion '!wallQuery.Empty()' failed in "));
  EXPECT_TRUE(log.Contains(": floor query should never be empty"));
  EXPECT_NEAR(PixelsOf(BodyOf(odin)).y, 150.0f, 30.5f);
}

TEST(Odin, SetTargetStartsTheCycleOnlyForThePlayer) {
  EnemyTestWorld world;
  world.AddFloor();
  GameObject* player = world.SpawnPlayer({0, 0});
  GameObject* other = world.Create("TestPlayer", {-500, 0});
  GameObject* odin = world.SpawnEnemy("Odin", {0, 100}, {{"attackRange", "2000"}});
  world.Frame(kDt);
  odin->PostEvent(SetTargetEvent(other));
  world.Frame(kDt);
  EXPECT_THAT(Odin(odin), ElementsAre("WaitForTarget"));
  odin->PostEvent(SetTargetEvent(player));
  world.Frame(kDt);
  EXPECT_THAT(Odin(odin), ElementsAre("WaitForTarget", "FindAttackPosAction"));
}

// A player without a body cannot be aimed at: refused with no half-set
// target, so the real player is still taken afterwards.
TEST(Odin, APlayerWithoutABodyIsRefusedAndTheRealOneStillTaken) {
  EnemyTestWorld world;
  world.AddFloor();
  GameObject* odin = world.SpawnEnemy("Odin", {0, 100}, {{"attackRange", "2000"}});
  GameObject* ghost = world.SpawnNamed("WalkDust", "ghost", {300, 0});
  GlobalObjectRegistry::Get().player.Watch(ghost);
  world.Frame(kDt);
  test::LogCapture log;
  EXPECT_NO_THROW(odin->PostEvent(SetTargetEvent(ghost)));
  world.Frame(kDt);
  EXPECT_TRUE(log.Contains("requests component 'PhysicsBodyComponent'"));
  EXPECT_FALSE(odin->GetComponent<OdinBehaviourComponent>()->GetContext().target);
  EXPECT_THAT(Odin(odin), ElementsAre("WaitForTarget"));
  GameObject* player = world.SpawnPlayer({0, 0});
  odin->PostEvent(SetTargetEvent(player));
  world.Frame(kDt);
  EXPECT_THAT(Odin(odin), ElementsAre("WaitForTarget", "FindAttackPosAction"));
}

// The line of fire from the player's body centre: a wall on the line rejects
// the point whichever side it is on; rays ignore other fixtures.
TEST(Odin, LineOfSightTable) {
  EnemyTestWorld world;
  world.AddFloor();
  world.AddWall({{300.0f, 100.0f}, {340.0f, 600.0f}});
  GameObject* player = world.SpawnPlayer({0, 0}, 1000.0f, 0.0f);
  GameObject* odin = world.SpawnEnemy("Odin", {0, 100}, {{"attackRange", "2000"}});
  odin->PostEvent(SetTargetEvent(player));
  world.Frame(kDt);
  auto* search = Top<FindAttackPosAction>(odin);
  ASSERT_NE(search, nullptr);
  struct Case {
    glm::vec2 point;
    bool visible;
  };
  const Case cases[] = {{{200, 300}, true}, {{500, 300}, false}, {{-500, 300}, true},
                        {{320, 50}, true},  {{320, 300}, false}, {{600, 90}, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(search->HasLineOfSight(c.point), c.visible) << c.point.x << "," << c.point.y;
  }
}

// Every position the search gives lies in the upper 60 % of the view, within
// attackRange of the player and with a free line; with a range nothing in
// the view can meet, the search gives none and the cycle ends.
TEST(Odin, FiringPositionsMeetRangeViewAndLine) {
  EnemyTestWorld world;
  world.AddFloor();
  world.AddWall({{500.0f, 150.0f}, {540.0f, 2000.0f}});
  GameObject* player = world.SpawnPlayer({0, 0}, 1000.0f, 0.0f);
  GameObject* odin = world.SpawnEnemy("Odin", {-600, 100}, {{"attackRange", "700"}});
  odin->PostEvent(SetTargetEvent(player));
  world.Frame(kDt);
  auto* search = Top<FindAttackPosAction>(odin);
  ASSERT_NE(search, nullptr);
  const glm::vec4 view = world.GetCamera().GetViewRect();
  const glm::vec2 t = enemy::WorldPosition(player);
  for (int i = 0; i < 200; ++i) {
    const auto p = search->SearchAttackPos();
    ASSERT_TRUE(p.has_value());
    EXPECT_LE(glm::length(*p - t), 700.0f);
    EXPECT_GE(p->y, view.y + view.w / 2.5f);
    EXPECT_LE(p->y, view.y + view.w);
    EXPECT_GE(p->x, view.x);
    EXPECT_LE(p->x, view.x + view.z);
    EXPECT_TRUE(search->HasLineOfSight(*p));
  }
  auto* component = odin->GetComponent<OdinBehaviourComponent>();
  component->GetContext().attackRange = 1.0f;
  component->GetContext().hoverPosition = {1000.0f, 300.0f};  // behind the wall
  EXPECT_FALSE(search->SearchAttackPos().has_value());
}

// Past 50 attempts, with the current position out of the line of fire and a
// candidate accepted before, the search draws on until the next acceptance
// instead of settling: some searches take more than 50 candidates, and every
// position given is usable (a search with nothing accepted in its first 50
// gives none). About 3 % of the candidate area is usable.
TEST(Odin, PastFiftyAttemptsWithACandidateItDrawsOn) {
  EnemyTestWorld world;
  world.AddFloor();
  const glm::vec4 view = world.GetCamera().GetViewRect();
  const glm::vec2 low{view.x, view.y + view.w / 2.5f};
  const glm::vec2 high{view.x + view.z, view.y + view.w};
  const glm::vec2 centre = (low + high) * 0.5f;
  const float range = std::sqrt(0.03f * (high.x - low.x) * (high.y - low.y) / 3.1415927f);
  // Between the usable disc and the current position.
  world.AddWall(
      {{centre.x + range + 20.0f, low.y - 200.0f}, {centre.x + range + 60.0f, high.y + 200.0f}});
  GameObject* player = world.SpawnPlayer(centre, 1000.0f, 0.0f);
  GameObject* odin = world.SpawnEnemy("Odin", {centre.x, 100.0f}, {{"attackRange", "2000"}});
  odin->PostEvent(SetTargetEvent(player));
  world.Frame(kDt);
  auto* search = Top<FindAttackPosAction>(odin);
  ASSERT_NE(search, nullptr);
  auto& context = odin->GetComponent<OdinBehaviourComponent>()->GetContext();
  context.attackRange = range;
  context.hoverPosition = {centre.x + range + 300.0f, centre.y};
  ASSERT_FALSE(search->HasLineOfSight(context.hoverPosition));
  const glm::vec2 t = enemy::WorldPosition(player);
  random::Engine& engine = random::GetThreadEngine();
  engine.seed(80u);
  int longest = 0;
  for (int i = 0; i < 500; ++i) {
    random::Engine before = engine;
    const auto p = search->SearchAttackPos();
    if (p.has_value()) {
      EXPECT_LE(glm::length(*p - t), range + 0.01f);
      EXPECT_TRUE(search->HasLineOfSight(*p));
    }
    // Each candidate takes two draws of the engine.
    int draws = 0;
    while (before != engine && draws < 100000) {
      before();
      ++draws;
    }
    longest = std::max(longest, draws / 2);
  }
  EXPECT_GT(longest, 50);
}

TEST(Odin, TurnsTowardsThePlayerWithoutOvershootFiresAndCoolsDown) {
  struct Case {
    const char* name;
    glm::vec2 player;   // relative to the firing position
    float bodyAngle;    // once aimed
    int turningFrames;  // frames before the attack animation
  };
  const Case cases[] = {
      {"straight below", {0.0f, -400.0f}, 0.0f, 0},
      {"to the right", {600.0f, 0.0f}, 1.5707964f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnemyTestWorld world;
    world.AddFloor();
    GameObject* player = world.SpawnPlayer({0, 200}, 1000.0f, 0.0f);
    GameObject* odin = world.SpawnEnemy("Odin", {-600, 300}, {{"attackRange", "5000"}});
    odin->PostEvent(SetTargetEvent(player));
    world.Frame(kDt);
    // The firing position: where the case puts the player relative to it.
    auto& context = odin->GetComponent<OdinBehaviourComponent>()->GetContext();
    const glm::vec2 firing = glm::vec2{0.0f, 200.0f} - c.player;
    context.hoverPosition = firing;
    BodyOf(odin)->SetTransform({firing.x / 64.0f, firing.y / 64.0f}, 0.0f);
    EventProbe probe(odin);
    int frames = 0;
    while (Top<AttackAction>(odin) == nullptr && frames++ < 5) world.Frame(kDt);
    ASSERT_NE(Top<AttackAction>(odin), nullptr);
    int turning = 0;
    while (probe.Count("anim:attack") == 0 && turning < 40) {
      world.Frame(kDt);
      ++turning;
    }
    auto* attack = Top<AttackAction>(odin);
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->GetAimAngle(), attack->GetTargetAngle()) << "lands exactly";
    EXPECT_NEAR(BodyOf(odin)->GetAngle(), c.bodyAngle, 0.02f);
    if (c.turningFrames == 0) {
      EXPECT_EQ(turning, 0) << "no turn: the attack plays in the first update";
    } else {
      EXPECT_GT(turning, 0);
    }
    probe.Take();
    world.SendEvent(odin, "attack_start");
    world.SendEvent(odin, "attack_end");
    world.SendComplete(odin, "attack");
    for (int i = 0; i < 40 && Top<AttackAction>(odin) != nullptr; ++i) world.Frame(kDt);
    EXPECT_THAT(probe.Lines(), Contains("action:8"));
    EXPECT_THAT(probe.Lines(), Contains("action:9"));
    EXPECT_NEAR(BodyOf(odin)->GetAngle(), 0.0f, 1e-6f) << "turned back to rest";
    EXPECT_EQ(Odin(odin).back(), "CooldownAction");
    for (int i = 0; i < 33; ++i) world.Frame(kDt);  // 2 s
    EXPECT_EQ(Odin(odin).back(), "FindAttackPosAction") << "the cycle goes on";
  }
}

// A player on the odin's very spot leaves no way to aim (normalising 0 / 0
// would make every angle NaN and the turn would never end): the angle is that
// of no direction, 0, to which the odin turns and fires.
TEST(Odin, APlayerOnItsVerySpotIsAimedAtAlongAngleZeroAndFiredAt) {
  EnemyTestWorld world;
  world.AddFloor();
  GameObject* player = world.SpawnPlayer({0, 200}, 1000.0f, 0.0f);
  GameObject* odin = world.SpawnEnemy("Odin", {-600, 300}, {{"attackRange", "5000"}});
  BodyOf(player)->SetEnabled(false);  // no contact: only the place counts
  odin->PostEvent(SetTargetEvent(player));
  world.Frame(kDt);
  auto& context = odin->GetComponent<OdinBehaviourComponent>()->GetContext();
  const glm::vec2 firing{0.0f, 200.0f};
  context.hoverPosition = firing;
  BodyOf(odin)->SetTransform({firing.x / 64.0f, firing.y / 64.0f}, 0.0f);
  EventProbe probe(odin);
  int frames = 0;
  while (Top<AttackAction>(odin) == nullptr && frames++ < 5) {
    // Where the odin's body stands; its transform follows in the frame.
    BodyOf(player)->SetTransform({firing.x / 64.0f, firing.y / 64.0f}, 0.0f);
    player->GetTransform()->SetPosition(firing);
    world.Frame(kDt);
  }
  auto* attack = Top<AttackAction>(odin);
  ASSERT_NE(attack, nullptr);
  ASSERT_EQ(enemy::WorldPosition(player), enemy::WorldPosition(odin));
  EXPECT_EQ(attack->GetTargetAngle(), 0.0f);
  for (int i = 0; i < 40 && probe.Count("anim:attack") == 0; ++i) world.Frame(kDt);
  ASSERT_EQ(Top<AttackAction>(odin), attack);
  EXPECT_EQ(attack->GetAimAngle(), 0.0f);
  EXPECT_NEAR(BodyOf(odin)->GetAngle(), 1.5707964f, 1e-6f);
  EXPECT_EQ(probe.Count("anim:attack"), 1);
}

TEST(Odin, ThePlayerGoneUnwindsTheCycleToHovering) {
  EnemyTestWorld world;
  world.AddFloor();
  GameObject* player = world.SpawnPlayer({0, 0}, 1000.0f, 0.0f);
  GameObject* odin = world.SpawnEnemy("Odin", {0, 100}, {{"attackRange", "2000"}});
  odin->PostEvent(SetTargetEvent(player));
  world.Frame(kDt);
  world.Remove(player);
  for (int i = 0; i < 4; ++i) world.Frame(kDt);
  EXPECT_THAT(Odin(odin), ElementsAre("WaitForTarget"));
}

}  // namespace hercules_odin_test
}  // namespace vantorq
