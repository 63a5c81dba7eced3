/*
 * Delivers each event by walking a snapshot of the handler list, then passes it to the
 * transformers unless a handler ended the dispatch. A post made from inside a handler or
 * transformer runs to its end before the outer one goes on, with its own snapshot at the next
 * level. Handlers registered during a dispatch are therefore seen only by later posts.
 */
#include "input/systemeventqueue.h"

#include <algorithm>

namespace vantorq {

SystemEventHandler::SystemEventHandler(SystemEventQueue& queue, std::int32_t priority)
    : priority_(priority), queue_(&queue) {
  queue_->Register(this);
}

SystemEventHandler::~SystemEventHandler() { queue_->Unregister(this); }

SystemEventQueue::~SystemEventQueue() = default;

void SystemEventQueue::Register(SystemEventHandler* handler) {
  // upper_bound inserts behind equal priorities: a new 5 joining 1, 5, 5 goes last and, as the
  // walk starts at the back, is called first.
  auto at = std::upper_bound(handlers_.begin(), handlers_.end(), handler->GetPriority(),
                             [](std::int32_t priority, const SystemEventHandler* other) {
                               return priority < other->GetPriority();
                             });
  handlers_.insert(at, handler);
}

void SystemEventQueue::Unregister(SystemEventHandler* handler) {
  auto it = std::find(handlers_.begin(), handlers_.end(), handler);
  if (it != handlers_.end()) handlers_.erase(it);
  // A handler destroyed during a dispatch must not be called by any running
  // dispatch afterwards: blank it out of their snapshots.
  for (std::size_t level = 0; level < depth_; ++level) {
    for (auto& entry : snapshots_[level]) {
      if (entry == handler) entry = nullptr;
    }
  }
}

void SystemEventQueue::PostSystemEvent(SystemEvent& event) {
  if (snapshots_.size() <= depth_) snapshots_.emplace_back();
  // Index, not reference: nested posts may grow the outer vector.
  const std::size_t level = depth_++;
  // Leaves the level even when a handler throws.
  struct LevelGuard {
    SystemEventQueue* queue;
    std::size_t level;
    ~LevelGuard() {
      queue->snapshots_[level].clear();
      --queue->depth_;
    }
  } guard{this, level};
  snapshots_[level].assign(handlers_.begin(), handlers_.end());

  bool ended = false;
  for (std::size_t i = snapshots_[level].size(); i-- > 0;) {
    SystemEventHandler* handler = snapshots_[level][i];
    if (handler == nullptr) continue;
    handler->OnSystemEvent(event);
    // Ending the dispatch also skips the transformers, so a key consumed by a handler triggers no
    // bound action.
    if (event.stop || (event.consumed && IsInputClass(event.type))) {
      ended = true;
      break;
    }
  }
  if (!ended) {
    // The index and the fresh size check keep the loop valid if a Transform call adds another
    // transformer.
    for (std::size_t i = 0; i < transformers_.size(); ++i) transformers_[i]->Transform(event);
  }
}

void SystemEventQueue::ReloadTransformers() {
  for (auto& transformer : transformers_) transformer->Reload();
}

void SystemEventQueue::AddTransformer(std::unique_ptr<MessageTransformerInterface> transformer) {
  transformers_.push_back(std::move(transformer));
}

}  // namespace vantorq
