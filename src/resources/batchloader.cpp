#include "resources/batchloader.h"

#include <string>

#include "common/log/log.h"
#include "resources/core/resourcelist.h"

namespace vantorq {

BatchLoader::BatchLoader(ResourceLists& lists)
    : lists_(lists), alive_(std::make_shared<BatchLoader*>(this)) {
  // The token is let go before the call: held through it, it would keep a
  // batch that a callback destroys from looking destroyed.
  std::weak_ptr<BatchLoader*> alive = alive_;
  auto batchOf = [](const std::weak_ptr<BatchLoader*>& token) {
    const auto batch = token.lock();
    return batch ? *batch : nullptr;
  };
  itemCallbacks_.onLoaded = [alive, batchOf](const std::string& id, const PathList& paths) {
    if (BatchLoader* batch = batchOf(alive)) batch->OnItemLoaded(id, paths);
  };
  itemCallbacks_.onFailed = [alive, batchOf](const std::string& id, const PathList& paths,
                                             const std::string& error, int code) {
    if (BatchLoader* batch = batchOf(alive)) batch->OnItemFailed(id, paths, error, code);
  };
}

BatchLoader::~BatchLoader() {
  if (started_ && startedIds_.size() != doneIds_.size()) {
    VANTORQ_LOG_ERROR(
        "destroying BatchLoader instance while its waiting for more items, this is not gonna "
        "work");
  }
}

void BatchLoader::Add(std::unique_ptr<LoadItemBase> item) {
  if (!item) return;
  if (started_) {
    VANTORQ_LOG_DEBUG("batch already started, ignoring");
    return;
  }
  if (knownIds_.count(item->id) != 0) {
    VANTORQ_LOG_WARN("id '" << item->id << "' already used, ignoring");
    return;
  }
  knownIds_.insert(item->id);
  item->callbacks = itemCallbacks_;
  items_.push_back(std::move(item));
}

void BatchLoader::Start() {
  if (started_) return;
  if (items_.empty() && finishedCallback_) {
    finishedCallback_(true);
    return;
  }
  started_ = true;
  // The ids of this start are what completes it: the items of an earlier
  // completion start again and report again, and their ids must not end the
  // batch before (or after) this start's own reports. An item whose start
  // throws (its file cannot be parsed) goes out to the caller with those
  // after it not started; they stay waited for, so the batch never completes
  // without them.
  waitingIds_.clear();
  for (const auto& item : items_) waitingIds_.insert(item->id);
  for (const auto& item : items_) {
    item->StartLoad(lists_);
    startedIds_.insert(item->id);
  }
}

void BatchLoader::OnItemLoaded(const std::string& id, const PathList& paths) {
  doneIds_.insert(id);
  const bool wasWaiting = waitingIds_.erase(id) != 0;
  // Copies: a callback may destroy the batch.
  const std::weak_ptr<BatchLoader*> alive = alive_;
  if (progressCallback_) {
    const ProgressCallback progress = progressCallback_;
    progress(id, paths,
             static_cast<float>(doneIds_.size()) / static_cast<float>(startedIds_.size()));
    if (alive.expired()) return;
  }
  if (started_ && wasWaiting && waitingIds_.empty() && finishedCallback_) {
    const FinishedCallback finished = finishedCallback_;
    finished(errors_.empty());
    // The callback may have destroyed the batch (a new world replaces it).
    if (alive.expired()) return;
    started_ = false;
  }
}

void BatchLoader::OnItemFailed(const std::string& id, const PathList& paths,
                               const std::string& error, int) {
  errors_[id] = error;
  if (errorCallback_) {
    const std::weak_ptr<BatchLoader*> alive = alive_;
    const ErrorCallback callback = errorCallback_;
    callback(id, paths, error);
    if (alive.expired()) return;
  }
  OnItemLoaded(id, paths);
}

}  // namespace vantorq
