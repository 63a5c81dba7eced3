#pragma once

#include <cstdint>

namespace vantorq::tasksystem {

// A job run away from the main thread. Owned by whoever adds it; it must live
// until its OnComplete has run, it has been cancelled (TaskScheduler::Cancel)
// or the scheduler is gone.
class Task {
 public:
  virtual ~Task() = default;
  // Main thread, during TaskScheduler::Update, after Execute has ended.
  virtual void OnComplete() {}
  // A worker thread. Must not let an exception escape: keep it and raise it
  // again in OnComplete.
  virtual void Execute() {}

  std::uint64_t id = 0;  // given by the scheduler
};

}  // namespace vantorq::tasksystem
