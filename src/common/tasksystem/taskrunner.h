#pragma once

#include <atomic>
#include <thread>

#include "common/platform/platform.h"

namespace vantorq::tasksystem {

class Task;
class TaskScheduler;

// One worker thread of a TaskScheduler.
class TaskRunner {
 public:
  explicit TaskRunner(TaskScheduler* scheduler);
  ~TaskRunner();  // lets the current task finish, then joins
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;

  // Clears the running flag; the caller holds the scheduler lock.
  void StopLocked() { running_ = false; }

 private:
  void Run();

  TaskScheduler* scheduler_;  // not owned
  std::atomic<bool> running_{true};
  std::thread thread_;
  std::atomic<ThreadId> threadId_{0};
  friend class TaskScheduler;

  Task* currentTask_ = nullptr;  // under the scheduler lock
};

}  // namespace vantorq::tasksystem
