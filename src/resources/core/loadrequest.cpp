/*
 * Turns one load item into a request holding the item and its dependencies, and drives that
 * request to a single final report. StartLoad builds a runner, whose constructor books the items
 * with hooks leading back to the runner and lets the stages queue whatever waits for nothing. A
 * later report files its item as loaded or failed, gives the stages another chance to run and
 * checks for completion. Once nothing is pending, the runner calls the caller's callbacks, takes
 * itself out of the active runners and is destroyed.
 */
#include "resources/core/loadrequest.h"

#include <algorithm>

#include "resources/plugin/resourceparser.h"

namespace vantorq {

// ---------------------------------------------------------------- LoadRequest

template <typename T>
LoadRequest::LoadRequest(LoadItem<T> item, LoadCallbacks hooks)
    : id(item.id), paths(item.paths), callbacks(std::move(hooks)) {
  if constexpr (std::is_same_v<T, GenericImage<unsigned char>>) {
    AddImageItem(std::move(item));
  } else if constexpr (std::is_same_v<T, glow::Texture>) {
    AddTextureItem(std::move(item));
  } else {
    // Dependencies are booked before the item, which is moved away below. A parser's throw leaves
    // nothing queued, since no stage has run yet.
    if constexpr (std::is_same_v<T, SpineAnimationLoadData> || std::is_same_v<T, TextureAtlas>) {
      ResourceParser::Parse<T>(item, *this);
    }
    AddPending(std::move(item));
  }
}

template <typename T>
void LoadRequest::AddPending(LoadItem<T> item) {
  // The request's hooks replace the item's own callbacks, so a finished dependency reports to the
  // runner and the caller hears only of the whole.
  item.callbacks = callbacks;
  auto& pending = Maps<T>().pending;
  if (pending.count(item.id) == 0) {
    // Copied before the move, so the key never comes from an emptied item.
    std::string key = item.id;
    pending.emplace(std::move(key), std::move(item));
  }
}

void LoadRequest::AddImageItem(LoadItem<GenericImage<unsigned char>> item) {
  AddPending(std::move(item));
}

void LoadRequest::AddTextureItem(LoadItem<glow::Texture> item) {
  // The texture's build step looks up the image under the texture's own id, so both must share it.
  // The image is made from the item's fields before the item is moved.
  AddImageItem(LoadItem<GenericImage<unsigned char>>(item.id, item.paths));
  AddPending(std::move(item));
}

bool LoadRequest::AnyPending() const {
  return std::apply([](const auto&... maps) { return (!maps.pending.empty() || ...); }, maps_);
}

bool LoadRequest::AnyFailed() const {
  return std::apply([](const auto&... maps) { return (!maps.failed.empty() || ...); }, maps_);
}

// ---------------------------------------------------------------- LoadRequestRunner

template <typename T>
LoadRequestRunner::LoadRequestRunner(ResourceLists& lists, const LoadItem<T>& item)
    : lists_(lists), callbacks_(item.callbacks) {
  // The request must exist before the stages, which keep references to its maps, and be fully
  // booked before they run, since a stage queues its items only once.
  request_ = std::make_unique<LoadRequest>(item, MakeHooks());
  CreateStages();
  RunStages();
}

LoadRequestRunner::~LoadRequestRunner() = default;

LoadCallbacks LoadRequestRunner::MakeHooks() {
  LoadCallbacks hooks;
  // The closure being called belongs to the list's copy of the item, so it survives when the
  // runner is destroyed inside the call.
  hooks.onLoaded = [this](const std::string& id, const PathList&) { HandleItemLoaded(id); };
  hooks.onFailed = [this](const std::string& id, const PathList& paths, const std::string& error,
                          int) { HandleItemFailed(id, paths, error); };
  return hooks;
}

void LoadRequestRunner::CreateStages() {
  LoadRequest& request = *request_;
  auto noneOf = [&request]<typename K>(K*) {
    return std::function<bool()>([&request] { return request.Maps<K>().pending.empty(); });
  };
  // Null pointers that only carry a type for noneOf to deduce; they are never dereferenced.
  auto* const textures = static_cast<glow::Texture*>(nullptr);
  auto* const images = static_cast<GenericImage<unsigned char>*>(nullptr);
  auto* const binaries = static_cast<BinaryData*>(nullptr);
  // This order is also the order of every notification: a texture and its
  // image share an id, and the texture stage (waiting for images) must see a
  // report before the image stage does.
  stages_.push_back(std::make_unique<LoadStage<SpineAnimationLoadData>>(
      std::vector{noneOf(textures), noneOf(binaries)}, request.Maps<SpineAnimationLoadData>(),
      lists_.spineAnimations));
  // For a texture "t", the image's report finds this stage not ready; the image stage then files
  // the image and RunStages queues the texture, which the second report of "t" files. With the
  // image stage first, the image's report would also file the texture, though it was never queued.
  stages_.push_back(std::make_unique<LoadStage<glow::Texture>>(
      std::vector{noneOf(images)}, request.Maps<glow::Texture>(), lists_.textures));
  stages_.push_back(std::make_unique<LoadStage<TextureAtlas>>(
      std::vector{noneOf(textures)}, request.Maps<TextureAtlas>(), lists_.atlases));
  stages_.push_back(std::make_unique<LoadStage<GenericImage<unsigned char>>>(
      std::vector<std::function<bool()>>{}, request.Maps<GenericImage<unsigned char>>(),
      lists_.images));
  stages_.push_back(std::make_unique<LoadStage<BinaryData>>(
      std::vector<std::function<bool()>>{}, request.Maps<BinaryData>(), lists_.binaries));
  stages_.push_back(std::make_unique<LoadStage<FreetypeFont>>(
      std::vector<std::function<bool()>>{}, request.Maps<FreetypeFont>(), lists_.fonts));
  stages_.push_back(std::make_unique<LoadStage<MagicParticlesStore>>(
      std::vector<std::function<bool()>>{}, request.Maps<MagicParticlesStore>(),
      lists_.particleStores));
}

void LoadRequestRunner::RunStages() {
  // One pass is enough: running a stage leaves its items pending, so it cannot open another stage.
  for (auto& stage : stages_) stage->Run();
}

void LoadRequestRunner::HandleItemLoaded(std::string id) {
  for (auto& stage : stages_) stage->OnItemLoaded(id);
  RunStages();
  FinishIfComplete();
}

void LoadRequestRunner::HandleItemFailed(std::string id, const PathList&,
                                         const std::string& error) {
  // A failed item leaves pending too, so the items waiting for it still run. With an unreadable
  // image, errors_[0] is the read error and errors_[1] the texture's missing image; the final
  // report carries the first.
  errors_.push_back(error);
  for (auto& stage : stages_) stage->OnItemFailed(id);
  RunStages();
  FinishIfComplete();
}

void LoadRequestRunner::FinishIfComplete() {
  if (request_->AnyPending()) return;
  // The callbacks run without the lock: one of them may start another item, and StartLoad takes
  // the same non-recursive mutex.
  if (request_->AnyFailed()) {
    if (callbacks_.onItemFailed) callbacks_.onItemFailed(request_->id);
    if (callbacks_.onFailed) {
      callbacks_.onFailed(request_->id, request_->paths, errors_.empty() ? "" : errors_.front(),
                          -1);
    }
  } else {
    if (callbacks_.onItemLoaded) callbacks_.onItemLoaded(request_->id);
    if (callbacks_.onLoaded) callbacks_.onLoaded(request_->id, request_->paths);
  }
  std::unique_ptr<LoadRequestRunner> self;
  {
    std::lock_guard lock(lists_.mutex);
    auto& runners = lists_.activeRunners;
    // Searched only after the callbacks, which may have added runners and so moved the vector's
    // storage.
    const auto it = std::find_if(runners.begin(), runners.end(),
                                 [this](const auto& runner) { return runner.get() == this; });
    if (it == runners.end()) return;
    self = std::move(*it);
    runners.erase(it);
  }
  // Destroyed outside the lock; nothing of the runner is touched afterwards.
}

// ---------------------------------------------------------------- StartLoad

template <typename T>
void LoadItem<T>::StartLoad(ResourceLists& lists) const {
  std::lock_guard lock(lists.mutex);
  // A throwing parser frees the partly built runner; nothing is booked.
  auto runner = std::make_unique<LoadRequestRunner>(lists, *this);
  // The first items may be queued by now, but their reports wait for the main thread's dispatch,
  // so none arrives before the runner is booked.
  lists.activeRunners.push_back(std::move(runner));
}

template class LoadItem<GenericImage<unsigned char>>;
template class LoadItem<glow::Texture>;
template class LoadItem<SpineAnimationLoadData>;
template class LoadItem<BinaryData>;
template class LoadItem<FreetypeFont>;
template class LoadItem<TextureAtlas>;
template class LoadItem<MagicParticlesStore>;

// A constructor template cannot be given its type by name, so the item parameter selects each one.
// A new kind needs a line in both groups, a stage and a map in the request.
template LoadRequest::LoadRequest(LoadItem<GenericImage<unsigned char>>, LoadCallbacks);
template LoadRequest::LoadRequest(LoadItem<glow::Texture>, LoadCallbacks);
template LoadRequest::LoadRequest(LoadItem<SpineAnimationLoadData>, LoadCallbacks);
template LoadRequest::LoadRequest(LoadItem<BinaryData>, LoadCallbacks);
template LoadRequest::LoadRequest(LoadItem<FreetypeFont>, LoadCallbacks);
template LoadRequest::LoadRequest(LoadItem<TextureAtlas>, LoadCallbacks);
template LoadRequest::LoadRequest(LoadItem<MagicParticlesStore>, LoadCallbacks);

}  // namespace vantorq
