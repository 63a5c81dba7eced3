#pragma once
// One started load item with every item it depends on (the parsers add them),
// filed by kind as pending, loaded or failed. Seven stages, one per kind,
// hand the pending items of their kind to their list as soon as the kinds
// they depend on have nothing pending; the runner reports the whole once.
// Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "resources/core/loaditem.h"
#include "resources/core/resourcelist.h"

namespace vantorq {

template <typename T>
struct ItemMaps {
  std::map<std::string, LoadItem<T>> pending;
  std::map<std::string, LoadItem<T>> loaded;
  std::map<std::string, LoadItem<T>> failed;
};

class LoadRequest {
 public:
  // Books the item (and, through the kind's parser, its dependencies); every
  // booked item carries a copy of `callbacks`. A parser's error passes out.
  template <typename T>
  LoadRequest(LoadItem<T> item, LoadCallbacks callbacks);

  void AddImageItem(LoadItem<GenericImage<unsigned char>> item);
  // Adds the image of the same id and paths first.
  void AddTextureItem(LoadItem<glow::Texture> item);

  template <typename T>
  ItemMaps<T>& Maps() {
    return std::get<ItemMaps<T>>(maps_);
  }
  bool AnyPending() const;
  bool AnyFailed() const;

  std::string id;
  PathList paths;
  LoadCallbacks callbacks;

 private:
  // An id already in the map wins.
  template <typename T>
  void AddPending(LoadItem<T> item);

  std::tuple<ItemMaps<GenericImage<unsigned char>>, ItemMaps<glow::Texture>,
             ItemMaps<SpineAnimationLoadData>, ItemMaps<BinaryData>, ItemMaps<FreetypeFont>,
             ItemMaps<TextureAtlas>, ItemMaps<MagicParticlesStore>>
      maps_;
};

class LoadStageBase {
 public:
  virtual ~LoadStageBase() = default;
  virtual void Run() = 0;
  virtual void OnItemLoaded(std::string id) = 0;
  virtual void OnItemFailed(std::string id) = 0;
  virtual bool IsComplete() = 0;
};

template <typename T>
class LoadStage final : public LoadStageBase {
 public:
  LoadStage(std::vector<std::function<bool()>> predicates, ItemMaps<T>& maps, ResourceList<T>& list)
      : predicates_(std::move(predicates)), maps_(maps), list_(list) {}

  // Once, when every predicate holds: every pending item, ascending id, to
  // the list's queue. The items stay pending.
  void Run() override {
    if (!notRun_ || !Ready()) return;
    notRun_ = false;
    for (const auto& [id, item] : maps_.pending) list_.Enqueue(item);
  }
  void OnItemLoaded(std::string id) override { Move(id, maps_.loaded); }
  void OnItemFailed(std::string id) override { Move(id, maps_.failed); }
  bool IsComplete() override { return maps_.pending.empty(); }

 private:
  // Stops at the first false one.
  bool Ready() const {
    for (const auto& predicate : predicates_) {
      if (!predicate()) return false;
    }
    return true;
  }
  // The predicates keep an image and the texture of the same id apart.
  void Move(const std::string& id, std::map<std::string, LoadItem<T>>& target) {
    if (!Ready()) return;
    const auto it = maps_.pending.find(id);
    if (it == maps_.pending.end()) return;
    target.emplace(id, it->second);
    maps_.pending.erase(it);
  }

  bool notRun_ = true;
  std::vector<std::function<bool()>> predicates_;
  ItemMaps<T>& maps_;
  ResourceList<T>& list_;
};

class LoadRequestRunner {
 public:
  // Books the request and runs the stages once; called by StartLoad under the
  // lists' mutex.
  template <typename T>
  LoadRequestRunner(ResourceLists& lists, const LoadItem<T>& item);
  ~LoadRequestRunner();
  LoadRequestRunner(const LoadRequestRunner&) = delete;
  LoadRequestRunner& operator=(const LoadRequestRunner&) = delete;

  // The request's hooks; the runner may be destroyed on return.
  void HandleItemLoaded(std::string id);
  void HandleItemFailed(std::string id, const PathList& paths, const std::string& error);

  const LoadRequest& GetRequest() const { return *request_; }

 private:
  LoadCallbacks MakeHooks();
  void CreateStages();
  void RunStages();
  void FinishIfComplete();

  ResourceLists& lists_;
  std::vector<std::unique_ptr<LoadStageBase>> stages_;
  LoadCallbacks callbacks_;  // the caller's, for the final report only
  std::vector<std::string> errors_;
  std::unique_ptr<LoadRequest> request_;
};

}  // namespace vantorq
