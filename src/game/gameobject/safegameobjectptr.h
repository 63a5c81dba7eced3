#pragma once
// A reference to a game object that reads as null once the object is
// destroyed. It watches through a destroy listener that points at a heap
// record, so that moving the pointer keeps the listener valid. Main thread only.

#include <cstdint>
#include <memory>

namespace vantorq {

class GameObject;

class SafeGameObjectPtr {
 public:
  SafeGameObjectPtr() = default;
  explicit SafeGameObjectPtr(GameObject* object) { Watch(object); }
  ~SafeGameObjectPtr();
  SafeGameObjectPtr(SafeGameObjectPtr&& other) noexcept;
  SafeGameObjectPtr& operator=(SafeGameObjectPtr&& other) noexcept;
  SafeGameObjectPtr(const SafeGameObjectPtr&) = delete;
  SafeGameObjectPtr& operator=(const SafeGameObjectPtr&) = delete;

  // Null is refused with a warning; the current watch then stays.
  void Watch(GameObject* object);
  void Reset();
  GameObject* Get() const { return record_ != nullptr ? record_->object : nullptr; }
  GameObject* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }

 private:
  struct Record {
    GameObject* object = nullptr;
    std::uint64_t listenerId = 0;
  };
  std::unique_ptr<Record> record_;
};

}  // namespace vantorq
