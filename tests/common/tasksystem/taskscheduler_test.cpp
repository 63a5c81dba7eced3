#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "common/log/log.h"
#include "common/tasksystem/taskscheduler.h"
#include "logcapture.h"

namespace vantorq::tasksystem {
namespace {

using namespace std::chrono_literals;

// How long a test waits for an event of another thread before it fails.
constexpr auto kEventDeadline = 30s;

// Opens once; waiters pass from then on. A waiter gives up after the deadline
// so that a lost event fails the test instead of hanging it.
class Gate {
 public:
  void Open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    cv_.notify_all();
  }
  void Wait() { EXPECT_TRUE(WaitFor(kEventDeadline)) << "the gate was never opened"; }
  template <typename Duration>
  bool WaitFor(Duration timeout) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
};

struct ProbeTask : Task {
  std::function<void()> work;
  std::function<void()> completion;
  std::atomic<int> executed{0};
  std::atomic<bool> executedOffMain{false};
  int completed = 0;  // main thread only
  std::thread::id completedOn;

  void Execute() override {
    executedOffMain = std::this_thread::get_id() != mainThread;
    if (work) work();
    ++executed;
  }
  void OnComplete() override {
    ++completed;
    completedOn = std::this_thread::get_id();
    if (completion) completion();
  }
  static inline std::thread::id mainThread = std::this_thread::get_id();
};

// Runs Update until the condition holds; the bound only guards against hangs.
template <typename Condition>
bool UpdateUntil(TaskScheduler& scheduler, Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    scheduler.Update();
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(TaskSchedulerTest, IdsAreSequentialAndNeverReused) {
  TaskScheduler scheduler(2);
  std::vector<std::unique_ptr<ProbeTask>> tasks;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 3; ++i) {
      tasks.push_back(std::make_unique<ProbeTask>());
      scheduler.AddTask(*tasks.back());
    }
    ASSERT_TRUE(UpdateUntil(scheduler, [&] {
      for (auto& t : tasks)
        if (t->completed == 0) return false;
      return true;
    }));
  }
  for (std::size_t i = 0; i < tasks.size(); ++i) EXPECT_EQ(tasks[i]->id, i);
}

TEST(TaskSchedulerTest, ExecuteRunsOnAWorkerAndOnCompleteOnlyInUpdate) {
  TaskScheduler scheduler(2);
  ProbeTask task;
  scheduler.AddTask(task);
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (task.executed == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(task.executed, 1);
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(task.completed, 0) << "completions wait for the main thread's update";
  ASSERT_TRUE(UpdateUntil(scheduler, [&] { return task.completed == 1; }));
  EXPECT_TRUE(task.executedOffMain);
  EXPECT_EQ(task.completedOn, std::this_thread::get_id());
  scheduler.Update();
  EXPECT_EQ(task.completed, 1) << "completed once";
}

TEST(TaskSchedulerTest, TaskAddedWhileAllWorkersAreBusyStillRuns) {
  TaskScheduler scheduler(2);
  Gate release;
  std::atomic<int> busy{0};
  ProbeTask a, b, c;
  a.work = b.work = [&] {
    ++busy;
    release.Wait();
  };
  scheduler.AddTask(a);
  scheduler.AddTask(b);
  const auto deadline = std::chrono::steady_clock::now() + kEventDeadline;
  while (busy < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  if (busy < 2) release.Open();  // lets the workers end before the failure is reported
  ASSERT_EQ(busy, 2) << "the workers never started both tasks";
  scheduler.AddTask(c);  // no worker waits now
  release.Open();
  ASSERT_TRUE(UpdateUntil(scheduler, [&] { return a.completed + b.completed + c.completed == 3; }));
  EXPECT_EQ(c.executed, 1);
}

// A completion that adds a follow-up task must not deadlock on the scheduler.
TEST(TaskSchedulerTest, OnCompleteMayAddTasks) {
  TaskScheduler scheduler(2);
  ProbeTask first, followUp;
  first.completion = [&] { scheduler.AddTask(followUp); };
  scheduler.AddTask(first);
  ASSERT_TRUE(UpdateUntil(scheduler, [&] { return followUp.completed == 1; }));
  EXPECT_EQ(followUp.id, 1u);
}

TEST(TaskSchedulerTest, ManyTasksFromSeveralThreadsAllComplete) {
  TaskScheduler scheduler(2);
  constexpr int kThreads = 4, kEach = 50;
  std::vector<std::unique_ptr<ProbeTask>> tasks;
  for (int i = 0; i < kThreads * kEach; ++i) tasks.push_back(std::make_unique<ProbeTask>());
  std::vector<std::thread> adders;
  for (int t = 0; t < kThreads; ++t) {
    adders.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) scheduler.AddTask(*tasks[t * kEach + i]);
    });
  }
  for (auto& t : adders) t.join();
  ASSERT_TRUE(UpdateUntil(scheduler, [&] {
    for (auto& t : tasks)
      if (t->completed == 0) return false;
    return true;
  }));
  for (auto& t : tasks) {
    EXPECT_EQ(t->executed, 1);
    EXPECT_EQ(t->completed, 1);
  }
}

// Shutdown with one task executing and others pending: the running one finishes,
// the pending ones never run, and nothing is completed.
TEST(TaskSchedulerTest, ShutdownLetsTheRunningTaskFinishAndDropsPendingOnes) {
  test::LogCapture capture;
  auto scheduler = std::make_unique<TaskScheduler>(1);
  Gate started, release;
  ProbeTask running, pendingA, pendingB;
  running.work = [&] {
    started.Open();
    release.Wait();
  };
  scheduler->AddTask(running);
  ASSERT_TRUE(started.WaitFor(kEventDeadline)) << "the task never started";
  scheduler->AddTask(pendingA);
  scheduler->AddTask(pendingB);

  std::thread destroyer([&] { scheduler.reset(); });
  // The runner logs its shutdown only after the stop was requested under the lock.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!capture.Contains("(TaskRunner) shutdown") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  release.Open();
  destroyer.join();

  EXPECT_EQ(running.executed, 1);
  EXPECT_EQ(pendingA.executed + pendingB.executed, 0);
  EXPECT_EQ(running.completed + pendingA.completed + pendingB.completed, 0);
  EXPECT_TRUE(capture.Contains("(TaskScheduler) destroying pool"));
}

// Creating and destroying schedulers in a row catches a lost stop signal: a
// worker that misses it never ends and the join hangs.
TEST(TaskSchedulerTest, IdleSchedulersShutDownCleanly) {
  test::LogCapture capture;
  for (int i = 0; i < 50; ++i) {
    TaskScheduler scheduler(2);
    if (i % 2 == 0) std::this_thread::yield();
  }
  EXPECT_EQ(capture.Count("(TaskRunner) startup "), 100u);
  EXPECT_EQ(capture.Count("(TaskRunner) shutdown "), 100u);
  EXPECT_EQ(capture.Count("(TaskScheduler) destroying pool"), 50u);
}

TEST(TaskSchedulerTest, ExceptionEscapingExecuteIsLoggedAndTheWorkerGoesOn) {
  test::LogCapture capture;
  TaskScheduler scheduler(1);
  ProbeTask failing, next;
  failing.work = [] { throw std::runtime_error("layout failed"); };
  scheduler.AddTask(failing);
  scheduler.AddTask(next);
  ASSERT_TRUE(UpdateUntil(scheduler, [&] { return failing.completed + next.completed == 2; }));
  EXPECT_TRUE(capture.Contains("layout failed"));
}

TEST(TaskSchedulerTest, TakeNextTaskHandsOutPendingTasksOnce) {
  TaskScheduler scheduler(0);  // no workers: tasks stay pending
  ProbeTask a, b;
  scheduler.AddTask(a);
  scheduler.AddTask(b);
  Task* first = scheduler.TakeNextTask();
  Task* second = scheduler.TakeNextTask();
  EXPECT_NE(first, nullptr);
  EXPECT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(scheduler.TakeNextTask(), nullptr);
}

// A task that failed raises its failure in OnComplete, on the main thread:
// Update passes it on. The other finished tasks are neither dropped nor
// completed twice; those after the failing one complete in the next Update.
TEST(TaskSchedulerTest, AFailingCompletionRaisesOnTheMainThread) {
  test::LogCapture capture;
  TaskScheduler scheduler(2);
  std::vector<std::unique_ptr<ProbeTask>> tasks;
  for (int i = 0; i < 5; ++i) {
    tasks.push_back(std::make_unique<ProbeTask>());
    if (i == 2) tasks.back()->completion = [] { throw std::runtime_error("layout failed"); };
    scheduler.AddTask(*tasks.back());
  }
  const auto deadline = std::chrono::steady_clock::now() + kEventDeadline;
  auto allExecuted = [&] {
    for (auto& t : tasks)
      if (t->executed == 0) return false;
    return true;
  };
  while (!allExecuted() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(allExecuted()) << "the tasks never ran";
  int raised = 0;
  const auto end = std::chrono::steady_clock::now() + 60s;
  auto allCompleted = [&] {
    for (auto& t : tasks)
      if (t->completed == 0) return false;
    return true;
  };
  while (!allCompleted() && std::chrono::steady_clock::now() < end) {
    try {
      scheduler.Update();
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "layout failed");
      EXPECT_EQ(std::this_thread::get_id(), ProbeTask::mainThread);
      ++raised;
    }
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(raised, 1);
  for (auto& t : tasks) EXPECT_EQ(t->completed, 1);
  EXPECT_TRUE(capture.AtLevel(logging::kError).empty());
}

// An owner may go with its task at any time: a cancelled task is forgotten
// wherever it stands (pending, running, finished) and can be destroyed at once.
TEST(TaskSchedulerTest, ACancelledTaskNeverRunsNorCompletesAndARunningOneIsWaitedFor) {
  TaskScheduler scheduler(1);
  Gate running, release;
  std::atomic<bool> executeEnded{false};
  auto blocker = std::make_unique<ProbeTask>();
  blocker->work = [&] {
    running.Open();
    release.Wait();
    std::this_thread::sleep_for(50ms);
    executeEnded = true;
  };
  auto pending = std::make_unique<ProbeTask>();
  scheduler.AddTask(*blocker);
  running.Wait();
  scheduler.AddTask(*pending);

  // Pending: it never runs.
  scheduler.Cancel(*pending);
  pending.reset();
  // Running: the cancel returns only once its Execute has ended.
  std::thread opener([&] { release.Open(); });
  scheduler.Cancel(*blocker);
  EXPECT_TRUE(executeEnded);
  opener.join();
  EXPECT_EQ(blocker->completed, 0);
  blocker.reset();
  for (int i = 0; i < 20; ++i) {
    scheduler.Update();
    std::this_thread::sleep_for(1ms);
  }

  // Finished and not yet completed, cancelled by an earlier completion of
  // the same update: it never completes.
  ProbeTask first, second;
  first.completion = [&] { scheduler.Cancel(second); };
  second.completion = [&] { scheduler.Cancel(first); };
  scheduler.AddTask(first);
  scheduler.AddTask(second);
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while ((first.executed == 0 || second.executed == 0) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  std::this_thread::sleep_for(20ms);  // the last one is filed finished after it ran
  scheduler.Update();
  EXPECT_EQ(first.completed + second.completed, 1);
  scheduler.Update();
  EXPECT_EQ(first.completed + second.completed, 1);
  // A task the scheduler does not hold is no matter.
  ProbeTask never;
  scheduler.Cancel(never);
}

}  // namespace
}  // namespace vantorq::tasksystem
