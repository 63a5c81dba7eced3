#pragma once
// Adds up the main thread's time in the steps of a frame that a measurement
// asks about. Off unless a sink is installed; then a step costs one branch.
// A step inside another is charged alone: the outer one stops for it.
// Main thread only.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace vantorq::profiler {

enum class FrameStep : std::uint8_t {
  Physics,          // the world's step, its contact callbacks included
  ObjectList,       // choosing, activating and re-hashing the updated objects
  Behaviours,       // the objects' own updates (their components)
  RenderGathering,  // visible objects -> render commands -> draw lists
  BrowserCopy,      // page pixels into the image and the image into the texture
  Count
};

struct FrameStepTimes {
  std::array<std::chrono::nanoseconds, static_cast<std::size_t>(FrameStep::Count)> spent{};
  std::chrono::nanoseconds& operator[](FrameStep step) {
    return spent[static_cast<std::size_t>(step)];
  }
};

// Installed by whoever measures; null in the game.
inline FrameStepTimes* frameStepSink = nullptr;

class ScopedFrameStep {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ScopedFrameStep(FrameStep step) {
    if (frameStepSink == nullptr) return;
    sink_ = frameStepSink;
    const Clock::time_point now = Clock::now();
    if (current_ != nullptr) (*sink_)[current_->step_] += now - current_->since_;
    outer_ = current_;
    current_ = this;
    step_ = step;
    since_ = now;
  }
  ~ScopedFrameStep() {
    if (sink_ == nullptr) return;
    const Clock::time_point now = Clock::now();
    (*sink_)[step_] += now - since_;
    current_ = outer_;
    if (outer_ != nullptr) outer_->since_ = now;
  }
  ScopedFrameStep(const ScopedFrameStep&) = delete;
  ScopedFrameStep& operator=(const ScopedFrameStep&) = delete;

 private:
  inline static ScopedFrameStep* current_ = nullptr;
  FrameStepTimes* sink_ = nullptr;
  ScopedFrameStep* outer_ = nullptr;
  FrameStep step_ = FrameStep::Count;
  Clock::time_point since_;
};

}  // namespace vantorq::profiler
