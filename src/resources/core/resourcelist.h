#pragma once
// The in-memory store of one kind of resource, keyed by id, with the loader
// thread that fills it. Items arrive through Enqueue; the loader thread runs
// the kind's load step and tells the main thread through the global event
// queue, whose per-frame dispatch builds the resources (GL, other lists) and
// notifies the items. One ResourceLists record holds the seven lists.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/log/log.h"
#include "common/platform/platform.h"
#include "eventsystem/eventqueue.h"
#include "graphics/util/texturelookup.h"
#include "resources/core/loaditem.h"
#include "resources/core/resourcekinds.h"

namespace vantorq {

class LoadRequestRunner;

namespace detail {
// Events name the list that sent them, so that a list never acts on another
// list's events (several records may exist at once, and a new list may take a
// destroyed one's address).
std::uint64_t NextResourceListSerial();

// The texture list is also the texture lookup of atlases and skeleton pages.
template <typename Derived, typename T>
class ResourceListInterface {};

template <typename Derived>
class ResourceListInterface<Derived, glow::Texture> : public rendering::TextureLookup {
 public:
  const glow::Texture* GetTexture(const std::string& id) const override {
    return &static_cast<const Derived*>(this)->GetId(id);
  }
};

void LogBuildFailure(const LoadItemBase& item, const std::string& error);
void LogLoadFailure(const LoadItemBase& item, const std::string& error);
}  // namespace detail

template <typename T>
class ResourceList : public detail::ResourceListInterface<ResourceList<T>, T> {
 public:
  using Kind = ResourceKind<T>;

  // Says that the list has unbuilt entries.
  struct BuildResource : eventsystem::Event<BuildResource> {
    std::uint64_t list = 0;
  };
  // A resource with the item's id was already stored; the item was not loaded.
  struct LoadItemSuccessEvent : eventsystem::Event<LoadItemSuccessEvent> {
    std::uint64_t list = 0;
    std::optional<LoadItem<T>> item;  // set in every event sent
  };
  // The load step threw.
  struct LoadItemFailedEvent : eventsystem::Event<LoadItemFailedEvent> {
    std::uint64_t list = 0;
    std::optional<LoadItem<T>> item;
    std::string error;
    int code = -1;
  };

  explicit ResourceList(ResourceLists& lists) : lists_(lists) {
    build_ = eventsystem::GlobalEventQueue::Connect(this, &ResourceList::Build);
    failed_ = eventsystem::GlobalEventQueue::Connect(this, &ResourceList::OnLoaderThreadError);
    present_ = eventsystem::GlobalEventQueue::Connect(this, &ResourceList::OnItemLoaded);
    loaderThread_ = std::thread([this] { LoaderThread(); });
    SetThreadName(loaderThread_, Kind::kThreadName);
  }

  // Queued and unbuilt items are dropped without any notification.
  ~ResourceList() {
    build_.Reset();
    failed_.Reset();
    present_.Reset();
    {
      // Cleared under the queue mutex: a loader about to wait sees it.
      std::lock_guard lock(queueMutex_);
      running_ = false;
    }
    queueCondition_.notify_all();
    if (loaderThread_.joinable()) loaderThread_.join();
    queue_.clear();
    unbuilt_.clear();
    resources_.clear();
  }

  ResourceList(const ResourceList&) = delete;
  ResourceList& operator=(const ResourceList&) = delete;

  // Main thread (the runners' stages).
  void Enqueue(LoadItem<T> item) {
    {
      std::lock_guard lock(queueMutex_);
      queue_.push_back(std::move(item));
    }
    queueCondition_.notify_all();
  }

  // Main thread. The reference stays valid as long as the list: a stored
  // resource is never replaced. Throws "requesting invalid ressource [id: '<id>']".
  T& GetId(const std::string& id) {
    const auto it = resources_.find(id);
    if (it == resources_.end()) rendering::ThrowInvalidResourceId(id);
    return *it->second;
  }
  const T& GetId(const std::string& id) const { return const_cast<ResourceList*>(this)->GetId(id); }

  // Main thread. Stores a resource made without a load (skeleton data read
  // without textures, for a game without GL) as if it had been loaded; false,
  // and the resource dropped, when one is stored under the id already.
  bool Add(const std::string& id, std::unique_ptr<T> resource) {
    if (!resource || Contains(id)) return false;
    std::lock_guard lock(mutex_);
    resources_.emplace(id, std::move(resource));
    return true;
  }

  // Main thread.
  bool Contains(const std::string& id) const { return resources_.count(id) != 0; }
  std::size_t Size() const { return resources_.size(); }

  // The three handlers; main thread, inside the global queue's dispatch.
  void Build(const BuildResource& event) {
    if (event.list != serial_) return;
    std::vector<Unbuilt> local;
    {
      std::lock_guard lock(mutex_);
      local.swap(unbuilt_);
    }
    for (std::size_t i = 0; i < local.size(); ++i) {
      Unbuilt& entry = local[i];
      std::optional<std::string> error;
      try {
        // A resource already stored stays: references to it are out (atlases,
        // skeleton pages); the duplicate is dropped unbuilt.
        if (!Contains(entry.item.id)) {
          std::unique_ptr<T> resource = Kind::Build(std::move(entry.data), lists_, entry.item);
          std::lock_guard lock(mutex_);
          resources_.emplace(entry.item.id, std::move(resource));
        }
      } catch (const std::exception& e) {
        error = e.what();
      }
      try {
        if (error) {
          detail::LogBuildFailure(entry.item, *error);
          entry.item.NotifyFailed(*error, -1);
        } else {
          entry.item.NotifyLoaded();
        }
      } catch (...) {
        // A throwing receiver ends this dispatch; the entries after it wait
        // for the next one instead of being lost with their requests.
        Requeue(local, i + 1);
        throw;
      }
    }
  }

  void OnLoaderThreadError(const LoadItemFailedEvent& event) {
    if (event.list != serial_ || !event.item) return;
    detail::LogLoadFailure(*event.item, event.error);
    event.item->NotifyFailed(event.error, event.code);
  }

  void OnItemLoaded(const LoadItemSuccessEvent& event) {
    if (event.list != serial_ || !event.item) return;
    event.item->NotifyLoaded();
  }

 private:
  struct Unbuilt {
    typename Kind::Loaded data;
    LoadItem<T> item;
  };

  void LoaderThread() {
    while (running_) {
      std::optional<LoadItem<T>> item;
      {
        std::unique_lock lock(queueMutex_);
        queueCondition_.wait(lock, [this] { return !running_ || !queue_.empty(); });
        if (!running_) return;
        item.emplace(queue_.front());
        queue_.pop_front();
      }
      try {
        bool present = false;
        {
          std::lock_guard lock(mutex_);
          present = resources_.count(item->id) != 0;
        }
        if (present) {
          LoadItemSuccessEvent event;
          event.list = serial_;
          event.item = *item;
          eventsystem::QueueGlobalEvent(event);
          continue;
        }
        typename Kind::Loaded data = Kind::Load(*item);
        {
          std::lock_guard lock(mutex_);
          unbuilt_.push_back(Unbuilt{std::move(data), *item});
        }
        BuildResource event;
        event.list = serial_;
        eventsystem::QueueGlobalEvent(event);
      } catch (const std::exception& e) {
        LoadItemFailedEvent event;
        event.list = serial_;
        event.item = *item;
        event.error = e.what();
        event.code = -1;
        eventsystem::QueueGlobalEvent(event);
      }
    }
  }

  void Requeue(std::vector<Unbuilt>& local, std::size_t from) {
    if (from >= local.size()) return;
    {
      std::lock_guard lock(mutex_);
      unbuilt_.insert(unbuilt_.begin(), std::make_move_iterator(local.begin() + from),
                      std::make_move_iterator(local.end()));
    }
    BuildResource event;
    event.list = serial_;
    eventsystem::QueueGlobalEvent(event);
  }

  ResourceLists& lists_;
  const std::uint64_t serial_ = detail::NextResourceListSerial();
  std::atomic<bool> running_{true};
  std::thread loaderThread_;
  // Written by Build under mutex_; read there by the loader's present test.
  std::map<std::string, std::unique_ptr<T>> resources_;
  std::mutex mutex_;  // guards unbuilt_ and writes to resources_
  std::vector<Unbuilt> unbuilt_;
  std::deque<LoadItem<T>> queue_;
  std::mutex queueMutex_;
  std::condition_variable queueCondition_;
  eventsystem::ScopedConnection build_;
  eventsystem::ScopedConnection failed_;
  eventsystem::ScopedConnection present_;
};

// One per process, owned by the core. Lists are built in field order and
// destroyed in reverse (each joins its thread first), then the runners still
// active, then the mutex.
struct ResourceLists {
  ResourceLists();
  ~ResourceLists();
  ResourceLists(const ResourceLists&) = delete;
  ResourceLists& operator=(const ResourceLists&) = delete;

  std::mutex mutex;  // guards activeRunners only
  std::vector<std::unique_ptr<LoadRequestRunner>> activeRunners;
  ResourceList<GenericImage<unsigned char>> images{*this};
  ResourceList<glow::Texture> textures{*this};
  ResourceList<SpineAnimationLoadData> spineAnimations{*this};
  ResourceList<BinaryData> binaries{*this};
  ResourceList<FreetypeFont> fonts{*this};
  ResourceList<TextureAtlas> atlases{*this};
  ResourceList<MagicParticlesStore> particleStores{*this};

  template <typename T>
  ResourceList<T>& Get();

  std::size_t ActiveRunnerCount() {
    std::lock_guard lock(mutex);
    return activeRunners.size();
  }
};

template <>
inline ResourceList<GenericImage<unsigned char>>& ResourceLists::Get() {
  return images;
}
template <>
inline ResourceList<glow::Texture>& ResourceLists::Get() {
  return textures;
}
template <>
inline ResourceList<SpineAnimationLoadData>& ResourceLists::Get() {
  return spineAnimations;
}
template <>
inline ResourceList<BinaryData>& ResourceLists::Get() {
  return binaries;
}
template <>
inline ResourceList<FreetypeFont>& ResourceLists::Get() {
  return fonts;
}
template <>
inline ResourceList<TextureAtlas>& ResourceLists::Get() {
  return atlases;
}
template <>
inline ResourceList<MagicParticlesStore>& ResourceLists::Get() {
  return particleStores;
}

}  // namespace vantorq
