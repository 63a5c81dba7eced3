#include "common/tasksystem/taskscheduler.h"

#include <vector>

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
  std::vector<std::uint64_t> ids;
  {
    std::lock_guard lock(mutex_);
    ids.reserve(finished_.size());
    for (const auto& [id, task] : finished_) ids.push_back(id);
  }
  // Each is taken out only right before its completion: an earlier one may
  // have cancelled it (its owner gone with it). A completion that raises the
  // failure of its task leaves Update; the tasks after it complete in the next.
  for (const std::uint64_t id : ids) {
    Task* task = nullptr;
    {
      std::lock_guard lock(mutex_);
      const auto it = finished_.find(id);
      if (it == finished_.end()) continue;
      task = it->second;
      finished_.erase(it);
      pending_.erase(id);
    }
    task->OnComplete();
  }
}

bool TaskScheduler::IsRunningLocked(const Task& task) const {
  for (const auto& worker : workers_) {
    if (worker->currentTask_ == &task) return true;
  }
  return false;
}

void TaskScheduler::Cancel(Task& task) {
  std::unique_lock lock(mutex_);
  taskEnded_.wait(lock, [&] { return !IsRunningLocked(task); });
  for (auto* tasks : {&pending_, &finished_}) {
    const auto it = tasks->find(task.id);
    if (it != tasks->end() && it->second == &task) tasks->erase(it);
  }
}

}  // namespace vantorq::tasksystem
