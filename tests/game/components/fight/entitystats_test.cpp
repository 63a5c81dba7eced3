// The router and the entity stats on bare objects: scaling, combining,
// healing, upgrades, kill requests, and numbers that are not numbers.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "../physics/recorder.h"
#include "common/platform/runtimeerror.h"
#include "fightfixtures.h"
#include "game/components/fight/damagecomponents.h"
#include "game/components/fight/damagerouter.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "testcore.h"

namespace vantorq {
namespace {

using test::TestCore;

// Posts messages and events to small objects built from property maps, then reads component fields
// or recorded events to see what came of them. Events posted to an object have acted by the time
// PostEvent returns, so the checks follow directly. Global events wait in a queue, so a test that
// upgrades stats has to dispatch it before looking. The last test steps the physics world instead
// and measures a body's velocity.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Hit points are passed as text, so that a test can also hand over values such as "nan" that the
// component has to refuse.
PropertyMap Stats(const std::string& hp, const std::string& maxHp, bool isActor = false,
                  bool allowKill = false) {
  return test::fight::StatsProperties(hp, maxHp, isActor, allowKill);
}

EntityStatsComponent* Entity(TestCore& core, const std::string& hp, const std::string& maxHp,
                             bool isActor = false, bool allowKill = false) {
  GameObject* object =
      core.Spawn("entity", {{"@EntityStatsComponent", Stats(hp, maxHp, isActor, allowKill)}});
  return object->GetComponent<EntityStatsComponent>();
}

template <typename E>
using Recorder = test::EventRecorder<E>;

// Goes straight to the target without a router, so no scale factor or attacker's stats change the
// damage on the way.
void Attack(EntityStatsComponent* stats, float damage) {
  AttackMessage message;
  message.damage = damage;
  stats->GetGameObject()->PostEvent(message);
}

// Each case brings its own action because the bad number enters by a different route: a message, a
// direct call, an object event or a global event.
struct NonFiniteCase {
  const char* name;
  std::function<void(EntityStatsComponent*)> act;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name when a test fails.
void PrintTo(const NonFiniteCase& value, std::ostream* os) { *os << value.name; }

class NonFinite : public ::testing::TestWithParam<NonFiniteCase> {};

// Hit points that hold NaN never reach 0: the object could not die.
TEST_P(NonFinite, HitPointsStayNumbers) {
  TestCore core;
  // Half of the maximum leaves room both ways, so a change that got through would show: an
  // infinite heal clamped to the maximum would leave 100, not 50.
  EntityStatsComponent* stats = Entity(core, "50", "100", /*isActor=*/true);
  GetParam().act(stats);
  // NaN compares unequal to everything, itself included, so this also fails if hp has become NaN.
  EXPECT_EQ(stats->hp, 50.0f);
  EXPECT_EQ(stats->maxHp, 100.0f);
  EXPECT_FALSE(stats->dead);
}

INSTANTIATE_TEST_SUITE_P(
    EntityStats, NonFinite,
    ::testing::Values(
        NonFiniteCase{"NaNDamage", [](EntityStatsComponent* s) { Attack(s, kNaN); }},
        NonFiniteCase{"InfiniteDamage", [](EntityStatsComponent* s) { Attack(s, kInf); }},
        NonFiniteCase{"NaNHeal", [](EntityStatsComponent* s) { s->Heal(kNaN, 0.0f); }},
        NonFiniteCase{"InfiniteHealFraction", [](EntityStatsComponent* s) { s->Heal(0.0f, kInf); }},
        NonFiniteCase{"NaNScale",
                      [](EntityStatsComponent* s) {
                        SetEntityScaleEvent event;
                        event.scaleFactor = kNaN;
                        s->GetGameObject()->PostEvent(event);
                      }},
        NonFiniteCase{"NaNUpgrade",
                      [](EntityStatsComponent*) {
                        statsystem::GlobalProgressUpgradeStats upgrade;
                        upgrade.maxHealth = kNaN;
                        eventsystem::QueueGlobalEvent(StatsChangedEvent::Make(
                            statsystem::StatsKind::ProgressUpgrade, upgrade));
                        // The action gets no core, so it drains the queue itself. Without this the
                        // upgrade would still be waiting when the checks run, and the case would
                        // pass untested.
                        eventsystem::GlobalEventQueue::DispatchQueuedEvents();
                      }}),
    [](const ::testing::TestParamInfo<NonFiniteCase>& info) {
      // GoogleTest accepts only letters, digits and underscores here, and the names must be
      // unique.
      return std::string(info.param.name);
    });

TEST(EntityStats, HitPointPropertiesThatAreNotNumbersFailTheCreation) {
  TestCore core;
  // One bad value in each position, with a good one beside it, so that neither check can hide
  // behind the other.
  for (const auto& [hp, maxHp] :
       std::vector<std::pair<std::string, std::string>>{{"nan", "100"}, {"50", "inf"}}) {
    EXPECT_THROW(core.Spawn("entity", {{"@EntityStatsComponent", Stats(hp, maxHp)}}), RuntimeError)
        << hp << " " << maxHp;
  }
  EntityStatsComponent* stats = Entity(core, "50", "0");
  EXPECT_EQ(stats->maxHp, 50.0f) << "a maximum of 0 takes the hit points";
}

TEST(EntityStats, HealUpgradeAndKillRequests) {
  TestCore core;
  EntityStatsComponent* stats = Entity(core, "100", "100", /*isActor=*/true);
  stats->hp = 10.0f;
  Recorder<ReceivedHealEvent> heals(stats->GetGameObject());
  // The second argument is a fraction of the maximum: 0.5 x 100 adds 50 to the 10 left.
  stats->Heal(0.0f, 0.5f);
  EXPECT_EQ(stats->hp, 60.0f);
  stats->Heal(0.0f, 0.5f);
  EXPECT_EQ(stats->hp, 100.0f) << "clamped to the maximum";
  ASSERT_EQ(heals.events.size(), 2u);
  EXPECT_EQ(heals.events[1].amount, 50.0f) << "the request, before the clamp";

  // Upgrade of 20 maximum health at 40 of 100: 60 of 120.
  stats->hp = 40.0f;
  statsystem::GlobalProgressUpgradeStats upgrade;
  upgrade.maxHealth = 20.0f;
  eventsystem::QueueGlobalEvent(
      StatsChangedEvent::Make(statsystem::StatsKind::ProgressUpgrade, upgrade));
  core.DispatchGlobalEvents();
  // The 20 is added to both values. Keeping the proportion instead would give 48 of 120.
  EXPECT_EQ(stats->maxHp, 120.0f);
  EXPECT_EQ(stats->hp, 60.0f);
  core.DispatchGlobalEvents();  // the interface update queued by the upgrade

  // Kill requests obey allowKillEvent.
  bool removed = true;
  RequestKillEntity kill;
  // The handler answers through this pointer, so the flag must outlive the call. It starts as true
  // so that a refusal shows as a written false.
  kill.removed = &removed;
  stats->GetGameObject()->PostEvent(kill);
  EXPECT_FALSE(removed);
  EXPECT_FALSE(stats->dead);
  EntityStatsComponent* mortal = Entity(core, "10", "10", false, /*allowKill=*/true);
  // The same request serves again: the false left by the first entity has to be overwritten with
  // true.
  mortal->GetGameObject()->PostEvent(kill);
  EXPECT_TRUE(removed);
  EXPECT_TRUE(mortal->dead);
}

TEST(DamageRouter, ScalesOnceAndCombinesStats) {
  TestCore core;
  EntityStatsComponent* target = Entity(core, "100", "100");
  GameObject* shooter = core.Spawn(
      "shooter", {{"@DamageRouterComponent", test::fight::RouterProperties(false, 1.5f)}});
  auto* router = shooter->GetComponent<DamageRouterComponent>();
  statsystem::AttackStats own;
  own.damageMultiplier = 2.0f;
  router->attackStats.SetBase(own);
  Recorder<AttackMessage> messages(target->GetGameObject());
  RequestAttackEvent request;
  request.target = target->GetGameObject();
  request.damage = 10.0f;
  request.attack.damageMultiplier = 1.25f;
  shooter->PostEvent(request);
  ASSERT_EQ(messages.events.size(), 1u);
  // 10 x 1.5 from the router's scale factor. The damage multipliers travel beside it in the attack
  // record; multiplied in here, they would give 37.5.
  EXPECT_FLOAT_EQ(messages.events[0].damage, 15.0f);
  // The router's own 2.0 times the request's 1.25.
  EXPECT_FLOAT_EQ(messages.events[0].attack.damageMultiplier, 2.5f);
  EXPECT_EQ(messages.events[0].receiver, shooter) << "its own object until told otherwise";

  // Base stats: only attack records, combined into the current value.
  statsystem::AttackStats sent;
  sent.armorPenetration = 4.0f;
  // The record is an attack record but the kind says otherwise, so the router must leave its stats
  // alone.
  shooter->PostEvent(SetBaseStatsEvent::Make(statsystem::StatsKind::EntityCommon, sent, false));
  EXPECT_EQ(router->attackStats.Get().armorPenetration, 0.0f);
  shooter->PostEvent(SetBaseStatsEvent::Make(statsystem::StatsKind::Attack, sent, false));
  shooter->PostEvent(SetBaseStatsEvent::Make(statsystem::StatsKind::Attack, sent, false));
  EXPECT_EQ(router->attackStats.Get().armorPenetration, 8.0f);
  // With true as the last argument the record replaces what was gathered, so 8 becomes 4 and not
  // 12.
  shooter->PostEvent(SetBaseStatsEvent::Make(statsystem::StatsKind::Attack, sent, true));
  EXPECT_EQ(router->attackStats.Get().armorPenetration, 4.0f);
}

TEST(AccelerateBody, StartsAlongItsAngleAndKeepsUnderTheCap) {
  TestCore core;
  // Gravity is switched off below, so that the speeds come from the component alone.
  PropertyMap body = test::fixtures::Body(
      "PolygonBody", "b2_dynamicBody", "<(0, 0), (0, 8), (8, 8), (8, 0)>", "BULLET", "ActorBullet");
  body["gravityScale"] = "0";
  body["fixedRotation"] = "false";
  struct Case {
    float acceleration, initialSpeed, maxSpeed, expectedSpeed;
  };
  // A start above the cap is cut to it, one below is kept, and a strong push from rest must stop
  // at the cap.
  for (const Case& c : {Case{0.0f, 20.0f, 5.0f, 5.0f}, Case{0.0f, 3.0f, 5.0f, 3.0f},
                        Case{600.0f, 0.0f, 5.0f, 5.0f}}) {
    GameObject* rocket = core.Spawn("rocket",
                                    {{"@PhysicsBodyComponent", body},
                                     {"@AccelerateBodyComponent",
                                      {{"acceleration", std::to_string(c.acceleration)},
                                       {"initialSpeed", std::to_string(c.initialSpeed)},
                                       {"maxSpeed", std::to_string(c.maxSpeed)}}}},
                                    {0, 0}, static_cast<float>(M_PI / 2));
    b2Body* b = rocket->GetComponent<PhysicsBodyComponent>()->body;
    // Checked before any frame runs: the 20 of the first case is still uncut, since the cap takes
    // hold during the frames.
    EXPECT_NEAR(b->GetLinearVelocity().y, c.initialSpeed, 1e-4f);
    core.Frames(3);
    EXPECT_NEAR(b->GetLinearVelocity().Length(), c.expectedSpeed, 0.05f) << c.initialSpeed;
    EXPECT_NEAR(b->GetLinearVelocity().x, 0.0f, 1e-3f) << "along the angle";
    // Each rocket starts at the same point, so the old one has to leave the world first.
    core.Remove(rocket);
    core.Frame();
  }
}

}  // namespace
}  // namespace vantorq
