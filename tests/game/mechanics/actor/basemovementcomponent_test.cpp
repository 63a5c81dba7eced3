/*
 * Checks how a mover derived from BaseMovementComponent is looked up on its object, and how its
 * movement stats announce changes. A recorder on the object's event queue stores each
 * StatsChangedEvent, while the test adds and drops scoped modifiers on the walker's stats. The
 * events are expected without a dispatch call in between.
 */
#include "game/mechanics/actor/basemovementcomponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "actortest.h"
#include "fakecore.h"
#include "game/gameobject/gameobject.h"

namespace vantorq {
namespace {

// A mover of its own kind, registered as a BaseMovementComponent.
class WalkerComponent : public BaseMovementComponent,
                        private ClassIdOverwriteBase<WalkerComponent, BaseMovementComponent> {
 public:
  explicit WalkerComponent(const ComponentCreationData& data)
      : BaseMovementComponent(data),
        ClassIdOverwriteBase<WalkerComponent, BaseMovementComponent>(this) {}
};

// The queue is given this object's address, so a recorder must not be moved or copied while
// connected. The connection is declared last: it is made after the vectors exist and ends before
// they are destroyed.
struct StatsRecorder {
  explicit StatsRecorder(eventsystem::EventQueue& queue)
      : connection(queue.Connect(this, &StatsRecorder::OnStats)) {}
  void OnStats(const StatsChangedEvent& e) {
    kinds.push_back(e.statsKind);
    speeds.push_back(e.As<statsystem::CommonMovementStats>().speedModifier);
  }
  std::vector<statsystem::StatsKind> kinds;
  std::vector<float> speeds;
  eventsystem::ScopedConnection connection;
};

class MovementBaseTest : public ::testing::Test {
 protected:
  MovementBaseTest() {
    object = test::MakePlayerObject(core);
    // Connected before the walker is added, so a stats event posted while the component is set up
    // would be recorded too. The first test relies on this when it expects no events.
    recorder = std::make_unique<StatsRecorder>(object->GetEventQueue());
    ComponentCreationData data;
    data.core = &core;
    data.gameObject = object.get();
    walker = object->AddComponent<WalkerComponent>(data);
  }

  // Declaration order matters: the recorder disconnects before the object and its queue go, and
  // the core outlives both.
  test::FakeCore core;
  std::unique_ptr<GameObject> object;
  std::unique_ptr<StatsRecorder> recorder;
  WalkerComponent* walker = nullptr;
};

TEST_F(MovementBaseTest, TheDerivedMoverIsFoundAsTheBaseAndStartsNeutral) {
  EXPECT_EQ(object->GetComponent<BaseMovementComponent>(), walker);
  EXPECT_TRUE(object->HasComponent<WalkerComponent>());
  // HasComponent asks for the component's own kind, whereas GetComponent above also finds a
  // derived mover through its base.
  EXPECT_FALSE(object->HasComponent<BaseMovementComponent>());
  auto& stats = walker->GetMovementStats();
  EXPECT_EQ(stats.Get().speedModifier, 1.0f);
  EXPECT_FALSE(stats.IsDirty());
  EXPECT_EQ(stats.ModifierCount(), 0u);
  EXPECT_TRUE(recorder->kinds.empty());
}

TEST_F(MovementBaseTest, EveryRecomputedRecordIsPostedAtOnceAsMovementStats) {
  using Stats = statsystem::CommonMovementStats;
  auto& stats = walker->GetMovementStats();
  {
    // Registration order, whatever the priorities: (1 + 1) x 2.
    statsystem::ScopedModifier<Stats> plusOne(stats);
    plusOne.Update([](Stats s) { return Stats{s.speedModifier + 1.0f}; }, 5);
    statsystem::ScopedModifier<Stats> twice(stats);
    twice.Update([](Stats s) { return Stats{s.speedModifier * 2.0f}; }, -5);
    // Applying the lower priority first would give 1 x 2 + 1 = 3, so 4 proves registration order.
    EXPECT_EQ(stats.Get().speedModifier, 4.0f);
  }
  // Scoped modifiers end in reverse order: twice goes first, taking the value from 4 to 2, then
  // plusOne, taking it to 1. An empty modifier also triggers a post, which explains the repeated
  // 2.
  EXPECT_EQ(stats.Get().speedModifier, 1.0f);
  // Added empty, filled, filled, then removed twice.
  EXPECT_EQ(recorder->speeds, (std::vector<float>{1.0f, 2.0f, 2.0f, 4.0f, 2.0f, 1.0f}));
  EXPECT_EQ(recorder->kinds,
            std::vector<statsystem::StatsKind>(6, statsystem::StatsKind::Movement));
}

}  // namespace
}  // namespace vantorq
