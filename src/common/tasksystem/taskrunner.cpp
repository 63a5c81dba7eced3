/*
 * Runs one worker loop: it takes a pending task under the scheduler's mutex, executes it unlocked,
 * then files it in finished_, where TaskScheduler::Update picks it up for OnComplete.
 */
#include "common/tasksystem/taskrunner.h"

#include <exception>
#include <future>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "common/tasksystem/taskscheduler.h"

namespace vantorq::tasksystem {

TaskRunner::TaskRunner(TaskScheduler* scheduler) : scheduler_(scheduler) {
  std::promise<void> started;
  auto startedFuture = started.get_future();
  thread_ = std::thread([this, &started] {
    threadId_ = CurrentThreadId();
    started.set_value();
    Run();
  });
  // The worker stores threadId_ before it fulfils the promise, so the log line below prints the
  // real id.
  startedFuture.wait();
  VANTORQ_LOG_DEBUG("(TaskRunner) startup " << threadId_.load());
}

TaskRunner::~TaskRunner() {
  VANTORQ_LOG_DEBUG("(TaskRunner) shutdown " << threadId_.load());
  {
    std::lock_guard lock(scheduler_->mutex_);
    running_ = false;
  }
  scheduler_->wakeUp_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TaskRunner::Run() {
  std::unique_lock lock(scheduler_->mutex_);
  while (true) {
    scheduler_->wakeUp_.wait(lock, [this] { return !running_ || !scheduler_->pending_.empty(); });
    if (!running_) return;
    // Drain the pending tasks before waiting again. The lock is held only to take
    // or file a task, so a stop is seen before the next task is taken.
    while (Task* task = scheduler_->TakeNextTaskLocked()) {
      // Set before unlocking: the task is now in neither map, and this pointer alone tells Cancel
      // to wait for it.
      currentTask_ = task;
      lock.unlock();
      try {
        task->Execute();
      } catch (...) {
        VANTORQ_LOG_ERROR("(TaskRunner) task " << task->id << " failed: "
                                               << ExceptionToString(std::current_exception()));
      }
      // Clearing currentTask_ and filing the task, failed or not, share one lock hold, so a
      // waiting Cancel wakes to find it in finished_.
      lock.lock();
      currentTask_ = nullptr;
      scheduler_->finished_[task->id] = task;
      scheduler_->taskEnded_.notify_all();
      if (!running_) return;
    }
  }
}

}  // namespace vantorq::tasksystem
