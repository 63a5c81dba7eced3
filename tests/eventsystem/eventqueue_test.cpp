/*
 * Checks the delivery rules of EventQueue: QueueEvent stores a copy for a later
 * DispatchQueuedEvents, while Post calls the receivers before it returns. Connections made or
 * ended during a delivery change the list only when the outermost delivery is over. Listeners
 * append to one text log shared through the fixture, and comparing the whole log catches wrong
 * order, missing calls and repeated calls alike. Connect returns a handle whose destruction ends
 * the subscription, so the tests keep it in a local even where nothing reads it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/log/log.h"
#include "eventsystem/eventqueue.h"
#include "logcapture.h"

namespace vantorq::eventsystem {
namespace {

// Without a second template argument the priority is 0.
struct Ping : Event<Ping> {
  int value = 0;
};
struct Pong : Event<Pong> {
  int value = 0;
};
// Priority 1 is delivered after priority 0, whatever the name suggests: the lower number goes
// first.
struct Urgent : Event<Urgent, 1> {
  int value = 0;
};
// Counts how many objects the pool had to create.
struct Counted : Event<Counted> {
  static inline int created = 0;
  Counted() { ++created; }
  // Copies leave the counter alone. Only default construction counts, so copying a caller's value
  // into an object taken from the pool adds nothing.
  Counted(const Counted& other) = default;
  Counted& operator=(const Counted& other) = default;
  int value = 0;
};

// Writes "<name>:<kind><value>" for every event it hears; an optional hook runs
// after recording.
struct Listener {
  std::string name;
  // Not owned. All listeners of a test write to the same vector, which puts their calls into one
  // sequence.
  std::vector<std::string>* log;
  std::function<void(const EventBase&)> hook;

  void OnPing(const Ping& e) { Record("ping", e.value, e); }
  void OnPong(const Pong& e) { Record("pong", e.value, e); }
  void OnUrgent(const Urgent& e) { Record("urgent", e.value, e); }
  void Record(const char* kind, int value, const EventBase& e) {
    log->push_back(name + ":" + kind + std::to_string(value));
    // The entry is written before the hook runs, so a hook that throws or posts another event
    // still leaves its own entry, ahead of any it causes.
    if (hook) hook(e);
  }
};

template <typename E>
E Make(int value) {
  E e;
  e.value = value;
  return e;
}

// Declare a listener before the handle that connects it: locals are destroyed in reverse order, so
// the subscription then ends while the listener still exists. Both go before the fixture's queue
// and log.
class EventQueueTest : public ::testing::Test {
 protected:
  Listener MakeListener(const std::string& name) { return Listener{name, &log, {}}; }
  EventQueue queue;
  std::vector<std::string> log;
};

TEST_F(EventQueueTest, QueuedEventsAreDeliveredByPriorityThenQueuingOrder) {
  struct Case {
    std::vector<std::pair<char, int>> queued;  // 'p' ping (priority 0), 'u' urgent (priority 1)
    std::vector<std::string> expected;
  };
  // In the second row the ping is queued last but delivered first, and the two urgent events keep
  // their order. The last row dispatches an empty queue.
  const std::vector<Case> cases = {
      {{{'p', 1}, {'u', 2}, {'p', 3}}, {"r:ping1", "r:ping3", "r:urgent2"}},
      {{{'u', 1}, {'u', 2}, {'p', 3}}, {"r:ping3", "r:urgent1", "r:urgent2"}},
      {{{'p', 1}, {'p', 2}, {'p', 3}}, {"r:ping1", "r:ping2", "r:ping3"}},
      {{}, {}},
  };
  // One receiver hears both types, so the order across types shows in a single log.
  Listener r = MakeListener("r");
  auto c1 = queue.Connect(&r, &Listener::OnPing);
  auto c2 = queue.Connect(&r, &Listener::OnUrgent);
  for (const Case& c : cases) {
    log.clear();
    for (auto [kind, value] : c.queued) {
      if (kind == 'p')
        queue.QueueEvent(Make<Ping>(value));
      else
        queue.QueueEvent(Make<Urgent>(value));
    }
    EXPECT_TRUE(log.empty()) << "queued events wait for the dispatch";
    queue.DispatchQueuedEvents();
    EXPECT_EQ(log, c.expected);
    EXPECT_EQ(queue.QueuedCount(), 0u);
  }
}

TEST_F(EventQueueTest, PostDeliversBeforeReturningToEveryReceiverInConnectionOrder) {
  Listener a = MakeListener("a"), b = MakeListener("b");
  auto ca = queue.Connect(&a, &Listener::OnPing);
  auto cb = queue.Connect(&b, &Listener::OnPing);
  // Connected to another event type: a Ping must not reach it.
  auto other = queue.Connect(&a, &Listener::OnPong);
  queue.Post(Make<Ping>(7));
  EXPECT_EQ(log, (std::vector<std::string>{"a:ping7", "b:ping7"}));
  EXPECT_EQ(queue.GetDepth(), 0);
}

TEST_F(EventQueueTest, EventQueuedByHandlerWaitsForTheNextPass) {
  Listener r = MakeListener("r");
  r.hook = [&](const EventBase& e) {
    // The cast is valid because this listener is connected to Ping alone.
    if (static_cast<const Ping&>(e).value == 1) queue.QueueEvent(Make<Ping>(2));
  };
  auto c = queue.Connect(&r, &Listener::OnPing);
  queue.QueueEvent(Make<Ping>(1));
  queue.DispatchQueuedEvents();
  // The second event stays queued although the pass was still running when it arrived. This way a
  // handler that queues an event at every call cannot keep one pass going forever.
  EXPECT_EQ(log, std::vector<std::string>{"r:ping1"});
  EXPECT_EQ(queue.QueuedCount(), 1u);
  queue.DispatchQueuedEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"r:ping1", "r:ping2"}));
}

TEST_F(EventQueueTest, ConnectionMadeDuringDeliveryHearsOnlyLaterEvents) {
  Listener late = MakeListener("late");
  ScopedConnection lateConnection;
  Listener first = MakeListener("first");
  first.hook = [&](const EventBase&) {
    // The hook runs for each event; without the check every call would replace the connection with
    // a new one.
    if (!lateConnection.IsConnected()) lateConnection = queue.Connect(&late, &Listener::OnPing);
  };
  auto c = queue.Connect(&first, &Listener::OnPing);
  queue.QueueEvent(Make<Ping>(1));
  // Both events belong to one pass. That the late listener misses the second one too shows that a
  // new connection waits for the end of the pass, not just for the end of the current event.
  queue.QueueEvent(Make<Ping>(2));
  queue.DispatchQueuedEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"first:ping1", "first:ping2"}));
  EXPECT_EQ(queue.ConnectionCount(TypeKeyOf<Ping>()), 2u);
  queue.Post(Make<Ping>(3));
  EXPECT_EQ(log,
            (std::vector<std::string>{"first:ping1", "first:ping2", "first:ping3", "late:ping3"}));
}

// A receiver that ends its subscription (or is destroyed) during a delivery is
// not called again, not even for the rest of the running pass.
// A handler that ends its own subscription hears the rest of the pass and is
// removed when it ends. A subscription ended from anywhere else may have gone
// with its receiver: it is not called again.
TEST_F(EventQueueTest, DisconnectDuringDeliveryTakesEffectAtTheEndOfThePass) {
  enum class How { OwnHandle, OtherReceiverHandle, DestroyOtherReceiver };
  for (How how : {How::OwnHandle, How::OtherReceiverHandle, How::DestroyOtherReceiver}) {
    SCOPED_TRACE(static_cast<int>(how));
    log.clear();
    // The connection is declared after the listener, so it is destroyed first and the queue lets
    // go of the listener before it disappears.
    struct Owner {
      Listener listener;
      ScopedConnection connection;
    };
    auto a = std::make_unique<Owner>(Owner{MakeListener("a"), {}});
    auto b = std::make_unique<Owner>(Owner{MakeListener("b"), {}});
    // Connects only now that the object is at its final place on the heap, because the queue is
    // given the address of the listener inside it.
    a->connection = queue.Connect(&a->listener, &Listener::OnPing);
    b->connection = queue.Connect(&b->listener, &Listener::OnPing);
    a->listener.hook = [&](const EventBase&) {
      // The hook can run for both events, so the second time these calls meet a handle or pointer
      // that is already empty, and must do nothing.
      if (how == How::OwnHandle) a->connection.Reset();
      if (how == How::OtherReceiverHandle) b->connection.Reset();
      if (how == How::DestroyOtherReceiver) b.reset();
    };
    queue.QueueEvent(Make<Ping>(1));
    queue.QueueEvent(Make<Ping>(2));
    queue.DispatchQueuedEvents();
    // The first listener was connected first, so its hook runs before the second one's turn. Ended
    // by someone else, the second therefore misses even the first event, while a listener that
    // ends itself still hears the second event.
    if (how == How::OwnHandle)
      EXPECT_EQ(log, (std::vector<std::string>{"a:ping1", "b:ping1", "a:ping2", "b:ping2"}));
    else
      EXPECT_EQ(log, (std::vector<std::string>{"a:ping1", "a:ping2"}));
    EXPECT_EQ(queue.ConnectionCount(TypeKeyOf<Ping>()), 1u);
    a.reset();
    b.reset();
    EXPECT_EQ(queue.ConnectionCount(TypeKeyOf<Ping>()), 0u);
  }
}

TEST_F(EventQueueTest, ConnectionMadeAndEndedWithinOneDeliveryLeavesNothing) {
  test::LogCapture capture;
  Listener transient = MakeListener("transient");
  Listener r = MakeListener("r");
  r.hook = [&](const EventBase&) {
    // The handle ends with the hook, while the outer delivery is still running. Both the
    // connection and its removal are then pending at once, and the nested post must not reach the
    // listener in between.
    ScopedConnection c = queue.Connect(&transient, &Listener::OnPing);
    queue.Post(Make<Ping>(99));  // nested: still inside the outer delivery
  };
  auto c = queue.Connect(&r, &Listener::OnPong);
  queue.Post(Make<Pong>(1));
  EXPECT_EQ(log, std::vector<std::string>{"r:pong1"});
  EXPECT_EQ(queue.ConnectionCount(TypeKeyOf<Ping>()), 0u);
  EXPECT_FALSE(capture.Contains("invalid disconnect")) << "removed again without a warning";
}

TEST_F(EventQueueTest, NestedPostDeliversAtOnceAndOutermostAppliesDeferredChanges) {
  Listener inner = MakeListener("inner");
  Listener added = MakeListener("added");
  ScopedConnection addedConnection;
  // A value no correct run produces, so a hook that never ran cannot pass for the expected count
  // of 1.
  std::size_t countAfterInnerPost = 99;
  Listener outer = MakeListener("outer");
  outer.hook = [&](const EventBase&) {
    addedConnection = queue.Connect(&added, &Listener::OnPong);
    queue.Post(Make<Pong>(2));
    countAfterInnerPost = queue.ConnectionCount(TypeKeyOf<Pong>());
    log.push_back("outer:done");
  };
  auto c1 = queue.Connect(&outer, &Listener::OnPing);
  auto c2 = queue.Connect(&inner, &Listener::OnPong);
  queue.Post(Make<Ping>(1));
  // The inner entry lies between the two outer ones: the nested post finished before the outer
  // handler went on.
  EXPECT_EQ(log, (std::vector<std::string>{"outer:ping1", "inner:pong2", "outer:done"}));
  EXPECT_EQ(countAfterInnerPost, 1u) << "the inner post must not apply the pending connection";
  EXPECT_EQ(queue.ConnectionCount(TypeKeyOf<Pong>()), 2u);
}

TEST_F(EventQueueTest, InvalidDisconnectsWarnAndLeaveTheQueueUsable) {
  Listener r = MakeListener("r");
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> warnings;
  };
  // These two are built by hand and never handed to the queue. Calling DisconnectInternal with
  // them reaches the paths that a handle returned by Connect would not take.
  TypedConnection<Listener, Pong> neverRegistered(&r, &Listener::OnPong);
  TypedConnection<Listener, Ping> stranger(&r, &Listener::OnPing);
  // The first case needs a type this queue has never seen, so Pong must not be connected anywhere
  // in this test.
  const std::vector<Case> cases = {
      {"type never registered",
       [&] { queue.DisconnectInternal(&neverRegistered); },
       {"invalid disconnect, event type never registered"}},
      {"not in a non-empty list",
       [&] {
         auto keep = queue.Connect(&r, &Listener::OnPing);
         queue.DisconnectInternal(&stranger);
       },
       {"invalid disconnect, event was not registered"}},
      {"empty list",
       [&] {
         { auto gone = queue.Connect(&r, &Listener::OnPing); }
         queue.DisconnectInternal(&stranger);
       },
       {"invalid disconnect, all events for type already disconnected",
        "invalid disconnect, event was not registered"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::LogCapture capture;
    c.act();
    std::vector<std::string> warnings;
    for (const auto& record : capture.AtLevel(logging::kWarn)) warnings.push_back(record.message);
    EXPECT_EQ(warnings, c.warnings);
  }
  // After the faulty calls an ordinary connection must still work.
  log.clear();
  auto c = queue.Connect(&r, &Listener::OnPing);
  queue.Post(Make<Ping>(5));
  EXPECT_EQ(log, std::vector<std::string>{"r:ping5"});
}

// A removal leaves a gap that is closed later. Whatever the order of the
// disconnects (oldest first, as when a world closes; newest first; from the
// middle out; every other one), the others hear each post once, in connection
// order, a connection made among the gaps comes after them, the count is
// right and a stranger's disconnect still warns.
TEST_F(EventQueueTest, DisconnectsInAnyOrderLeaveTheOthersInConnectionOrder) {
  const std::vector<int> orders[] = {{0, 1, 2, 3, 4, 5, 6, 7},
                                     {7, 6, 5, 4, 3, 2, 1, 0},
                                     {3, 4, 2, 5, 1, 6, 0, 7},
                                     {0, 2, 4, 6, 1, 3, 5, 7}};
  // It is never connected and so never called; the null receiver only serves to match no entry in
  // the list.
  TypedConnection<Listener, Ping> stranger(nullptr, &Listener::OnPing);
  for (const auto& order : orders) {
    SCOPED_TRACE(::testing::PrintToString(order));
    std::vector<Listener> listeners;
    for (int i = 0; i < 8; ++i) listeners.push_back(MakeListener(std::to_string(i)));
    Listener late = MakeListener("late");
    std::vector<ScopedConnection> handles;
    // Connects in a second loop, after the vector is full: push_back may move the listeners to new
    // memory, and addresses taken earlier would no longer be valid.
    for (Listener& listener : listeners)
      handles.push_back(queue.Connect(&listener, &Listener::OnPing));
    ScopedConnection lateHandle;
    std::vector<bool> live(8, true);
    // One listener goes per step, then a post checks the rest. In the third order, 3, 4 and 2 are
    // gone after step 2, so 0, 1, 5, 6, 7 and then the late one hear it, and the count is 6.
    for (std::size_t step = 0; step < order.size(); ++step) {
      handles[static_cast<std::size_t>(order[step])].Reset();
      live[static_cast<std::size_t>(order[step])] = false;
      // By now three listeners have gone, so this connection is made while the list may have gaps.
      // It must still come last.
      if (step == 2) lateHandle = queue.Connect(&late, &Listener::OnPing);
      if (step == 3) {
        test::LogCapture capture;
        queue.DisconnectInternal(&stranger);
        EXPECT_EQ(capture.Count("invalid disconnect, event was not registered"), 1u);
      }
      log.clear();
      queue.Post(Make<Ping>(static_cast<int>(step)));
      std::vector<std::string> expected;
      for (int i = 0; i < 8; ++i) {
        if (live[static_cast<std::size_t>(i)]) {
          expected.push_back(std::to_string(i) + ":ping" + std::to_string(step));
        }
      }
      if (step >= 2) expected.push_back("late:ping" + std::to_string(step));
      EXPECT_EQ(log, expected) << "after step " << step;
      EXPECT_EQ(queue.ConnectionCount(TypeKeyOf<Ping>()), expected.size());
    }
    // All eight others are gone by now, so this removes the last connection and leaves the list
    // empty for the next order.
    lateHandle.Reset();
    EXPECT_EQ(queue.ConnectionCount(TypeKeyOf<Ping>()), 0u);
  }
}

TEST_F(EventQueueTest, QueuedEventIsACopyOfTheCallersObject) {
  Listener r = MakeListener("r");
  auto c = queue.Connect(&r, &Listener::OnPing);
  Ping ping = Make<Ping>(1);
  queue.QueueEvent(ping);
  // Changes the caller's object after queueing; the delivered value must still be 1.
  ping.value = 2;
  queue.DispatchQueuedEvents();
  EXPECT_EQ(log, std::vector<std::string>{"r:ping1"});
}

TEST_F(EventQueueTest, EventsWithoutReceiversReturnToThePool) {
  // Declared before the queue, which gives its events back to the pool and must therefore be
  // destroyed first.
  EventPool pool;
  EventQueue own(&pool);
  own.QueueEvent(Make<Pong>(1));
  own.QueueEvent(Make<Pong>(2));
  // Both objects are in use while they wait in the queue, so none is free yet.
  EXPECT_EQ(pool.FreeCount(TypeKeyOf<Pong>()), 0u);
  own.DispatchQueuedEvents();
  EXPECT_EQ(pool.FreeCount(TypeKeyOf<Pong>()), 2u);
  own.Post(Make<Pong>(3));  // nothing happens
}

TEST_F(EventQueueTest, PoolRecyclesObjectsOfEachType) {
  EventPool pool;
  EventQueue own(&pool);
  Counted::created = 0;
  for (int i = 0; i < 3; ++i) own.QueueEvent(Counted{});
  // Read after the first round has been queued, so the objects the pool had to create for it are
  // not counted below.
  const int afterFirstRound = Counted::created;
  own.DispatchQueuedEvents();
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 3; ++i) own.QueueEvent(Counted{});
    own.DispatchQueuedEvents();
  }
  // Three rounds of three temporaries make 9. One more would mean that the pool created an object
  // instead of reusing a free one.
  EXPECT_EQ(Counted::created - afterFirstRound, 9) << "only the callers' temporaries are new";
  EXPECT_EQ(pool.FreeCount(TypeKeyOf<Counted>()), 3u);
}

TEST_F(EventQueueTest, DestroyingAQueueReturnsItsEventsToThePool) {
  EventPool pool;
  {
    EventQueue own(&pool);
    own.QueueEvent(Make<Ping>(1));
    own.QueueEvent(Make<Urgent>(1));
  }
  // The events were never dispatched, so it is the queue's destructor that gave them back.
  EXPECT_EQ(pool.FreeCount(TypeKeyOf<Ping>()), 1u);
  EXPECT_EQ(pool.FreeCount(TypeKeyOf<Urgent>()), 1u);
}

TEST_F(EventQueueTest, HandlesDisconnectOnDestructionAndMoveOwnership) {
  Listener r = MakeListener("r");
  ScopedConnection moved;
  {
    ScopedConnection original = queue.Connect(&r, &Listener::OnPing);
    // The subscription passes to the other handle. The emptied one is destroyed at the end of the
    // block without ending it, which is why the first ping is heard.
    moved = std::move(original);
    EXPECT_FALSE(original.IsConnected());
  }
  queue.Post(Make<Ping>(1));
  // Assigning an empty handle ends the subscription held until then.
  moved = ScopedConnection();
  queue.Post(Make<Ping>(2));
  EXPECT_EQ(log, std::vector<std::string>{"r:ping1"});
  EXPECT_EQ(queue.ConnectionCount(TypeKeyOf<Ping>()), 0u);
}

TEST_F(EventQueueTest, ScopedEventHandlerEndsAllItsSubscriptions) {
  struct Component : ScopedEventHandler {
    explicit Component(EventQueue* q, std::vector<std::string>* log)
        : ScopedEventHandler(q), listener{"c", log, {}} {
      // Connects in the constructor body, where the listener member is already built and its
      // address is final.
      Connect(&listener, &Listener::OnPing);
      Connect(&listener, &Listener::OnPong);
    }
    Listener listener;
  };
  auto component = std::make_unique<Component>(&queue, &log);
  queue.Post(Make<Ping>(1));
  queue.Post(Make<Pong>(2));
  component.reset();
  queue.Post(Make<Ping>(3));
  EXPECT_EQ(log, (std::vector<std::string>{"c:ping1", "c:pong2"}));
  EXPECT_EQ(queue.ConnectionCount(TypeKeyOf<Ping>()) + queue.ConnectionCount(TypeKeyOf<Pong>()),
            0u);
}

TEST_F(EventQueueTest, HandleThatOutlivesItsQueueDoesNothing) {
  Listener r = MakeListener("r");
  ScopedConnection handle;
  // A new queue in the old one's place: a handle that reached the address it
  // was made for would disconnect there, or complain about a stranger.
  std::optional<EventQueue> slot;
  slot.emplace();
  handle = slot->Connect(&r, &Listener::OnPing);
  slot.reset();
  // The optional builds the second queue in the same storage, so it has the same address as the
  // first. Comparing addresses could not tell the old queue from the new one.
  slot.emplace();
  ScopedConnection current = slot->Connect(&r, &Listener::OnPing);
  test::LogCapture capture;
  handle.Reset();
  EXPECT_FALSE(handle.IsConnected());
  EXPECT_TRUE(capture.Records().empty()) << capture.Records().front().message;
  // The remaining connection is the one made on the new queue; resetting the old handle did not
  // touch it.
  EXPECT_EQ(slot->ConnectionCount(TypeKeyOf<Ping>()), 1u);
  slot->Post(Make<Ping>(1));
  EXPECT_EQ(log, std::vector<std::string>{"r:ping1"});
}

TEST_F(EventQueueTest, HandlersOfABaseClassCanBeConnected) {
  struct Base {
    void OnPing(const Ping& e) { heard = e.value; }
    int heard = 0;
  };
  // Comes first among the bases and has data of its own, so Base does not start at the address of
  // Derived. The pointer must be converted to Base before the call, or the handler would write to
  // the wrong place.
  struct Other {
    virtual ~Other() = default;
    int padding = 0;
  };
  struct Derived : Other, Base {};
  Derived d;
  auto c = queue.Connect(&d, &Base::OnPing);
  queue.Post(Make<Ping>(4));
  EXPECT_EQ(d.heard, 4);
}

TEST_F(EventQueueTest, AHandlerThatThrowsLeavesTheQueueWorking) {
  Listener r = MakeListener("r");
  r.hook = [&](const EventBase& e) {
    const int value = static_cast<const Ping&>(e).value;
    // Queued during the pass, so it waits behind event 3, which was already there: the next
    // dispatch delivers 3 and then 9.
    if (value == 1) queue.QueueEvent(Make<Ping>(9));
    if (value == 2) throw std::runtime_error("handler failed");
  };
  auto c = queue.Connect(&r, &Listener::OnPing);
  queue.QueueEvent(Make<Ping>(1));
  queue.QueueEvent(Make<Ping>(2));
  queue.QueueEvent(Make<Ping>(3));
  EXPECT_THROW(queue.DispatchQueuedEvents(), std::runtime_error);
  // The depth must go back to 0 even when an exception leaves the delivery; otherwise the queue
  // would still count itself as delivering.
  EXPECT_EQ(queue.GetDepth(), 0);
  // The event after the failing one and the one queued during the delivery wait.
  EXPECT_EQ(queue.QueuedCount(), 2u);
  queue.DispatchQueuedEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"r:ping1", "r:ping2", "r:ping3", "r:ping9"}));
  // The same holds for a direct post: the exception reaches the caller and the depth is restored.
  EXPECT_THROW(queue.Post(Make<Ping>(2)), std::runtime_error);
  EXPECT_EQ(queue.GetDepth(), 0);
}

}  // namespace
}  // namespace vantorq::eventsystem
