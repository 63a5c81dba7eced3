#pragma once
// A store of one kind of resource with its own loader thread. Requests are
// queued under the mutex that all lists share; the loader thread loads them
// one by one without the lock and announces every outcome as a
// ResourceLoadedEvent on the global event queue, so that the main thread
// hears of it when it dispatches that queue.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

#include "common/log/log.h"
#include "common/platform/platform.h"
#include "common/platform/runtimeerror.h"
#include "eventsystem/eventqueue.h"
#include "resources/pathlist.h"
#include "resources/resourcetypes.h"

namespace vantorq {

struct ResourceLoadedEvent : eventsystem::Event<ResourceLoadedEvent> {
  std::uint64_t requestId = 0;
  std::string itemId;
  bool success = false;
  std::string error;  // empty on success
};

template <typename T>
class ResourceList {
 public:
  explicit ResourceList(std::mutex& mutex) : mutex_(mutex) {
    thread_ = std::thread([this] { Run_(); });
    SetThreadName(thread_, ResourceTraits<T>::kName);
  }

  ~ResourceList() {
    {
      std::lock_guard lock(mutex_);
      running_ = false;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  ResourceList(const ResourceList&) = delete;
  ResourceList& operator=(const ResourceList&) = delete;

  // Any thread. A resource already stored under the id stays (references to
  // it are handed out); a second load of the id then only reports success.
  void Load(std::uint64_t requestId, std::string id, PathList paths) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(Job{requestId, std::move(id), std::move(paths)});
    }
    wake_.notify_all();
  }

  // The loaded resource, null when there is none under the id.
  T* Get(const std::string& id) {
    std::lock_guard lock(mutex_);
    auto it = resources_.find(id);
    return it == resources_.end() ? nullptr : it->second.get();
  }

  std::size_t Count() const {
    std::lock_guard lock(mutex_);
    return resources_.size();
  }

 private:
  struct Job {
    std::uint64_t requestId;
    std::string id;
    PathList paths;
  };

  void Run_() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return !running_ || !jobs_.empty(); });
      if (!running_) return;
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();

      ResourceLoadedEvent event;
      event.requestId = job.requestId;
      event.itemId = job.id;
      std::unique_ptr<T> resource;
      try {
        resource = std::make_unique<T>(ResourceTraits<T>::Load(job.paths));
        event.success = true;
      } catch (const std::exception& e) {
        event.error = e.what();
        VANTORQ_LOG_WARN("[resources] unable to load '" << job.id << "': " << event.error);
      }

      lock.lock();
      if (resource) resources_.try_emplace(job.id, std::move(resource));
      lock.unlock();
      eventsystem::QueueGlobalEvent(event);
      lock.lock();
    }
  }

  std::mutex& mutex_;  // shared by all lists
  std::condition_variable wake_;
  bool running_ = true;
  std::deque<Job> jobs_;
  std::unordered_map<std::string, std::unique_ptr<T>> resources_;
  std::thread thread_;
};

class LoadRequest;

// The seven lists and the requests in flight. Destruction stops the lists in
// reverse order (joining their threads), then frees the requests.
struct ResourceLists {
  ResourceLists();
  ~ResourceLists();
  ResourceLists(const ResourceLists&) = delete;
  ResourceLists& operator=(const ResourceLists&) = delete;

  std::mutex mutex;
  std::vector<std::unique_ptr<LoadRequest>> requests;
  ResourceList<GenericImage<unsigned char>> images{mutex};
  ResourceList<TextureFileData> textures{mutex};
  ResourceList<SpineAnimationLoadData> spineAnimations{mutex};
  ResourceList<BinaryData> binaryData{mutex};
  ResourceList<FreetypeFont> fonts{mutex};
  ResourceList<TextureAtlas> atlases{mutex};
  ResourceList<MagicParticlesStore> particles{mutex};

  template <typename T>
  ResourceList<T>& Get();
};

template <>
inline ResourceList<GenericImage<unsigned char>>& ResourceLists::Get() {
  return images;
}
template <>
inline ResourceList<TextureFileData>& ResourceLists::Get() {
  return textures;
}
template <>
inline ResourceList<SpineAnimationLoadData>& ResourceLists::Get() {
  return spineAnimations;
}
template <>
inline ResourceList<BinaryData>& ResourceLists::Get() {
  return binaryData;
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
  return particles;
}

}  // namespace vantorq
