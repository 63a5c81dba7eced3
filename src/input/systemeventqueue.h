#pragma once
// The synchronous system-event queue: posting delivers at once, on the calling
// (main) thread, to every registered handler from the highest priority down
// (later registrations first among equals), then to the message transformers,
// which may post the actions they derive back into the same queue.

#include <cstdint>
#include <memory>
#include <vector>

#include "input/systemevent.h"

namespace vantorq {

struct SystemEventQueueInterface {
  virtual ~SystemEventQueueInterface() = default;
  virtual void PostSystemEvent(SystemEvent& event) = 0;
  virtual void ReloadTransformers() = 0;
};

class SystemEventListener {
 public:
  virtual void OnSystemEvent(SystemEvent& event) = 0;

 protected:
  ~SystemEventListener() = default;
};

class SystemEventQueue;

// Base of every receiver of system events; registered for its whole life.
class SystemEventHandler : public SystemEventListener {
 public:
  SystemEventHandler(SystemEventQueue& queue, std::int32_t priority);
  virtual ~SystemEventHandler();
  SystemEventHandler(const SystemEventHandler&) = delete;
  SystemEventHandler& operator=(const SystemEventHandler&) = delete;

  std::int32_t GetPriority() const { return priority_; }

 private:
  std::int32_t priority_;
  SystemEventQueue* queue_;
};

struct MessageTransformerInterface {
  virtual ~MessageTransformerInterface() = default;
  virtual void Transform(SystemEvent& event) = 0;
  virtual void Reload() {}
};

class SystemEventQueue : public SystemEventQueueInterface {
 public:
  SystemEventQueue() = default;
  ~SystemEventQueue() override;
  SystemEventQueue(const SystemEventQueue&) = delete;
  SystemEventQueue& operator=(const SystemEventQueue&) = delete;

  void PostSystemEvent(SystemEvent& event) override;
  void ReloadTransformers() override;

  // Transformers run in the order they were added; the queue owns them.
  void AddTransformer(std::unique_ptr<MessageTransformerInterface> transformer);

  std::size_t HandlerCount() const { return handlers_.size(); }

 private:
  friend class SystemEventHandler;
  void Register(SystemEventHandler* handler);
  void Unregister(SystemEventHandler* handler);

  std::vector<SystemEventHandler*> handlers_;  // ascending priority
  std::vector<std::unique_ptr<MessageTransformerInterface>> transformers_;
  // One snapshot per dispatch level; kept between dispatches so that posting
  // allocates nothing once they have grown.
  std::vector<std::vector<SystemEventHandler*>> snapshots_;
  std::size_t depth_ = 0;
};

}  // namespace vantorq
