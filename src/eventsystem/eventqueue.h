#pragma once
// Typed publish/subscribe.
//
// A receiver subscribes one member function to one event struct on one queue and
// owns the subscription through a ScopedConnection. Events are either posted
// (delivered before Post returns) or queued (copied into a pooled object and
// delivered by DispatchQueuedEvents, lowest priority value first, ties in queuing
// order).
//
// Invariants:
// - Connection lists never change while a queue delivers: connects and
//   disconnects made while the depth is above 0 are applied once it is back at 0.
//   A connection that its own handler disconnects hears the rest of that
//   delivery; one disconnected from anywhere else during a delivery is not
//   called again (its receiver may be gone), even before its removal is applied.
// - Local queues are main-thread only. The global queue is guarded by a recursive
//   mutex; any thread may queue, connect and disconnect on it.
// - A handle that outlives its queue does nothing when destroyed.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantorq::eventsystem {

// Identity of one event struct: the address of a byte that exists once per type.
using EventTypeKey = const void*;

template <typename E>
EventTypeKey TypeKeyOf() {
  static const char key = 0;
  return &key;
}

class EventBase {
 public:
  virtual ~EventBase() = default;
  virtual EventTypeKey GetType() const = 0;
  virtual int GetPriority() const = 0;
};

// Every event struct E derives from Event<E, P> and adds only payload fields.
template <typename E, int P = 0>
class Event : public EventBase {
 public:
  static constexpr int kPriority = P;
  EventTypeKey GetType() const override { return TypeKeyOf<E>(); }
  int GetPriority() const override { return P; }
};

class ConnectionBase {
 public:
  virtual ~ConnectionBase() = default;
  virtual EventTypeKey GetEventType() const = 0;
  virtual void Invoke(const EventBase& event) = 0;

  bool enabled = true;  // only enabled connections are invoked
  // Its place among its queue's connections, set when it joins them: its
  // removal finds it without a walk.
  std::uint64_t order = 0;
};

template <typename R, typename E>
class TypedConnection final : public ConnectionBase {
 public:
  using Handler = void (R::*)(const E&);
  TypedConnection(R* receiver, Handler handler) : receiver_(receiver), handler_(handler) {}

  EventTypeKey GetEventType() const override { return TypeKeyOf<E>(); }
  void Invoke(const EventBase& event) override {
    (receiver_->*handler_)(static_cast<const E&>(event));
  }

 private:
  R* receiver_;  // not owned
  Handler handler_;
};

// Owns one subscription; destroying it disconnects. Move-only.
class ScopedConnection {
 public:
  using DisconnectFunction = std::function<void(ConnectionBase*)>;

  ScopedConnection() = default;
  ScopedConnection(ConnectionBase* connection, DisconnectFunction disconnect);
  ScopedConnection(ScopedConnection&& other) noexcept;
  ScopedConnection& operator=(ScopedConnection&& other) noexcept;
  ScopedConnection(const ScopedConnection&) = delete;
  ScopedConnection& operator=(const ScopedConnection&) = delete;
  ~ScopedConnection();

  // Disconnects now and leaves the handle empty.
  void Reset();
  bool IsConnected() const { return connection_ != nullptr; }
  ConnectionBase* Get() const { return connection_; }

 private:
  DisconnectFunction disconnect_;
  ConnectionBase* connection_ = nullptr;  // owned by the queue
};

// Free event objects per type, recycled by queues; never shrinks.
class EventPool {
 public:
  EventPool() = default;
  EventPool(const EventPool&) = delete;
  EventPool& operator=(const EventPool&) = delete;

  template <typename E>
  EventBase* Take() {
    auto& list = free_[TypeKeyOf<E>()];
    if (list.empty()) list.push_back(std::make_unique<E>());
    EventBase* event = list.back().release();
    list.pop_back();
    return event;
  }
  void Return(EventBase* event);
  // Number of free objects of one type (for diagnostics and tests).
  std::size_t FreeCount(EventTypeKey key) const;

 private:
  std::unordered_map<EventTypeKey, std::vector<std::unique_ptr<EventBase>>> free_;
};

class EventQueue {
 public:
  // A queue on the process-wide local pool.
  EventQueue();
  explicit EventQueue(EventPool* pool);
  ~EventQueue();
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;

  // The handler may be a member of a base class of R.
  template <typename R, typename C, typename E>
  ScopedConnection Connect(R* receiver, void (C::*handler)(const E&)) {
    ConnectionBase* connection = ConnectDeferred(MakeConnection(receiver, handler));
    std::weak_ptr<char> life = life_;
    return ScopedConnection(connection, [this, life](ConnectionBase* c) {
      if (life.lock()) Disconnect(c);
    });
  }

  ConnectionBase* ConnectInternal(std::unique_ptr<ConnectionBase> connection);
  void Disconnect(ConnectionBase* connection);
  void DisconnectInternal(ConnectionBase* connection);

  // Delivers at once; never applies deferred changes itself.
  void Dispatch(const EventBase& event);
  // Delivers at once, then applies deferred changes when no delivery is running.
  void Post(const EventBase& event);

  // Keeps a copy of the event for the next DispatchQueuedEvents.
  template <typename E>
  void QueueEvent(const E& event) {
    static_assert(std::is_base_of_v<EventBase, E>);
    EventBase* object = pool_->Take<E>();
    static_cast<E&>(*object) = event;
    InsertByPriority(depth_ < 1 ? queued_ : queuedDuringDelivery_, object);
  }

  void DispatchQueuedEvents();
  void ProcessPending();

  int GetDepth() const { return depth_; }
  std::size_t QueuedCount() const { return queued_.size() + queuedDuringDelivery_.size(); }
  // Registered connections of one event type (pending ones not counted).
  std::size_t ConnectionCount(EventTypeKey key) const;

  // The pool of every queue that is not the global one.
  static EventPool& LocalPool();

 private:
  friend struct GlobalEventQueue;

  template <typename R, typename C, typename E>
  static std::unique_ptr<ConnectionBase> MakeConnection(R* receiver, void (C::*handler)(const E&)) {
    static_assert(std::is_base_of_v<C, R>, "the handler must be a member of the receiver");
    static_assert(std::is_base_of_v<EventBase, E>);
    // The connection holds the handler's own class: the receiver is adjusted to
    // its base once here instead of at every call.
    return std::make_unique<TypedConnection<C, E>>(static_cast<C*>(receiver), handler);
  }
  ConnectionBase* ConnectDeferred(std::unique_ptr<ConnectionBase> connection);
  static void InsertByPriority(std::vector<EventBase*>& list, EventBase* event);

  EventPool* pool_;  // not owned
  int depth_ = 0;
  // The connections of one event type, in connection order. A removed one
  // leaves an empty slot until half of them are empty: a world's release ends
  // its connections oldest first, and closing each gap at once would move all
  // the later ones every time.
  struct ConnectionSlot {
    std::uint64_t order;
    std::unique_ptr<ConnectionBase> connection;  // null once removed
  };
  struct ConnectionList {
    std::vector<ConnectionSlot> slots;
    std::size_t removed = 0;
  };
  std::unordered_map<EventTypeKey, ConnectionList> connections_;
  std::uint64_t nextOrder_ = 1;
  std::vector<std::unique_ptr<ConnectionBase>> pendingConnections_;
  std::vector<ConnectionBase*> pendingDisconnections_;
  std::vector<EventBase*> queued_;
  std::vector<EventBase*> queuedDuringDelivery_;
  // The connections whose handlers are running, innermost last.
  std::vector<ConnectionBase*> invoking_;
  // Handles watch this token so that they never reach a destroyed queue.
  std::shared_ptr<char> life_;
};

// The process-wide queue. Its queued events are dispatched once per frame on the
// main thread with the mutex held (DispatchQueuedEvents below).
struct GlobalEventQueue {
  EventPool pool;
  EventQueue queue{&pool};
  std::recursive_mutex mutex;

  GlobalEventQueue() = default;
  ~GlobalEventQueue();

  static GlobalEventQueue& Get();

  template <typename R, typename C, typename E>
  static ScopedConnection Connect(R* receiver, void (C::*handler)(const E&)) {
    GlobalEventQueue& global = Get();
    std::lock_guard lock(global.mutex);
    ConnectionBase* connection =
        global.queue.ConnectDeferred(EventQueue::MakeConnection(receiver, handler));
    std::weak_ptr<char> life = global.queue.life_;
    return ScopedConnection(connection, [life](ConnectionBase* c) {
      if (life.lock()) Disconnect(c);
    });
  }
  static void Disconnect(ConnectionBase* connection);
  // Delivers the queued global events on the calling (main) thread under the mutex.
  static void DispatchQueuedEvents();
};

// Queues an event on the global queue; any thread.
template <typename E>
void QueueGlobalEvent(const E& event) {
  GlobalEventQueue& global = GlobalEventQueue::Get();
  std::lock_guard lock(global.mutex);
  global.queue.QueueEvent(event);
}

// Mix-in for objects that hold several subscriptions on one queue.
class ScopedEventHandler {
 public:
  explicit ScopedEventHandler(EventQueue* queue = nullptr) : queue_(queue) {}
  ~ScopedEventHandler();
  ScopedEventHandler(const ScopedEventHandler&) = delete;
  ScopedEventHandler& operator=(const ScopedEventHandler&) = delete;

  EventQueue* GetEventQueue() const { return queue_; }

  template <typename R, typename C, typename E>
  void Connect(R* receiver, void (C::*handler)(const E&)) {
    connections_.push_back(queue_->Connect(receiver, handler));
  }

 private:
  EventQueue* queue_;  // not owned
  std::vector<ScopedConnection> connections_;
};

}  // namespace vantorq::eventsystem
