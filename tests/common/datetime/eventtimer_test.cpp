#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/datetime/eventtimer.h"
#include "common/log/log.h"
#include "logcapture.h"

namespace vantorq {
namespace {

// Updates a timer with a fixed step and records the total time of every firing
// and of the finished callback.
struct Recording {
  std::vector<float> fired;
  std::vector<float> finished;
};

EventAction RecordingAction(EventTimer& timer, Recording& r, float interval, int count) {
  return EventAction(
      interval, [&](EventAction&) { r.fired.push_back(timer.GetTotalTime()); }, count,
      [&](EventAction&) { r.finished.push_back(timer.GetTotalTime()); });
}

TEST(EventTimerTest, FiresByIntervalAndRepeatCount) {
  struct Case {
    float interval;
    int count;
    float dt;
    int updates;
    std::vector<float> fired;
    std::vector<float> finished;
  };
  const std::vector<Case> cases = {
      {1.0f, 2, 0.6f, 6, {1.2f, 2.4f}, {2.4f}},           // due 1.0, then 2.2
      {1.0f, 1, 0.25f, 8, {1.0f}, {1.0f}},                // once, exactly on time
      {0.5f, -1, 0.5f, 4, {0.5f, 1.0f, 1.5f, 2.0f}, {}},  // forever
      {10.0f, -1, 1.0f, 5, {}, {}},                       // not due yet
      {1.0f, -3, 1.0f, 3, {1.0f}, {1.0f}},                // below -1 behaves like 1
      {0.0f, 3, 0.1f, 5, {0.1f, 0.2f, 0.3f}, {0.3f}},     // at most once per update
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.interval << " x" << c.count << " dt " << c.dt);
    EventTimer timer;
    Recording r;
    timer.AddCallback(RecordingAction(timer, r, c.interval, c.count));
    for (int i = 0; i < c.updates; ++i) timer.Update(c.dt);
    ASSERT_EQ(r.fired.size(), c.fired.size());
    for (std::size_t i = 0; i < c.fired.size(); ++i) EXPECT_NEAR(r.fired[i], c.fired[i], 1e-4f);
    ASSERT_EQ(r.finished.size(), c.finished.size());
    for (std::size_t i = 0; i < c.finished.size(); ++i)
      EXPECT_NEAR(r.finished[i], c.finished[i], 1e-4f);
    EXPECT_EQ(timer.PendingCount(), c.finished.empty() ? 1u : 0u);
  }
}

TEST(EventTimerTest, LateFiringRearmsFromTheCurrentTime) {
  EventTimer timer;
  Recording r;
  timer.AddCallback(RecordingAction(timer, r, 1.0f, -1));
  timer.Update(10.0f);
  EXPECT_EQ(r.fired.size(), 1u) << "one firing however large dt is";
  timer.Update(0.9f);
  EXPECT_EQ(r.fired.size(), 1u);
  timer.Update(0.1f);
  EXPECT_EQ(r.fired.size(), 2u) << "next due at 11";
}

TEST(EventTimerTest, RepeatCountZeroIsDroppedAndIdsCountFromZero) {
  EventTimer timer;
  Recording r;
  EXPECT_EQ(timer.AddCallback(RecordingAction(timer, r, 0.1f, 0)), 0);
  EXPECT_EQ(timer.PendingCount(), 0u);
  EXPECT_EQ(timer.AddCallback(RecordingAction(timer, r, 0.1f, 1)), 0);
  EXPECT_EQ(timer.AddCallback(RecordingAction(timer, r, 0.1f, 1)), 1);
  EXPECT_EQ(timer.AddCallback(EventAction::OnceSimple(0.1f, [] {})), 2);
  timer.Update(1.0f);
  EXPECT_EQ(r.fired.size(), 2u);
}

TEST(EventTimerTest, ActionsDueInTheSameUpdateAllFire) {
  EventTimer timer;
  int first = 0, second = 0;
  timer.AddCallback(EventAction::OnceSimple(0.5f, [&] { ++first; }));
  timer.AddCallback(EventAction::RepeatSimple(0.5f, [&] { ++second; }));
  timer.Update(0.5f);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST(EventTimerTest, CallbacksMayChangeTheirCountAndInterval) {
  EventTimer timer;
  std::vector<float> fired;
  int finished = 0;
  // Polls every 1 s; on the third run it is satisfied and ends itself. After the
  // first run it also slows down to every 2 s.
  timer.AddCallback(EventAction(
      1.0f,
      [&](EventAction& self) {
        fired.push_back(timer.GetTotalTime());
        self.interval = 2.0f;
        if (fired.size() == 3) self.repeatCount = 1;
      },
      -1, [&](EventAction&) { ++finished; }));
  for (int i = 0; i < 20; ++i) timer.Update(0.5f);
  EXPECT_EQ(fired, (std::vector<float>{1.0f, 3.0f, 5.0f}));
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(timer.PendingCount(), 0u);
}

TEST(EventTimerTest, CountSetToZeroByTheCallbackEndsTheAction) {
  EventTimer timer;
  int runs = 0, finished = 0;
  timer.AddCallback(EventAction::FromSimpleCallbacks(
      0.1f, [&] { ++runs; }, 5, [&] { ++finished; }));
  // The simple callbacks cannot reach the record; use a full one for the zero.
  timer.AddCallback(EventAction(
      0.1f,
      [&](EventAction& self) {
        ++runs;
        self.repeatCount = 0;
      },
      -1, [&](EventAction&) { ++finished; }));
  for (int i = 0; i < 10; ++i) timer.Update(0.1f);
  EXPECT_EQ(runs, 5 + 1);
  EXPECT_EQ(finished, 2);
}

TEST(EventTimerTest, DestroyingATimerRunsNoCallback) {
  int calls = 0;
  {
    EventTimer timer;
    timer.AddCallback(EventAction::FromSimpleCallbacks(
        1.0f, [&] { ++calls; }, 3, [&] { ++calls; }));
    timer.Update(0.5f);
  }
  EXPECT_EQ(calls, 0);
}

// Adding from a callback is reported; the additions wait until the callbacks of
// this update have run, so the walk over the entries is never disturbed.
TEST(EventTimerTest, AddingFromACallbackIsReportedAndDeferred) {
  test::LogCapture capture;
  EventTimer timer;
  int added = 0;
  std::vector<std::int64_t> ids;
  timer.AddCallback(EventAction::OnceSimple(0.5f, [&] {
    // Enough additions to force the entry map to grow while it is walked.
    for (int i = 0; i < 64; ++i)
      ids.push_back(timer.AddCallback(EventAction::OnceSimple(0.5f, [&] { ++added; })));
  }));
  timer.Update(0.5f);
  EXPECT_EQ(added, 0) << "not run in the update that added them";
  EXPECT_EQ(timer.PendingCount(), 64u);
  EXPECT_EQ(ids.front(), 1);
  EXPECT_EQ(ids.back(), 64);
  EXPECT_EQ(capture.Count("unable to add callbacks inside a callback"), 64u);
  EXPECT_EQ(capture.AtLevel(logging::kError).size(), 64u);
  timer.Update(0.4f);
  EXPECT_EQ(added, 0) << "due half a second after they were added";
  timer.Update(0.1f);
  EXPECT_EQ(added, 64);
}

// An exception out of a callback leaves the update to its caller; an empty
// callback fails at its first run with the standard bad-function-call.
TEST(EventTimerTest, ExceptionsOfCallbacksPassThroughTheUpdate) {
  test::LogCapture capture;
  {
    EventTimer timer;
    int others = 0;
    timer.AddCallback(EventAction::FromSimpleCallbacks(
        1.0f, [] { throw std::runtime_error("callback fault"); }, 2));
    timer.AddCallback(EventAction::RepeatSimple(2.0f, [&] { ++others; }));
    EXPECT_THROW(timer.Update(1.0f), std::runtime_error);
    EXPECT_EQ(others, 0);
  }
  {
    EventTimer timer;
    timer.AddCallback(EventAction(0.5f, {}, 1));
    timer.Update(0.4f);
    EXPECT_THROW(timer.Update(0.1f), std::bad_function_call);
  }
  EXPECT_TRUE(capture.AtLevel(logging::kError).empty());
}

}  // namespace
}  // namespace vantorq
