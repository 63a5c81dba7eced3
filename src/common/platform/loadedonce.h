#pragma once
// Process-wide data that is loaded on first use. A load that throws leaves
// nothing behind and is tried again at the next use; a loaded value lives,
// unchanged, until the process ends, so references to it stay valid.

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace vantorq {

template <class T>
class LoadedOnce {
 public:
  explicit LoadedOnce(std::function<T()> load) : load_(std::move(load)) {}

  // Safe from any thread; the first successful caller loads.
  const T& Get() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!value_) value_ = std::make_unique<const T>(load_());
    return *value_;
  }

  // Forgets the value so that tests can load another file; nothing may
  // hold a reference into the old value.
  void ResetForTests() {
    std::lock_guard<std::mutex> lock(mutex_);
    value_.reset();
  }

 private:
  std::function<T()> load_;
  std::mutex mutex_;
  std::unique_ptr<const T> value_;
};

}  // namespace vantorq
