#include "common/tasksystem/taskscheduler.h"

#include <exception>

#include "common/log/log.h"
#include "common/tasksystem/taskrunner.h"

namespace vantorq::tasksystem {

TaskScheduler::TaskScheduler(int workerCount) {
  for (int i = 0; i < workerCount; ++i) workers_.push_back(std::make_unique<TaskRunner>(this));
}

TaskScheduler::~TaskScheduler() {
  VANTORQ_LOG_DEBUG("(TaskScheduler) destroying pool");
  {
    // Under the lock, so that no worker misses the stop between its check and
    // its wait.
    std::lock_guard lock(mutex_);
    for (auto& worker : workers_) worker->StopLocked();
  }
  wakeUp_.notify_all();
  while (!workers_.empty()) workers_.pop_back();
}

void TaskScheduler::AddTask(Task& task) {
  {
    std::lock_guard lock(mutex_);
    task.id = nextId_++;
    pending_[task.id] = &task;
  }
  wakeUp_.notify_one();
}

Task* TaskScheduler::TakeNextTask() {
  std::lock_guard lock(mutex_);
  return TakeNextTaskLocked();
}

Task* TaskScheduler::TakeNextTaskLocked() {
  if (pending_.empty()) return nullptr;
  auto it = pending_.begin();
  Task* task = it->second;
  pending_.erase(it);
  return task;
}

void TaskScheduler::Update() {
  std::unordered_map<std::uint64_t, Task*> finished;
  {
    std::lock_guard lock(mutex_);
    finished.swap(finished_);
    for (const auto& [id, task] : finished) pending_.erase(id);
  }
  // Every finished task gets its completion, even after one of them threw.
  for (const auto& [id, task] : finished) {
    try {
      task->OnComplete();
    } catch (const std::exception& e) {
      VANTORQ_LOG_ERROR("(TaskScheduler) completion of task " << id << " failed: " << e.what());
    } catch (...) {
      VANTORQ_LOG_ERROR("(TaskScheduler) completion of task " << id << " failed");
    }
  }
}

}  // namespace vantorq::tasksystem
