/*
 * Checks that events queued on the process-wide event queue by several threads reach their handler
 * on the dispatching thread, none lost and in the order each thread queued them. Worker threads
 * only queue; the test thread dispatches, then compares the counts and sequences the receiver
 * recorded. Later tests let handlers change the queue while it dispatches and keep a connection in
 * a static handle. The queue is shared by the whole process, so a connection left over from one
 * test would still be there in the next.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "eventsystem/eventqueue.h"

namespace vantorq::eventsystem {
namespace {

struct WorkerEvent : Event<WorkerEvent> {
  int worker = -1;
  int sequence = -1;
};
struct ExitEvent : Event<ExitEvent> {};

struct MainThreadReceiver {
  // Taken by the default initialiser, so the receiver has to be constructed on the thread that
  // will dispatch.
  std::thread::id mainThread = std::this_thread::get_id();
  std::atomic<int> received{0};
  std::atomic<int> offMainThread{0};
  std::map<int, std::vector<int>> perWorker;  // main thread only

  void OnWorker(const WorkerEvent& e) {
    if (std::this_thread::get_id() != mainThread) ++offMainThread;
    perWorker[e.worker].push_back(e.sequence);
    ++received;
  }
};

TEST(GlobalEventQueueTest, EventsFromOtherThreadsReachTheMainThreadOnlyAtDispatch) {
  MainThreadReceiver receiver;
  ScopedConnection connection = GlobalEventQueue::Connect(&receiver, &MainThreadReceiver::OnWorker);
  constexpr int kWorkers = 4;
  constexpr int kEach = 200;
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([w] {
      for (int i = 0; i < kEach; ++i) {
        WorkerEvent e;
        e.worker = w;
        e.sequence = i;
        QueueGlobalEvent(e);
      }
    });
  }
  // Joining first puts all 4 * 200 = 800 events in the queue before the check for zero, and the
  // single dispatch below must then deliver every one.
  for (auto& t : workers) t.join();
  EXPECT_EQ(receiver.received, 0) << "nothing is delivered before the dispatch";
  GlobalEventQueue::DispatchQueuedEvents();
  EXPECT_EQ(receiver.received, kWorkers * kEach);
  EXPECT_EQ(receiver.offMainThread, 0);
  for (const auto& [worker, sequence] : receiver.perWorker) {
    ASSERT_EQ(sequence.size(), static_cast<std::size_t>(kEach));
    // Order is checked within one worker only; how the workers interleave is up to the scheduler.
    for (int i = 0; i < kEach; ++i) EXPECT_EQ(sequence[i], i) << "worker " << worker;
  }
}

TEST(GlobalEventQueueTest, ThreadsQueueConnectAndDisconnectWhileTheMainThreadDispatches) {
  MainThreadReceiver receiver;
  ScopedConnection connection = GlobalEventQueue::Connect(&receiver, &MainThreadReceiver::OnWorker);
  constexpr int kWorkers = 3;
  constexpr int kEach = 300;
  std::atomic<bool> stopChurn{false};
  std::vector<std::thread> threads;
  for (int w = 0; w < kWorkers; ++w) {
    threads.emplace_back([w] {
      for (int i = 0; i < kEach; ++i) {
        WorkerEvent e;
        e.worker = w;
        e.sequence = i;
        QueueGlobalEvent(e);
        if (i % 32 == 0) std::this_thread::yield();
      }
    });
  }
  // Another thread keeps subscribing and unsubscribing a receiver of its own type.
  struct Idle {
    void OnExit(const ExitEvent&) {}
  } idle;
  // Captures idle and stopChurn by reference, which holds because the thread is joined before
  // either goes out of scope.
  threads.emplace_back([&] {
    while (!stopChurn) ScopedConnection c = GlobalEventQueue::Connect(&idle, &Idle::OnExit);
  });
  // A lost event fails the test at the deadline instead of hanging it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (receiver.received < kWorkers * kEach && std::chrono::steady_clock::now() < deadline) {
    GlobalEventQueue::DispatchQueuedEvents();
    std::this_thread::yield();
  }
  stopChurn = true;
  // Joined before the ASSERT below, which returns from the test on failure: destroying a
  // std::thread that is still joinable would terminate the process.
  for (auto& t : threads) t.join();
  ASSERT_EQ(receiver.received, kWorkers * kEach) << "events were lost";
  EXPECT_EQ(receiver.offMainThread, 0);
  for (const auto& [worker, sequence] : receiver.perWorker) {
    for (std::size_t i = 0; i < sequence.size(); ++i) EXPECT_EQ(sequence[i], static_cast<int>(i));
  }
}

// Handlers of global events run with the mutex held; they may still queue,
// connect and disconnect on the global queue from the same thread.
TEST(GlobalEventQueueTest, HandlersMayUseTheGlobalQueueDuringDispatch) {
  struct Chain {
    std::vector<int> heard;
    ScopedConnection extra;
    void OnWorker(const WorkerEvent& e) {
      heard.push_back(e.sequence);
      if (e.sequence == 0) {
        WorkerEvent next;
        next.sequence = 1;
        // Queued from inside a dispatch, this event waits for the next one: heard is {0} after the
        // first dispatch and {0, 1} after the second.
        QueueGlobalEvent(next);
        extra = GlobalEventQueue::Connect(this, &Chain::OnExtra);
      }
    }
    // Drops the connection through which this very handler is being called.
    void OnExtra(const ExitEvent&) { extra.Reset(); }
  } chain;
  ScopedConnection c = GlobalEventQueue::Connect(&chain, &Chain::OnWorker);
  WorkerEvent first;
  first.sequence = 0;
  QueueGlobalEvent(first);
  GlobalEventQueue::DispatchQueuedEvents();
  EXPECT_EQ(chain.heard, std::vector<int>{0});
  GlobalEventQueue::DispatchQueuedEvents();
  EXPECT_EQ(chain.heard, (std::vector<int>{0, 1}));
  QueueGlobalEvent(ExitEvent{});
  GlobalEventQueue::DispatchQueuedEvents();
  EXPECT_FALSE(chain.extra.IsConnected());
}

// A process-wide handle constructed before the global queue is destroyed after it
// at exit; its destructor must not touch the destroyed queue (the sanitizers and
// the exit status of this test's process check that).
struct ExitListener {
  void OnExit(const ExitEvent&) {}
};
// Declared before the handle, so at exit it is destroyed after it.
ExitListener exitListener;
ScopedConnection processWideHandle;

TEST(GlobalEventQueueTest, ProcessWideHandleOutlivesTheGlobalQueueSafely) {
  processWideHandle = GlobalEventQueue::Connect(&exitListener, &ExitListener::OnExit);
  EXPECT_TRUE(processWideHandle.IsConnected());
  // Exactly one also shows that the ExitEvent connections of the earlier tests are gone.
  EXPECT_EQ(GlobalEventQueue::Get().queue.ConnectionCount(TypeKeyOf<ExitEvent>()), 1u);
}

}  // namespace
}  // namespace vantorq::eventsystem
