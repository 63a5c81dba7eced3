#include "eventsystem/eventqueue.h"

#include <algorithm>

#include "common/log/log.h"

namespace vantorq::eventsystem {

// ---------------------------------------------------------------- ScopedConnection

ScopedConnection::ScopedConnection(ConnectionBase* connection, DisconnectFunction disconnect)
    : disconnect_(std::move(disconnect)), connection_(connection) {}

ScopedConnection::ScopedConnection(ScopedConnection&& other) noexcept
    : disconnect_(std::move(other.disconnect_)),
      connection_(std::exchange(other.connection_, nullptr)) {}

ScopedConnection& ScopedConnection::operator=(ScopedConnection&& other) noexcept {
  if (this != &other) {
    Reset();
    disconnect_ = std::move(other.disconnect_);
    connection_ = std::exchange(other.connection_, nullptr);
  }
  return *this;
}

ScopedConnection::~ScopedConnection() { Reset(); }

void ScopedConnection::Reset() {
  if (ConnectionBase* connection = std::exchange(connection_, nullptr)) disconnect_(connection);
  disconnect_ = nullptr;
}

// ---------------------------------------------------------------- EventPool

void EventPool::Return(EventBase* event) {
  free_[event->GetType()].push_back(std::unique_ptr<EventBase>(event));
}

std::size_t EventPool::FreeCount(EventTypeKey key) const {
  auto it = free_.find(key);
  return it == free_.end() ? 0 : it->second.size();
}

// ---------------------------------------------------------------- EventQueue

EventQueue::EventQueue() : EventQueue(&LocalPool()) {}

EventQueue::EventQueue(EventPool* pool) : pool_(pool), life_(std::make_shared<char>(0)) {
  connections_.rehash(8);
  connections_.max_load_factor(1.0f);
}

EventQueue::~EventQueue() {
  life_.reset();
  for (EventBase* event : queued_) pool_->Return(event);
  for (EventBase* event : queuedDuringDelivery_) pool_->Return(event);
}

EventPool& EventQueue::LocalPool() {
  // Created on first use and kept to the end of the process, after every queue.
  static EventPool pool;
  return pool;
}

ConnectionBase* EventQueue::ConnectDeferred(std::unique_ptr<ConnectionBase> connection) {
  if (depth_ < 1) return ConnectInternal(std::move(connection));
  ConnectionBase* raw = connection.get();
  pendingConnections_.push_back(std::move(connection));
  return raw;
}

ConnectionBase* EventQueue::ConnectInternal(std::unique_ptr<ConnectionBase> connection) {
  ConnectionBase* raw = connection.get();
  raw->order = nextOrder_++;
  connections_[raw->GetEventType()].slots.push_back({raw->order, std::move(connection)});
  return raw;
}

void EventQueue::Disconnect(ConnectionBase* connection) {
  if (depth_ <= 0) {
    DisconnectInternal(connection);
    return;
  }
  // A handler that ends its own subscription still hears the rest of this
  // delivery. A handle ended anywhere else may have gone with its receiver
  // (destroying a receiver ends its handles): that connection is not called
  // again.
  if (std::find(invoking_.begin(), invoking_.end(), connection) == invoking_.end()) {
    connection->enabled = false;
  }
  pendingDisconnections_.push_back(connection);
}

void EventQueue::DisconnectInternal(ConnectionBase* connection) {
  auto it = connections_.find(connection->GetEventType());
  if (it == connections_.end()) {
    VANTORQ_LOG_WARN("invalid disconnect, event type never registered");
    return;
  }
  ConnectionList& list = it->second;
  std::vector<ConnectionSlot>& slots = list.slots;
  if (slots.size() == list.removed)
    VANTORQ_LOG_WARN("invalid disconnect, all events for type already disconnected");
  const auto slot = std::lower_bound(
      slots.begin(), slots.end(), connection->order,
      [](const ConnectionSlot& s, std::uint64_t order) { return s.order < order; });
  if (slot == slots.end() || slot->connection.get() != connection) {
    VANTORQ_LOG_WARN("invalid disconnect, event was not registered");
    return;
  }
  slot->connection.reset();
  if (++list.removed * 2 > slots.size()) {
    std::erase_if(slots, [](const ConnectionSlot& s) { return s.connection == nullptr; });
    list.removed = 0;
  }
}

namespace {
// Leaves a delivery level also when a handler throws, so that the queue goes
// on working for whoever catches the exception.
struct DepthGuard {
  int& depth;
  explicit DepthGuard(int& d) : depth(d) { ++depth; }
  ~DepthGuard() { --depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};
}  // namespace

void EventQueue::Dispatch(const EventBase& event) {
  DepthGuard guard(depth_);
  if (auto it = connections_.find(event.GetType()); it != connections_.end()) {
    const std::vector<ConnectionSlot>& slots = it->second.slots;
    for (std::size_t i = 0; i < slots.size(); ++i) {
      ConnectionBase* connection = slots[i].connection.get();
      if (connection == nullptr || !connection->enabled) continue;
      // The connections whose handlers run (nested posts stack them).
      invoking_.push_back(connection);
      struct Done {
        std::vector<ConnectionBase*>& invoking;
        ~Done() { invoking.pop_back(); }
      } done{invoking_};
      connection->Invoke(event);
    }
  }
}

void EventQueue::Post(const EventBase& event) {
  {
    DepthGuard guard(depth_);
    Dispatch(event);
  }
  ProcessPending();
}

void EventQueue::InsertByPriority(std::vector<EventBase*>& list, EventBase* event) {
  auto at = std::upper_bound(
      list.begin(), list.end(), event->GetPriority(),
      [](int priority, const EventBase* e) { return priority < e->GetPriority(); });
  list.insert(at, event);
}

void EventQueue::DispatchQueuedEvents() {
  std::size_t delivered = 0;
  try {
    DepthGuard guard(depth_);
    const std::size_t n = queued_.size();
    for (; delivered < n; ++delivered) {
      Dispatch(*queued_[delivered]);
      pool_->Return(queued_[delivered]);
    }
  } catch (...) {
    // The event whose handler threw counts as delivered; later ones wait for
    // the next dispatch.
    pool_->Return(queued_[delivered]);
    queued_.erase(queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(delivered + 1));
    ProcessPending();
    throw;
  }
  queued_.clear();
  ProcessPending();
}

void EventQueue::ProcessPending() {
  if (depth_ > 0) return;
  // Nothing below calls a handler, so the lists cannot grow while they are
  // applied; clearing them keeps their storage for the next delivery.
  // Connections first, so one made and ended in the same delivery is removed again.
  for (auto& connection : pendingConnections_) ConnectInternal(std::move(connection));
  pendingConnections_.clear();
  for (ConnectionBase* connection : pendingDisconnections_) DisconnectInternal(connection);
  pendingDisconnections_.clear();
  for (EventBase* event : queuedDuringDelivery_) InsertByPriority(queued_, event);
  queuedDuringDelivery_.clear();
}

std::size_t EventQueue::ConnectionCount(EventTypeKey key) const {
  auto it = connections_.find(key);
  return it == connections_.end() ? 0 : it->second.slots.size() - it->second.removed;
}

// ---------------------------------------------------------------- GlobalEventQueue

GlobalEventQueue::~GlobalEventQueue() {
  // Handles that outlive the record (process-wide statics) must not touch it.
  queue.life_.reset();
}

GlobalEventQueue& GlobalEventQueue::Get() {
  static GlobalEventQueue global;
  return global;
}

void GlobalEventQueue::Disconnect(ConnectionBase* connection) {
  GlobalEventQueue& global = Get();
  std::lock_guard lock(global.mutex);
  global.queue.Disconnect(connection);
}

void GlobalEventQueue::DispatchQueuedEvents() {
  GlobalEventQueue& global = Get();
  std::lock_guard lock(global.mutex);
  global.queue.DispatchQueuedEvents();
}

// ---------------------------------------------------------------- ScopedEventHandler

ScopedEventHandler::~ScopedEventHandler() {
  for (auto& connection : connections_) connection.Reset();
}

}  // namespace vantorq::eventsystem
