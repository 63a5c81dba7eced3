#pragma once
// Loads a group of items of any kind under unique ids: Start hands every item
// to the resource lists, and per finished item the batch reports progress
// (and errors), then one completion with a success flag. Main thread only;
// the reports arrive while the global event queue is dispatched.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "resources/core/loaditem.h"

namespace vantorq {

struct ResourceLists;

class BatchLoader {
 public:
  using FinishedCallback = std::function<void(bool success)>;
  using ErrorCallback =
      std::function<void(const std::string& id, const PathList& paths, const std::string& error)>;
  using ProgressCallback =
      std::function<void(const std::string& id, const PathList& paths, float fraction)>;

  explicit BatchLoader(ResourceLists& lists);
  // Reports of runners still in flight are dropped once the batch is gone.
  ~BatchLoader();
  BatchLoader(const BatchLoader&) = delete;
  BatchLoader& operator=(const BatchLoader&) = delete;

  void SetFinishedCallback(FinishedCallback callback) { finishedCallback_ = std::move(callback); }
  void SetErrorCallback(ErrorCallback callback) { errorCallback_ = std::move(callback); }
  void SetProgressCallback(ProgressCallback callback) { progressCallback_ = std::move(callback); }

  // Refused (and destroyed) while started or when the id was ever used; an
  // accepted item's callbacks are replaced by the batch's.
  void Add(std::unique_ptr<LoadItemBase> item);
  // Starts every item added so far, the ones of an earlier completion again.
  // An empty batch with a finished callback reports finished(true) at once.
  // An item whose start throws (a parser's error) throws out of Start: the
  // items before it are started, it and those after it are not, and the batch
  // stays started without ever completing.
  void Start();

  bool IsStarted() const { return started_; }

  void OnItemLoaded(const std::string& id, const PathList& paths);
  void OnItemFailed(const std::string& id, const PathList& paths, const std::string& error,
                    int code);

 private:
  ResourceLists& lists_;
  bool started_ = false;
  LoadCallbacks itemCallbacks_;
  std::vector<std::unique_ptr<LoadItemBase>> items_;
  std::map<std::string, std::string> errors_;  // of every start so far
  std::set<std::string> startedIds_;
  std::set<std::string> doneIds_;
  std::set<std::string> knownIds_;
  // Ids of the current start not reported yet: one completion per start.
  std::set<std::string> waitingIds_;
  FinishedCallback finishedCallback_;
  ErrorCallback errorCallback_;
  ProgressCallback progressCallback_;
  // The item callbacks hold it weakly and do nothing once the batch is gone.
  std::shared_ptr<BatchLoader*> alive_;
};

}  // namespace vantorq
