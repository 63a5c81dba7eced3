// The run's telemetry record filled by the collector on the player's object:
// samples once a second of real time (a test clock here), kills, pickups,
// money and circuits, bought upgrades and the win.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/components/functions/telemetrycollectorcomponent.h"
#include "gameplaytest.h"
#include "graphics/scenegraph/transform.h"
#include "telemetry/telemetrydata.h"
#include "testcore.h"

namespace vantorq {
namespace {

namespace data = telemetry::data;

// The collector reads its clock and writes its record through process-wide statics, so the fixture
// puts test values there and restores the real ones afterwards. A clock left in place would be a
// lambda pointing to a destroyed fixture.
class RunRecord : public ::testing::Test {
 protected:
  RunRecord() {
    data::CurrentGameSession = data::GameSession(data::kNewRecord);
    // Reads now at each call, so a test moves time by assigning now; running frames does not
    // advance it.
    TelemetryCollectorComponent::clock = [this] { return now; };
    core.LoadDefinitions(
        "[Coin] (layer=Loot, updateGroup=Always)\n[Imp] (layer=Mobs, updateGroup=Always)\n");
  }
  ~RunRecord() override {
    TelemetryCollectorComponent::clock = &TelemetryCollectorComponent::RealTime;
    data::CurrentGameSession = data::GameSession();
  }
  // Bound to the global object itself: the constructor assigns a new session into that object, so
  // the reference stays valid.
  data::GameSession& record = data::CurrentGameSession;
  double now = 100.0;
  test::TestCore core;
};

TEST_F(RunRecord, SamplesOncePerSecondOfRealTime) {
  GameObject* robot = core.Spawn("robot", {{"@TelemetryCollectorComponent", {}}}, {10, 20});
  core.Frame();  // the first update samples at once
  robot->GetTransform()->SetPosition({30, 40});
  now = 100.5;
  core.Frames(4);  // within the second: no sample
  // A sample takes the last value told, so this 75 appears in the second health entry.
  HitpointsChangeEvent hurt;
  hurt.hp = 75.0f;
  robot->PostEvent(hurt);
  AttackResultMessage hit;
  hit.parts.baseDamage = 12.0f;
  robot->PostEvent(hit);
  robot->PostEvent(hit);
  now = 103.5;  // three seconds later: one sample
  core.Frame();
  ASSERT_EQ(record.positions.size(), 2u);
  EXPECT_EQ(record.positions[0].x, 10.0f);
  EXPECT_EQ(record.positions[0].t, 0.0f);
  EXPECT_EQ(record.positions[1].y, 40.0f);
  EXPECT_FLOAT_EQ(record.positions[1].t, 3.5f);
  // No entity stats: -1 until told.
  EXPECT_EQ(record.health, (std::vector<float>{-1.0f, 75.0f}));
  // Frames and damage are totals since the previous sample, not rates over the 3.5 s: four frames
  // at 100.5 and one at 103.5 make 5, two hits of 12 make 24.
  EXPECT_EQ(record.fps, (std::vector<std::int32_t>{1, 5}));
  EXPECT_EQ(record.dps, (std::vector<float>{0.0f, 24.0f}));
}

TEST_F(RunRecord, KillsPickupsMoneyUpgradesAndTheWin) {
  GameObject* robot = core.Spawn("robot", {{"@TelemetryCollectorComponent", {}}}, {50, 60});
  GameObject* imp = core.Create("Imp");
  ASSERT_NE(imp, nullptr);
  GameObject* coin = core.Create("Coin");
  // The start was taken at 100, before this first update, so the entries below carry t = 102 - 100
  // = 2.
  now = 102.0;
  core.Frame();
  EntityKilled kill;
  kill.killed = imp;
  robot->PostEvent(kill);
  // A kill without an object still counts: its name is empty and its place is the robot's, x = 50.
  kill.killed = nullptr;
  robot->PostEvent(kill);
  MoneyPickupEvent money;
  money.source = coin;
  money.amount = 5;
  robot->PostEvent(money);
  money.source = nullptr;  // paid at a merchant
  money.amount = -30;
  robot->PostEvent(money);
  money.currency = Currency::Circuits;
  robot->PostEvent(money);
  // Zero is neither gain nor spending: circuitsCollected stays empty and circuitsSpend keeps its
  // one entry, yet the event is still listed among the pickups.
  money.amount = 0;
  robot->PostEvent(money);
  HealthPickupEvent heal;
  heal.source = coin;
  robot->PostEvent(heal);
  robot->PostEvent(CustomUserEvent("win_event", ""));
  robot->PostEvent(CustomUserEvent("other", ""));
  NotifyProgressUpdate bought;
  bought.upgradeId = "game.progress.magnet";
  bought.value = 2;
  // Upgrades travel on the global queue and need the dispatch below, while the events before them
  // went to the robot's own queue. The one with an empty id leaves no entry in progressBought.
  eventsystem::QueueGlobalEvent(bought);
  bought.upgradeId = "";
  eventsystem::QueueGlobalEvent(bought);
  core.DispatchGlobalEvents();

  ASSERT_EQ(record.enemysKilled.size(), 2u);
  EXPECT_EQ(record.enemysKilled[0].v, "Imp");
  EXPECT_EQ(record.enemysKilled[1].v, "");
  EXPECT_EQ(record.enemysKilled[1].x, 50.0f);
  EXPECT_FLOAT_EQ(record.enemysKilled[1].t, 2.0f);
  std::vector<std::string> pickups;
  for (const auto& entry : record.pickups) pickups.push_back(entry.v);
  // Five events give five entries in posting order: coin, payment, circuits, zero circuits, heal.
  // Without a source the name is empty.
  EXPECT_EQ(pickups, (std::vector<std::string>{"Coin", "", "", "", "Coin"}));
  ASSERT_EQ(record.moneyCollected.size(), 1u);
  EXPECT_EQ(record.moneyCollected[0].v, 5);
  ASSERT_EQ(record.moneySpend.size(), 1u);
  EXPECT_EQ(record.moneySpend[0].v, -30);
  ASSERT_EQ(record.circuitsSpend.size(), 1u);
  EXPECT_TRUE(record.circuitsCollected.empty());
  EXPECT_TRUE(record.runCompleted);
  EXPECT_EQ(record.progressBought,
            (std::vector<std::pair<std::string, std::int32_t>>{{"game.progress.magnet", 2}}));
}

}  // namespace
}  // namespace vantorq

namespace vantorq {
namespace {

// The shipped robot keeps the record: what it picks up arrives there.
class ShippedRunRecord : public test::Gameplay {
 protected:
  ShippedRunRecord() {
    telemetry::data::CurrentGameSession = telemetry::data::GameSession(telemetry::data::kNewRecord);
    // A constant 10 keeps the elapsed time at 0, so no sample falls due after the first.
    TelemetryCollectorComponent::clock = [] { return 10.0; };
  }
  ~ShippedRunRecord() override {
    TelemetryCollectorComponent::clock = &TelemetryCollectorComponent::RealTime;
    telemetry::data::CurrentGameSession = telemetry::data::GameSession();
  }
};

TEST_F(ShippedRunRecord, TheRobotsPickupsAndSamplesFillTheRecord) {
  ASSERT_NE(Robot({0.0f, 0.0f}), nullptr);
  core.Frames(10);
  for (int i = 0; i < 3; ++i) ASSERT_NE(Create("Coin", {24.0f, 40.0f}), nullptr);
  core.Frames(30);
  const telemetry::data::GameSession& record = telemetry::data::CurrentGameSession;
  std::size_t coins = 0;
  for (const auto& entry : record.pickups) coins += entry.v == "Coin";
  EXPECT_EQ(coins, 3u);
  EXPECT_EQ(record.moneyCollected.size(), 3u);
  EXPECT_EQ(record.positions.size(), 1u);  // the clock stands still
  EXPECT_EQ(record.health.size(), record.positions.size());
}

}  // namespace
}  // namespace vantorq
