#pragma once
// A stat record with modifier functions. Modifiers apply in the order in which
// they were registered (their priority is kept but never reorders them). Every
// change recomputes the record at once and tells the listener when one is set;
// without a listener the record is recomputed when it is next read.
// Main thread only.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

namespace vantorq::statsystem {

template <typename T>
class ModifiableStats {
 public:
  using Function = std::function<T(T)>;
  using Listener = std::function<void(const T&)>;
  using ModifierId = std::uint64_t;

  struct Modifier {
    Function function;  // may be empty: skipped
    std::int32_t priority = 0;
    ModifierId id = 0;
  };

  explicit ModifiableStats(const T& base = T{}) : base_(base), value_(base) {}
  ModifiableStats(const ModifiableStats&) = delete;
  ModifiableStats& operator=(const ModifiableStats&) = delete;

  // Replaces the listener; calls nothing.
  void SetListener(Listener listener) { listener_ = std::move(listener); }

  ModifierId AddModifier(Function function, std::int32_t priority = 0) {
    dirty_ = true;
    const ModifierId id = nextId_++;
    Modifier modifier{std::move(function), priority, id};
    // Ids only grow, so the sorted place is the end of the list.
    auto at = std::upper_bound(modifiers_.begin(), modifiers_.end(), modifier,
                               [](const Modifier& a, const Modifier& b) {
                                 return std::tie(a.id, a.priority) < std::tie(b.id, b.priority);
                               });
    modifiers_.insert(at, std::move(modifier));
    Notify_();
    return id;
  }

  // False when no modifier has this id; the holder is marked dirty either way.
  bool RemoveModifier(ModifierId id) {
    dirty_ = true;
    auto it = Find_(id);
    if (it == modifiers_.end()) return false;
    modifiers_.erase(it);
    Notify_();
    return true;
  }

  // Replaces the function and priority in place; false (and no change) for an
  // unknown id.
  bool UpdateModifier(ModifierId id, Function function, std::int32_t priority = 0) {
    auto it = Find_(id);
    if (it == modifiers_.end()) return false;
    it->function = std::move(function);
    it->priority = priority;
    dirty_ = true;
    Notify_();
    return true;
  }

  void SetBase(const T& base) {
    base_ = base;
    dirty_ = true;
    Notify_();
  }

  const T& GetBase() const { return base_; }

  // The base passed through every modifier.
  const T& Get() {
    if (dirty_) Recompute_();
    return value_;
  }

  std::size_t ModifierCount() const { return modifiers_.size(); }
  bool IsDirty() const { return dirty_; }

 private:
  typename std::vector<Modifier>::iterator Find_(ModifierId id) {
    return std::find_if(modifiers_.begin(), modifiers_.end(),
                        [id](const Modifier& modifier) { return modifier.id == id; });
  }

  void Recompute_() {
    T value = base_;
    for (const auto& modifier : modifiers_) {
      if (modifier.function) value = modifier.function(value);
    }
    value_ = value;
    dirty_ = false;
  }

  void Notify_() {
    if (!listener_) return;
    Recompute_();
    const T copy = value_;
    listener_(copy);
  }

  ModifierId nextId_ = 0;
  std::vector<Modifier> modifiers_;
  T base_;
  T value_;
  bool dirty_ = false;
  Listener listener_;
};

// One modifier kept on a holder for the handle's life. It starts empty (it
// changes nothing) until Update gives it a function.
template <typename T>
class ScopedModifier {
 public:
  explicit ScopedModifier(ModifiableStats<T>& host) : host_(&host), id_(host.AddModifier({}, 0)) {}
  ~ScopedModifier() {
    if (host_) host_->RemoveModifier(id_);
  }
  ScopedModifier(const ScopedModifier&) = delete;
  ScopedModifier& operator=(const ScopedModifier&) = delete;
  ScopedModifier(ScopedModifier&& other) noexcept
      : host_(std::exchange(other.host_, nullptr)), id_(other.id_) {}
  ScopedModifier& operator=(ScopedModifier&& other) noexcept {
    if (this != &other) {
      if (host_) host_->RemoveModifier(id_);
      host_ = std::exchange(other.host_, nullptr);
      id_ = other.id_;
    }
    return *this;
  }

  void Update(typename ModifiableStats<T>::Function function, std::int32_t priority = 0) {
    if (host_) host_->UpdateModifier(id_, std::move(function), priority);
  }

  typename ModifiableStats<T>::ModifierId GetId() const { return id_; }

 private:
  ModifiableStats<T>* host_;
  typename ModifiableStats<T>::ModifierId id_;
};

}  // namespace vantorq::statsystem
