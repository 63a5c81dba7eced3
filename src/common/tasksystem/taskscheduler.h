#pragma once
// A fixed pool of worker threads. Any thread may add tasks; workers run their
// Execute; the main thread runs their OnComplete in Update. Destroying the
// scheduler drops tasks no worker has taken and lets running ones finish
// without completing them.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "common/tasksystem/task.h"

namespace vantorq::tasksystem {

class TaskRunner;

class TaskScheduler {
 public:
  explicit TaskScheduler(int workerCount);
  ~TaskScheduler();
  TaskScheduler(const TaskScheduler&) = delete;
  TaskScheduler& operator=(const TaskScheduler&) = delete;

  // Any thread.
  void AddTask(Task& task);
  // Removes one pending task; null when none is pending.
  Task* TakeNextTask();
  // Main thread: runs OnComplete of every task finished before the call.
  // Completions run without the scheduler lock, so they may add and cancel
  // tasks. An exception of a completion leaves Update; the finished tasks
  // after it complete in the next Update.
  void Update();
  // Main thread: forgets the task, so that it may be destroyed. A task a
  // worker runs is waited for; a pending or finished one never runs or
  // completes. Nothing happens to a task the scheduler does not hold.
  void Cancel(Task& task);

 private:
  friend class TaskRunner;

  Task* TakeNextTaskLocked();
  bool IsRunningLocked(const Task& task) const;

  std::uint64_t nextId_ = 0;
  std::unordered_map<std::uint64_t, Task*> pending_;
  std::unordered_map<std::uint64_t, Task*> finished_;
  std::vector<std::unique_ptr<TaskRunner>> workers_;
  std::mutex mutex_;
  std::condition_variable wakeUp_;
  // Signalled whenever a worker has filed a task as finished.
  std::condition_variable taskEnded_;
};

}  // namespace vantorq::tasksystem
