#pragma once
// A load item asks for one resource: the id it is stored under, its files and
// four callbacks told how the load ended. Items are values, copied freely
// between the request runner, the loader queues and the events of the lists;
// a copy calls the same targets as its original.

#include <functional>
#include <string>

#include "resources/core/pathlist.h"

namespace vantorq {

struct ResourceLists;

struct LoadCallbacks {
  LoadCallbacks() = default;
  // Copy only: every transfer of callbacks is a copy.
  LoadCallbacks(const LoadCallbacks&) = default;
  LoadCallbacks& operator=(const LoadCallbacks&) = default;

  std::function<void(const std::string& id)> onItemLoaded;
  std::function<void(const std::string& id)> onItemFailed;
  std::function<void(const std::string& id, const PathList& paths)> onLoaded;
  std::function<void(const std::string& id, const PathList& paths, const std::string& error,
                     int code)>
      onFailed;
};

class LoadItemBase {
 public:
  LoadItemBase(std::string id, PathList paths, LoadCallbacks callbacks = {})
      : id(std::move(id)), paths(std::move(paths)), callbacks(std::move(callbacks)) {}
  LoadItemBase(const LoadItemBase&) = default;
  LoadItemBase& operator=(const LoadItemBase&) = default;
  virtual ~LoadItemBase() = default;

  // Main thread. Books a copy of the item in a new request runner under the
  // lists' mutex; the first dependencies may already be queued on return.
  // A parser that cannot read its file throws; nothing is then started.
  virtual void StartLoad(ResourceLists& lists) const = 0;

  // onItemLoaded(id), then onLoaded(id, paths); empty callbacks are skipped.
  void NotifyLoaded() const {
    if (callbacks.onItemLoaded) callbacks.onItemLoaded(id);
    if (callbacks.onLoaded) callbacks.onLoaded(id, paths);
  }
  // onItemFailed(id), then onFailed(id, paths, error, code).
  void NotifyFailed(const std::string& error, int code) const {
    if (callbacks.onItemFailed) callbacks.onItemFailed(id);
    if (callbacks.onFailed) callbacks.onFailed(id, paths, error, code);
  }

  std::string id;  // compared byte-wise
  PathList paths;
  LoadCallbacks callbacks;
};

// One of the seven kinds that have a resource list (resourcekinds.h).
template <typename T>
class LoadItem final : public LoadItemBase {
 public:
  using LoadItemBase::LoadItemBase;
  LoadItem(const LoadItem&) = default;
  LoadItem& operator=(const LoadItem&) = default;

  void StartLoad(ResourceLists& lists) const override;
};

}  // namespace vantorq
