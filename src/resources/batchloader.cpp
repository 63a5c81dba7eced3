#include "resources/batchloader.h"

#include <exception>
#include <string>
#include <vector>

#include "common/log/log.h"
#include "resources/core/resourcelist.h"

namespace vantorq {

BatchLoader::BatchLoader(ResourceLists& lists)
    : lists_(lists), alive_(std::make_shared<BatchLoader*>(this)) {
  std::weak_ptr<BatchLoader*> alive = alive_;
  itemCallbacks_.onLoaded = [alive](const std::string& id, const PathList& paths) {
    if (const auto batch = alive.lock()) (*batch)->OnItemLoaded(id, paths);
  };
  itemCallbacks_.onFailed = [alive](const std::string& id, const PathList& paths,
                                    const std::string& error, int code) {
    if (const auto batch = alive.lock()) (*batch)->OnItemFailed(id, paths, error, code);
  };
}

BatchLoader::~BatchLoader() {
  if (started_ && !waitingIds_.empty()) {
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
  errors_.clear();
  // Every id is waited for before the first item starts: an item reported
  // during Start cannot complete the batch early.
  waitingIds_.clear();
  for (const auto& item : items_) waitingIds_.insert(item->id);
  // An item whose start throws (its file cannot be parsed) has failed like
  // one whose load fails: it is reported after every other item has started,
  // so that the batch still completes.
  struct Failure {
    std::string id;
    PathList paths;
    std::string error;
  };
  std::vector<Failure> failures;
  for (const auto& item : items_) {
    try {
      item->StartLoad(lists_);
    } catch (const std::exception& error) {
      // The text a failed load reports, as the resource lists give it.
      failures.push_back({item->id, item->paths, error.what()});
    }
    startedIds_.insert(item->id);
  }
  const std::weak_ptr<BatchLoader*> alive = alive_;
  std::exception_ptr thrown;
  for (const Failure& failure : failures) {
    try {
      OnItemFailed(failure.id, failure.paths, failure.error, -1);
    } catch (...) {
      // A throwing callback (the core's error callback) goes to the caller,
      // once the batch has counted every failure.
      if (alive.expired()) throw;
      if (!thrown) thrown = std::current_exception();
      doneIds_.insert(failure.id);
      waitingIds_.erase(failure.id);
    }
    if (alive.expired()) break;
  }
  if (!thrown) return;
  if (!alive.expired() && waitingIds_.empty()) started_ = false;
  std::rethrow_exception(thrown);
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
    started_ = false;
    const FinishedCallback finished = finishedCallback_;
    finished(errors_.empty());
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
