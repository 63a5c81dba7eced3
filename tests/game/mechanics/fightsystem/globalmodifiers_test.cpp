/*
 * Checks the process-wide stat holders, the change events they queue and the time-scale override
 * that works through them. A holder applies its modifiers to a base record in registration order,
 * and a change puts the new record on the global event queue, where a recorder collects it. The
 * holders outlive each test, so modifiers added to them have to be removed again.
 */
#include "game/mechanics/fightsystem/globalmodifiers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/mechanics/progress/progress.h"
#include "logcapture.h"

namespace vantorq::statsystem {
namespace {

// Collects the changes announced on the global event queue while it lives.
class ChangeRecorder {
 public:
  // Draining comes before connecting; the other way round, old events would be recorded as this
  // test's own.
  ChangeRecorder() {
    eventsystem::GlobalEventQueue::DispatchQueuedEvents();  // earlier tests' events
    connection_ = eventsystem::GlobalEventQueue::Connect(this, &ChangeRecorder::OnStatsChanged);
  }
  // The events delivered by the frame's dispatch so far.
  const std::vector<StatsChangedEvent>& Events() {
    // Reading dispatches first, so a call also brings in what was queued since the last one.
    eventsystem::GlobalEventQueue::DispatchQueuedEvents();
    return events_;
  }

 private:
  void OnStatsChanged(const StatsChangedEvent& event) { events_.push_back(event); }
  std::vector<StatsChangedEvent> events_;
  // Declared after events_ and so destroyed before it: the connection ends while the vector still
  // exists.
  eventsystem::ScopedConnection connection_;
};

// Works only for records made of floats alone, since the bytes are copied and read as a row of
// floats.
template <typename T>
void ExpectAll(const T& record, float value) {
  constexpr std::size_t count = sizeof(T) / sizeof(float);
  float fields[count];
  std::memcpy(fields, &record, sizeof(T));
  for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(fields[i], value) << "field " << i;
}

TEST(GlobalModifiers, StartWithTheirStartValuesAndAnnounceNothing) {
  ChangeRecorder recorder;
  auto enemy = GlobalModifiers::enemyScalingStats.Get();
  auto common = GlobalModifiers::commonStats.Get();
  // An update sets the multipliers to 1, as the last test shows, so this record is all zero only
  // while no update has run in the process.
  auto progress = GlobalModifiers::progressUpgradeStats.Get();
  // ExpectAll derives its count from the record's size; a field added later stops the build here
  // until its start value is considered.
  static_assert(sizeof(enemy) == 5 * sizeof(float) && sizeof(common) == 5 * sizeof(float) &&
                sizeof(progress) == 7 * sizeof(float));
  ExpectAll(enemy, 1.0f);
  ExpectAll(common, 1.0f);
  EXPECT_EQ(common.timeScale, 1.0f);
  ExpectAll(progress, 0.0f);
  EXPECT_EQ(GlobalModifiers::commonStats.ModifierCount(), 0u);
  EXPECT_TRUE(recorder.Events().empty());
}

TEST(GlobalModifiers, EachChangeAnnouncesTheNewRecordOnce) {
  ChangeRecorder recorder;
  const GlobalCommonStats before = GlobalModifiers::commonStats.Get();
  // From 1 the first modifier gives 1 * 2 = 2, the second 2 + 1 = 3. An event keeps the record as
  // it was when queued, so the first still reads 2.
  auto id = GlobalModifiers::commonStats.AddModifier([](GlobalCommonStats s) {
    s.damage *= 2.0f;
    return s;
  });
  auto second = GlobalModifiers::commonStats.AddModifier([](GlobalCommonStats s) {
    s.damage += 1.0f;
    return s;
  });
  ASSERT_EQ(recorder.Events().size(), 2u);
  EXPECT_EQ(recorder.Events()[0].statsKind, StatsKind::Common);
  EXPECT_EQ(recorder.Events()[0].As<GlobalCommonStats>().damage, 2.0f);
  EXPECT_EQ(recorder.Events()[1].As<GlobalCommonStats>().damage, 3.0f);
  // The record area beyond the common record stays zero.
  for (std::size_t i = sizeof(GlobalCommonStats); i < StatsChangedEvent::kRecordAreaSize; ++i) {
    EXPECT_EQ(recorder.Events()[1].record[i], 0u);
  }

  EXPECT_TRUE(GlobalModifiers::commonStats.RemoveModifier(second));
  EXPECT_TRUE(GlobalModifiers::commonStats.RemoveModifier(id));
  // A repeated removal is refused and announces nothing: two additions and two removals make the
  // four events.
  EXPECT_FALSE(GlobalModifiers::commonStats.RemoveModifier(id));
  ASSERT_EQ(recorder.Events().size(), 4u);
  EXPECT_EQ(recorder.Events()[3].As<GlobalCommonStats>().damage, before.damage);
  EXPECT_EQ(GlobalModifiers::commonStats.Get().damage, before.damage);
}

TEST(GlobalModifiers, ModifierIdsCountFromZero) {
  // A new holder, because the global ones have already given out ids. Zero is a valid id and
  // cannot mean "none".
  ModifiableStats<GlobalEnemyScalingStats> holder;
  EXPECT_EQ(holder.AddModifier([](GlobalEnemyScalingStats s) { return s; }), 0u);
  EXPECT_EQ(holder.AddModifier([](GlobalEnemyScalingStats s) { return s; }), 1u);
}

TEST(TimeScaleOverride, SetsTheTimeScaleOnlyWhileEnabledAndOnlyFromExactlyOne) {
  ChangeRecorder recorder;
  {
    TimeScaleOverride pause(0.005f);
    EXPECT_EQ(GlobalModifiers::commonStats.Get().timeScale, 1.0f);
    pause.SetEnabled(true);
    EXPECT_EQ(GlobalModifiers::commonStats.Get().timeScale, 0.005f);
    ASSERT_FALSE(recorder.Events().empty());
    EXPECT_EQ(recorder.Events().back().As<GlobalCommonStats>().timeScale, 0.005f);
    pause.SetEnabled(false);
    EXPECT_EQ(GlobalModifiers::commonStats.Get().timeScale, 1.0f);

    // A time-scale change registered after the override overwrites it.
    ModifiableStats<GlobalCommonStats>::ModifierId slow;
    // pause is disabled, so this override finds exactly 1 and can set 0.25. slow runs after it and
    // writes 0.5 whatever it finds.
    TimeScaleOverride later(0.25f);
    slow = GlobalModifiers::commonStats.AddModifier([](GlobalCommonStats s) {
      s.timeScale = 0.5f;
      return s;
    });
    later.SetEnabled(true);
    EXPECT_EQ(GlobalModifiers::commonStats.Get().timeScale, 0.5f);
    GlobalModifiers::commonStats.RemoveModifier(slow);
    EXPECT_EQ(GlobalModifiers::commonStats.Get().timeScale, 0.25f);
  }
  // The destructor takes the modifier away again.
  EXPECT_EQ(GlobalModifiers::commonStats.ModifierCount(), 0u);
  EXPECT_EQ(GlobalModifiers::commonStats.Get().timeScale, 1.0f);
  EXPECT_EQ(recorder.Events().back().As<GlobalCommonStats>().timeScale, 1.0f);
}

// A progress file without the utility upgrades: each reads 0 (with a
// warning), so the record is that of nothing bought.
TEST(GlobalModifiers, ProgressUpgradeUpdateAnnouncesOneKindTwoChange) {
  test::TempWorkdir work;
  work.WriteFile("assets/config/progress.toml", "# no upgrades\n");
  GlobalProgress::ResetForTests();
  ChangeRecorder recorder;
  {
    test::LogCapture log;
    // Seven lookups fail, one for each field, yet a single event follows because the record
    // changes as a whole.
    GlobalModifiers::UpdateProgressUpgradeStats();
    EXPECT_EQ(log.Count("invalid upgrade id 'game.cvar.progress.utility."), 7u);
  }
  GlobalProgress::ResetForTests();
  ASSERT_EQ(recorder.Events().size(), 1u);
  EXPECT_EQ(recorder.Events()[0].statsKind, StatsKind::ProgressUpgrade);
  const auto stats = recorder.Events()[0].As<GlobalProgressUpgradeStats>();
  // Nothing bought: multipliers at 1, everything else 0.
  EXPECT_EQ(stats.healorbMultiply, 1.0f);
  EXPECT_EQ(stats.merchantDiscount, 1.0f);
  EXPECT_EQ(stats.maxHealth, 0.0f);
  EXPECT_EQ(stats.magnetRadius, 0.0f);
}

}  // namespace
}  // namespace vantorq::statsystem
