#pragma once
// Holds the game back until every part that must finish first has said so.
// Each part takes a blocker and releases it through its handle; releasing the
// last one runs the completion once.

#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace vantorq {

class StartupBarrier {
 public:
  struct BlockerHandle {
    std::string name;
    std::uint64_t id = 0;
    std::function<void(std::uint64_t)> release;

    // Destroying a handle does not release its blocker; this does.
    void Release() const {
      if (release) release(id);
    }
  };

  BlockerHandle AddBlocker(std::string name) {
    const std::uint64_t id = nextId_++;
    blockers_.insert(id);
    return {std::move(name), id, [this](std::uint64_t released) { RemoveBlocker(released); }};
  }

  // Unknown (or already released) ids change nothing. The completion runs
  // the first time the set becomes empty through a release, and never again:
  // a page that loads a second time must not start the game twice.
  void RemoveBlocker(std::uint64_t id) {
    if (blockers_.erase(id) == 0) return;
    if (!completion_ || !blockers_.empty() || completed_) return;
    completed_ = true;
    completion_();
  }

  void SetCompletionCallback(std::function<void()> callback) { completion_ = std::move(callback); }
  bool IsEmpty() const { return blockers_.empty(); }
  bool IsCompleted() const { return completed_; }
  const std::set<std::uint64_t>& GetBlockers() const { return blockers_; }

 private:
  std::uint64_t nextId_ = 0;
  std::function<void()> completion_;
  std::set<std::uint64_t> blockers_;
  bool completed_ = false;
};

}  // namespace vantorq
