#pragma once
// A stat record with prioritised modifier functions. Every change (a modifier
// added, removed or replaced, or a new base) recomputes the current record at
// once when a listener is set and tells the listener; without a listener the
// record is recomputed when it is next read.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace vantorq::statsystem {

template <typename T>
class ModifiableStats {
 public:
  using Modifier = std::function<T(T)>;
  using Listener = std::function<void(const T&)>;
  using ModifierId = std::uint64_t;

  explicit ModifiableStats(const T& base = T{}) : base_(base), current_(base) {}

  // Replaces the listener; calls nothing.
  void SetListener(Listener listener) { listener_ = std::move(listener); }

  // Modifiers run from the lowest priority up; equal priorities in the order
  // they were added.
  ModifierId AddModifier(Modifier modifier, int priority = 0) {
    const ModifierId id = nextId_++;
    auto at = std::upper_bound(modifiers_.begin(), modifiers_.end(), priority,
                               [](int p, const Entry& entry) { return p < entry.priority; });
    modifiers_.insert(at, Entry{std::move(modifier), priority, id});
    Changed_();
    return id;
  }

  // False when no modifier has this id.
  bool RemoveModifier(ModifierId id) {
    auto it = Find_(id);
    if (it == modifiers_.end()) return false;
    modifiers_.erase(it);
    Changed_();
    return true;
  }

  bool UpdateModifier(ModifierId id, Modifier modifier) {
    auto it = Find_(id);
    if (it == modifiers_.end()) return false;
    it->modifier = std::move(modifier);
    Changed_();
    return true;
  }

  void SetBase(const T& base) {
    base_ = base;
    Changed_();
  }

  const T& GetBase() const { return base_; }

  // The base passed through every modifier.
  const T& Get() {
    if (dirty_) Recompute_();
    return current_;
  }

  std::size_t ModifierCount() const { return modifiers_.size(); }
  bool IsDirty() const { return dirty_; }

 private:
  struct Entry {
    Modifier modifier;
    int priority;
    ModifierId id;
  };

  typename std::vector<Entry>::iterator Find_(ModifierId id) {
    return std::find_if(modifiers_.begin(), modifiers_.end(),
                        [id](const Entry& entry) { return entry.id == id; });
  }

  void Recompute_() {
    T value = base_;
    for (const auto& entry : modifiers_) value = entry.modifier(value);
    current_ = value;
    dirty_ = false;
  }

  void Changed_() {
    dirty_ = true;
    if (!listener_) return;
    Recompute_();
    listener_(current_);
  }

  ModifierId nextId_ = 0;
  std::vector<Entry> modifiers_;
  T base_;
  T current_;
  bool dirty_ = false;
  Listener listener_;
};

}  // namespace vantorq::statsystem
