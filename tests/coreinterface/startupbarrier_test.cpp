/*
 * Pins down when StartupBarrier calls its completion callback: at the removal that takes the last
 * blocker away, once, and not for removals that match no blocker.
 */
#include <gtest/gtest.h>

#include "coreinterface/startupbarrier.h"

namespace vantorq {
namespace {

TEST(StartupBarrier, CompletesOnceWhenTheLastBlockerGoes) {
  StartupBarrier barrier;
  int completions = 0;
  barrier.SetCompletionCallback([&] { ++completions; });
  const auto core = barrier.AddBlocker("core");
  const auto gui = barrier.AddBlocker("gui");
  EXPECT_EQ(core.name, "core");
  EXPECT_NE(core.id, gui.id);

  gui.Release();
  EXPECT_EQ(completions, 0);
  core.Release();
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(barrier.IsEmpty());

  // A page that loads again, a stranger's id, a blocker that comes and goes:
  // none of them starts the game again.
  gui.Release();
  barrier.RemoveBlocker(12345);
  barrier.AddBlocker("late").Release();
  EXPECT_EQ(completions, 1);
}

TEST(StartupBarrier, AHandleThatGoesAwayKeepsItsBlocker) {
  StartupBarrier barrier;
  int completions = 0;
  barrier.SetCompletionCallback([&] { ++completions; });
  { const auto held = barrier.AddBlocker("held"); }
  // The handle was destroyed without Release and the barrier is still held. Unlike a scoped guard,
  // a handle does not release on destruction, so code that loses it without releasing leaves the
  // start blocked.
  EXPECT_FALSE(barrier.IsEmpty());
  barrier.RemoveBlocker(99);
  EXPECT_EQ(completions, 0);
}

TEST(StartupBarrier, AnUnknownIdOnAnEmptyBarrierDoesNotComplete) {
  StartupBarrier barrier;
  int completions = 0;
  barrier.SetCompletionCallback([&] { ++completions; });
  // Being empty is not enough: a barrier that never held a blocker has nothing to complete.
  barrier.RemoveBlocker(0);
  EXPECT_EQ(completions, 0);
}

}  // namespace
}  // namespace vantorq
