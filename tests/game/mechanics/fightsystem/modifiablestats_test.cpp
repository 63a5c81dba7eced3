#include "game/mechanics/fightsystem/modifiablestats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "game/events/statrecords.h"
#include "game/mechanics/fightsystem/globalmodifiers.h"

namespace vantorq::statsystem {
namespace {

using Stats = ModifiableStats<AttackStats>;

Stats::Function AddDamage(float amount) {
  return [amount](AttackStats s) {
    s.additionalDamage += amount;
    return s;
  };
}
Stats::Function ScaleDamage(float factor) {
  return [factor](AttackStats s) {
    s.additionalDamage *= factor;
    return s;
  };
}

// A holder whose listener records every value it is told.
struct ListenedHolder {
  ListenedHolder() {
    stats.SetListener([this](const AttackStats& value) { told.push_back(value.additionalDamage); });
  }
  Stats stats{AttackStats{}};
  std::vector<float> told;
};

TEST(ModifiableStats, ModifiersApplyInRegistrationOrderWhateverTheirPriority) {
  // (priority of A, priority of B): B(A(base)) every time.
  const std::array<std::pair<int, int>, 4> priorities = {{{0, 0}, {5, -5}, {-5, 5}, {1, 1}}};
  for (auto [first, second] : priorities) {
    ListenedHolder holder;
    holder.stats.AddModifier(AddDamage(1.0f), first);
    holder.stats.AddModifier(ScaleDamage(3.0f), second);
    EXPECT_EQ(holder.stats.Get().additionalDamage, 3.0f) << first << " " << second;
    ASSERT_EQ(holder.told.size(), 2u);
    EXPECT_EQ(holder.told[0], 1.0f);
    EXPECT_EQ(holder.told[1], 3.0f);
  }
}

TEST(ModifiableStats, UpdateKeepsAModifiersPlaceAndRemovalKeepsTheOthersOrder) {
  ListenedHolder holder;
  auto a = holder.stats.AddModifier(AddDamage(1.0f));
  auto b = holder.stats.AddModifier(ScaleDamage(2.0f));
  auto c = holder.stats.AddModifier(AddDamage(10.0f));
  EXPECT_EQ(holder.stats.Get().additionalDamage, 12.0f);  // (0 + 1) * 2 + 10
  // A new function and a high priority leave the first modifier first.
  EXPECT_TRUE(holder.stats.UpdateModifier(a, AddDamage(4.0f), 100));
  EXPECT_EQ(holder.told.back(), 18.0f);  // (0 + 4) * 2 + 10
  EXPECT_TRUE(holder.stats.RemoveModifier(b));
  EXPECT_EQ(holder.told.back(), 14.0f);
  EXPECT_TRUE(holder.stats.RemoveModifier(c));
  EXPECT_EQ(holder.told.back(), 4.0f);
  EXPECT_EQ(holder.told.size(), 6u);
  // Ids are never handed out twice.
  EXPECT_EQ(holder.stats.AddModifier(AddDamage(0.0f)), 3u);
}

TEST(ModifiableStats, UnknownIdsChangeNothingAndCallNoListener) {
  ListenedHolder holder;
  holder.stats.AddModifier(AddDamage(2.0f));
  ASSERT_EQ(holder.told.size(), 1u);
  // Removing an unknown id only marks the holder dirty.
  EXPECT_FALSE(holder.stats.RemoveModifier(42));
  EXPECT_TRUE(holder.stats.IsDirty());
  EXPECT_EQ(holder.told.size(), 1u);
  EXPECT_EQ(holder.stats.Get().additionalDamage, 2.0f);
  EXPECT_FALSE(holder.stats.IsDirty());
  // Updating an unknown id does nothing at all.
  EXPECT_FALSE(holder.stats.UpdateModifier(42, AddDamage(100.0f)));
  EXPECT_FALSE(holder.stats.IsDirty());
  EXPECT_EQ(holder.told.size(), 1u);
}

TEST(ModifiableStats, WithoutAListenerNothingIsComputedUntilRead) {
  int calls = 0;
  Stats stats;
  auto id = stats.AddModifier([&calls](AttackStats s) {
    ++calls;
    s.critChance = 0.5f;
    return s;
  });
  stats.UpdateModifier(id, [&calls](AttackStats s) {
    ++calls;
    s.critChance += 0.25f;
    return s;
  });
  AttackStats base;
  base.critChance = 0.25f;
  stats.SetBase(base);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(stats.IsDirty());
  EXPECT_EQ(stats.Get().critChance, 0.5f);
  EXPECT_EQ(stats.Get().critChance, 0.5f);  // cached
  EXPECT_EQ(calls, 1);
  // Setting a listener calls nothing either.
  stats.SetListener([&calls](const AttackStats&) { calls += 100; });
  EXPECT_EQ(calls, 1);
}

TEST(ModifiableStats, AnEmptyFunctionIsSkippedUntilUpdated) {
  ListenedHolder holder;
  auto id = holder.stats.AddModifier({});
  holder.stats.AddModifier(ScaleDamage(2.0f));
  AttackStats base;
  base.additionalDamage = 3.0f;
  holder.stats.SetBase(base);
  EXPECT_EQ(holder.told.back(), 6.0f);
  holder.stats.UpdateModifier(id, AddDamage(1.0f));
  EXPECT_EQ(holder.told.back(), 8.0f);
}

TEST(ScopedModifier, StartsEmptyAppliesItsFunctionAndIsRemovedWithItsScope) {
  ListenedHolder holder;
  holder.stats.AddModifier(AddDamage(1.0f));
  {
    ScopedModifier<AttackStats> first(holder.stats);
    ScopedModifier<AttackStats> second(holder.stats);
    EXPECT_EQ(holder.told.back(), 1.0f);  // empty modifiers change nothing
    second.Update(ScaleDamage(10.0f));
    first.Update(AddDamage(1.0f));
    EXPECT_EQ(holder.told.back(), 20.0f);  // ((0 + 1) + 1) * 10
    EXPECT_EQ(holder.stats.ModifierCount(), 3u);
    {
      // A moved handle owns the modifier once.
      ScopedModifier<AttackStats> moved(std::move(first));
      EXPECT_EQ(holder.stats.ModifierCount(), 3u);
    }
    EXPECT_EQ(holder.told.back(), 10.0f);
    EXPECT_EQ(holder.stats.ModifierCount(), 2u);
  }
  EXPECT_EQ(holder.told.back(), 1.0f);
  EXPECT_EQ(holder.stats.ModifierCount(), 1u);
}

TEST(ScopedModifier, WithoutAListenerTheFallBackShowsAtTheNextRead) {
  Stats stats;
  {
    ScopedModifier<AttackStats> modifier(stats);
    modifier.Update(AddDamage(5.0f));
    EXPECT_EQ(stats.Get().additionalDamage, 5.0f);
  }
  EXPECT_TRUE(stats.IsDirty());
  EXPECT_EQ(stats.Get().additionalDamage, 0.0f);
}

// Time-scale overrides on the process-wide holder, ended in every order.
class TimeScaleOverrides : public ::testing::Test {
 protected:
  TimeScaleOverrides() {
    GlobalModifiers::commonStats.SetListener(
        [this](const GlobalCommonStats& stats) { reported.push_back(stats.timeScale); });
  }
  ~TimeScaleOverrides() override {
    // The process's own listener, as installed at start-up.
    GlobalModifiers::commonStats.SetListener([](const GlobalCommonStats& stats) {
      QueueStatsChangedEvent(StatsChangedEvent::Make(StatsKind::Common, stats));
    });
  }
  static float Scale() { return GlobalModifiers::commonStats.Get().timeScale; }
  std::vector<float> reported;
};

TEST_F(TimeScaleOverrides, EnablingAndDisablingReportsTheScale) {
  TimeScaleOverride pause(0.005f);
  EXPECT_EQ(Scale(), 1.0f);
  pause.SetEnabled(true);
  EXPECT_EQ(reported.back(), 0.005f);
  pause.SetEnabled(false);
  EXPECT_EQ(reported.back(), 1.0f);
  pause.SetEnabled(true);
  EXPECT_TRUE(pause.IsEnabled());
}

TEST_F(TimeScaleOverrides, OverlappingOverridesEndInAnyOrderAndRestoreWhatTheyFound) {
  // Three overrides, all enabled; each row ends them in a different order and
  // ends each either by disabling or by destroying it. After every step the
  // time scale is the value of the earliest registered one still enabled.
  const std::array<float, 3> values = {0.5f, 0.25f, 0.005f};
  std::vector<int> order = {0, 1, 2};
  do {
    for (bool destroy : {false, true}) {
      std::array<std::unique_ptr<TimeScaleOverride>, 3> overrides;
      std::array<bool, 3> enabled{};
      for (int i = 0; i < 3; ++i) overrides[i] = std::make_unique<TimeScaleOverride>(values[i]);
      // Enabled in reverse, so the later ones slow the game first.
      for (int i = 2; i >= 0; --i) {
        overrides[i]->SetEnabled(true);
        enabled[i] = true;
        EXPECT_EQ(Scale(), values[i]);
      }
      for (int index : order) {
        if (destroy) {
          overrides[index].reset();
        } else {
          overrides[index]->SetEnabled(false);
        }
        enabled[index] = false;
        float expected = 1.0f;
        for (int i = 0; i < 3; ++i) {
          if (enabled[i]) {
            expected = values[i];
            break;
          }
        }
        EXPECT_EQ(Scale(), expected) << "ending " << index << (destroy ? " by destruction" : "");
        EXPECT_EQ(reported.back(), expected);
      }
    }
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(GlobalModifiers::commonStats.ModifierCount(), 0u);
  EXPECT_EQ(Scale(), 1.0f);
}

}  // namespace
}  // namespace vantorq::statsystem
