#pragma once
// Loading a group of resources together: items are added under their ids,
// Start hands them to their resource lists, and the callbacks run on the
// main thread (while the global event queue is dispatched) as the outcomes
// arrive.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "eventsystem/eventqueue.h"
#include "resources/pathlist.h"
#include "resources/resourcelist.h"

namespace vantorq {

class LoadItemBase {
 public:
  LoadItemBase(std::string id, PathList paths) : id_(std::move(id)), paths_(std::move(paths)) {}
  virtual ~LoadItemBase() = default;

  const std::string& GetId() const { return id_; }
  const PathList& GetPaths() const { return paths_; }

  // Queues the item on the list of its kind.
  virtual void Request(ResourceLists& lists, std::uint64_t requestId) = 0;
  // Main thread, once the resource is in its list.
  virtual void OnLoaded(ResourceLists& lists) = 0;

 private:
  std::string id_;
  PathList paths_;
};

template <typename T>
class LoadItem : public LoadItemBase {
 public:
  struct Callbacks {
    std::function<void(T&)> loaded;  // may be empty
  };

  LoadItem(std::string id, PathList paths, Callbacks callbacks = {})
      : LoadItemBase(std::move(id), std::move(paths)), callbacks_(std::move(callbacks)) {}

  void Request(ResourceLists& lists, std::uint64_t requestId) override {
    lists.Get<T>().Load(requestId, GetId(), GetPaths());
  }
  void OnLoaded(ResourceLists& lists) override {
    if (!callbacks_.loaded) return;
    if (T* resource = lists.Get<T>().Get(GetId())) callbacks_.loaded(*resource);
  }

 private:
  Callbacks callbacks_;
};

// The items of one started batch and what is still outstanding. Owned by the
// resource lists while it runs.
class LoadRequest {
 public:
  explicit LoadRequest(std::uint64_t id) : id_(id) {}

  std::uint64_t GetId() const { return id_; }

  std::map<std::string, std::unique_ptr<LoadItemBase>> items;
  std::size_t outstanding = 0;
  bool success = true;

 private:
  std::uint64_t id_;
};

class BatchLoader {
 public:
  using FinishedCallback = std::function<void(bool success)>;
  using ErrorCallback =
      std::function<void(const std::string& id, const PathList& paths, const std::string& error)>;

  explicit BatchLoader(ResourceLists& lists);
  ~BatchLoader();
  BatchLoader(const BatchLoader&) = delete;
  BatchLoader& operator=(const BatchLoader&) = delete;

  void SetFinishedCallback(FinishedCallback callback) { finished_ = std::move(callback); }
  void SetErrorCallback(ErrorCallback callback) { error_ = std::move(callback); }

  // Ignored with a warning once started or when the id is taken.
  void Add(std::unique_ptr<LoadItemBase> item);
  // An empty batch reports finished(true) at once.
  void Start();

  bool IsStarted() const { return started_; }
  bool IsWaiting() const { return request_ != nullptr; }

 private:
  void OnResourceLoaded(const ResourceLoadedEvent& event);
  void Finish_();

  ResourceLists& lists_;
  std::map<std::string, std::unique_ptr<LoadItemBase>> items_;
  std::vector<std::string> order_;
  bool started_ = false;
  LoadRequest* request_ = nullptr;  // owned by lists_.requests while waiting
  FinishedCallback finished_;
  ErrorCallback error_;
  eventsystem::ScopedConnection connection_;
};

}  // namespace vantorq
