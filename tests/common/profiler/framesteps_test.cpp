// The frame-step timers: a step inside another is charged alone, the outer
// one goes on after it, and nothing is charged while nobody measures.

#include "common/profiler/framesteps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace vantorq::profiler {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class FrameSteps : public ::testing::Test {
 protected:
  ~FrameSteps() override { frameStepSink = nullptr; }
  FrameStepTimes times;
};

TEST_F(FrameSteps, NestedStepIsChargedOnceAndTheOuterGoesOnAfterIt) {
  frameStepSink = &times;
  const auto begin = Clock::now();
  Clock::duration inner{};
  {
    ScopedFrameStep list(FrameStep::ObjectList);
    std::this_thread::sleep_for(3ms);
    {
      ScopedFrameStep update(FrameStep::Behaviours);
      const auto innerBegin = Clock::now();
      std::this_thread::sleep_for(20ms);
      inner = Clock::now() - innerBegin;
    }
    std::this_thread::sleep_for(5ms);
  }
  const auto wall = Clock::now() - begin;
  EXPECT_GE(times[FrameStep::Behaviours], inner);
  // The outer step's own time before and after the inner one.
  EXPECT_GE(times[FrameStep::ObjectList], 8ms);
  // Charging the inner time to both would exceed the time that passed.
  EXPECT_LE(times[FrameStep::ObjectList] + times[FrameStep::Behaviours], wall);
  EXPECT_EQ(times[FrameStep::Physics].count(), 0);
}

TEST_F(FrameSteps, OnlyStepsOpenedWhileMeasuringAreChargedToTheirOwnSink) {
  {
    // Opened before the sink came: it charges nothing, not even on closing.
    ScopedFrameStep early(FrameStep::Physics);
    frameStepSink = &times;
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_EQ(times[FrameStep::Physics].count(), 0);

  FrameStepTimes later;
  {
    ScopedFrameStep copy(FrameStep::BrowserCopy);
    std::this_thread::sleep_for(2ms);
    // A sink changed midway: the open step ends where it began.
    frameStepSink = &later;
  }
  EXPECT_GE(times[FrameStep::BrowserCopy], 2ms);
  EXPECT_EQ(later[FrameStep::BrowserCopy].count(), 0);

  // Nothing of the closed steps is left behind for the next one to charge.
  {
    ScopedFrameStep gather(FrameStep::RenderGathering);
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_GE(later[FrameStep::RenderGathering], 2ms);
  EXPECT_EQ(later[FrameStep::BrowserCopy].count(), 0);
  frameStepSink = nullptr;
  { ScopedFrameStep off(FrameStep::Physics); }
  EXPECT_EQ(later[FrameStep::Physics].count(), 0);
}

}  // namespace
}  // namespace vantorq::profiler
