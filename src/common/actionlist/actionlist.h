#pragma once
// A stack of named actions updated once per frame, from the back (the top) to
// the front.
//
// Each action has a lane mask and a blocking-lanes mask (bits 0 to 7, both 1 by
// default). An action runs only when none of its lanes was blocked by an action
// behind it that ran in the same update. Actions hear when they start running,
// stop running (OnBlocked), run again (OnUnblocked), pause, resume and leave the
// list. Changes made while the list updates (or while it is set deferred) are
// applied at the start of the next update.
//
// Class shape: the users' action base T derives virtually from
// ActionInterfaceInternal and adds its own operations; a concrete action derives
// from T and from DefaultAction<T> (or SharedDataAction<T, Data>), so that the
// defaults below implement T's list operations:
//
//   struct EnemyAction : virtual actionlist::ActionInterfaceInternal { ... };
//   struct Stunned : EnemyAction, actionlist::SharedDataAction<EnemyAction, Context> {
//     TypeId GetTypeId() const override { return actionlist::TypeIdOf<Stunned>(); }
//   };

#include <algorithm>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vantorq::actionlist {

// Identity of one action class: the address of a byte that exists once per class.
using TypeId = const void*;

template <typename X>
TypeId TypeIdOf() {
  static const char id = 0;
  return &id;
}

// The polymorphic root of every action.
class ActionInterfaceInternal {
 public:
  virtual ~ActionInterfaceInternal();
  virtual void Update(float dt) = 0;  // dt in seconds
  virtual void OnStarted() = 0;
  virtual void OnBlocked() = 0;
  virtual void OnUnblocked() = 0;
  virtual void OnPaused() = 0;
  virtual void OnResumed() = 0;
  virtual TypeId GetTypeId() const = 0;
  virtual bool IsFinished() const = 0;
  virtual bool IsBlocked() const = 0;
  virtual bool IsPaused() const = 0;
  virtual bool IsActivated() const = 0;
  virtual void SetPaused(bool paused) = 0;
  virtual void SetBlockingLanes(int lanes) = 0;
  virtual int GetBlockingLanes() const = 0;
  virtual int GetLanes() const = 0;
  virtual void SetLanes(int lanes) = 0;
  // Called by the list only.
  virtual void Unblock() = 0;
  virtual void Start() = 0;
  virtual void Block() = 0;
  virtual void Remove() = 0;
};

// A further base of every action, without virtual operations.
class ActionInterface {};

// The list as actions and owners see it.
template <typename T>
class ActionListActionInterface {
 public:
  virtual ~ActionListActionInterface() = default;
  virtual void PushFront(std::unique_ptr<T> action) = 0;
  virtual void PushBack(std::unique_ptr<T> action) = 0;
  virtual void InsertAfter(std::unique_ptr<T> action, T* reference) = 0;
  virtual void InsertBefore(std::unique_ptr<T> action, T* reference) = 0;
  virtual void Remove(T* action) = 0;
  virtual void RemoveAllOfType(TypeId type) = 0;
  virtual void RemoveAll() = 0;
  virtual T* Front() const = 0;  // the list must not be empty
  virtual T* Back() const = 0;   // the top; the list must not be empty
  // The top once the queued changes are applied; null when that leaves the
  // list empty.
  virtual T* BackAfterQueuedChanges() const = 0;
  virtual bool Empty() const = 0;
  virtual std::size_t Size() const = 0;
  virtual const std::vector<std::unique_ptr<T>>& GetActions() const = 0;
  virtual const std::set<T*>& GetLastRunActions() const = 0;
  virtual void SetDeferred(bool deferred) = 0;
};

template <typename T>
class DefaultAction : public ActionInterface, public virtual ActionInterfaceInternal {
 public:
  DefaultAction(ActionListActionInterface<T>* owner, std::string name)
      : owner_(owner), name_(std::move(name)) {}

  void Update(float) override {}
  void OnStarted() override {}
  void OnBlocked() override {}
  void OnUnblocked() override {}
  void OnPaused() override {}
  void OnResumed() override {}
  bool IsFinished() const override { return finished_; }
  bool IsBlocked() const override { return blocked_; }
  bool IsPaused() const override { return paused_; }
  bool IsActivated() const override { return activated_; }
  void SetPaused(bool paused) override {
    if (paused_ && !paused) OnResumed();
    if (!paused_ && paused) OnPaused();
    paused_ = paused;
  }
  void SetBlockingLanes(int lanes) override { blockingLanes_ = lanes; }
  int GetBlockingLanes() const override { return blockingLanes_; }
  int GetLanes() const override { return lanes_; }
  void SetLanes(int lanes) override { lanes_ = lanes; }

  void Unblock() override {
    blocked_ = false;
    OnUnblocked();
    Activate();
  }
  void Start() override {
    OnStarted();
    Activate();
  }
  void Block() override {
    blocked_ = true;
    activated_ = false;
    OnBlocked();
  }
  void Remove() override {
    if (removed_) return;
    removed_ = true;
    OnRemoved();
  }

  virtual void OnActivated() {}
  virtual void OnRemoved() {}

  ActionListActionInterface<T>* GetOwner() const { return owner_; }
  const std::string& GetName() const { return name_; }
  bool IsRemoved() const { return removed_; }
  // The action ends itself; the list removes it in its next update.
  void SetFinished(bool finished = true) { finished_ = finished; }

 private:
  void Activate() {
    if (activated_) return;
    activated_ = true;
    OnActivated();
  }

  bool blocked_ = false;
  bool activated_ = false;
  bool removed_ = false;
  ActionListActionInterface<T>* owner_;  // not owned
  std::string name_;
  bool paused_ = false;
  bool finished_ = false;
  int blockingLanes_ = 1;  // lanes blocked for every action in front, once this one ran
  int lanes_ = 1;          // lanes this action needs
};

// An action with a pointer to the record shared by all actions of its list.
template <typename T, typename Data>
class SharedDataAction : public DefaultAction<T> {
 public:
  SharedDataAction(ActionListActionInterface<T>* owner, std::string name, Data* data)
      : DefaultAction<T>(owner, std::move(name)), data_(data) {}

  Data* GetSharedData() const { return data_; }

 private:
  Data* data_;  // not owned
};

template <typename T>
class ActionList final : public ActionListActionInterface<T> {
 public:
  ActionList() {
    blocked_.rehash(8);
    blocked_.max_load_factor(1.0f);
  }
  ActionList(const ActionList&) = delete;
  ActionList& operator=(const ActionList&) = delete;

  ~ActionList() override {
    for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) (*it)->Remove();
    blocked_.clear();
    lastRun_.clear();
    currentRun_.clear();
    removals_.clear();
    inserts_.clear();  // never-inserted actions go without a hook
    actions_.clear();  // front to back
  }

  void PushFront(std::unique_ptr<T> action) override {
    if (deferred_) {
      if (actions_.empty())
        Queue(kAtBack, nullptr, std::move(action));
      else
        Queue(kBefore, actions_.front().get(), std::move(action));
      return;
    }
    actions_.insert(actions_.begin(), std::move(action));
  }

  void PushBack(std::unique_ptr<T> action) override {
    if (deferred_) {
      Queue(kAtBack, nullptr, std::move(action));
      return;
    }
    actions_.push_back(std::move(action));
  }

  void InsertAfter(std::unique_ptr<T> action, T* reference) override {
    if (deferred_) {
      Queue(kAfter, reference, std::move(action));
      return;
    }
    InsertNow(kAfter, reference, std::move(action));
  }

  void InsertBefore(std::unique_ptr<T> action, T* reference) override {
    if (deferred_) {
      Queue(kBefore, reference, std::move(action));
      return;
    }
    InsertNow(kBefore, reference, std::move(action));
  }

  void Remove(T* action) override {
    action->Remove();
    if (deferred_)
      removals_.push_back(action);
    else
      RemoveNow(action);
  }

  // While deferred, the matching actions in the list now are queued for
  // removal; their hooks run when they leave.
  void RemoveAllOfType(TypeId type) override {
    std::vector<T*> matching;
    for (const auto& action : actions_)
      if (action->GetTypeId() == type) matching.push_back(action.get());
    if (deferred_) {
      removals_.insert(removals_.end(), matching.begin(), matching.end());
      return;
    }
    for (T* action : matching) RemoveNow(action);
  }

  // Queues the removal of every action in the list now; they leave at the
  // start of the next update. Actions queued for insertion stay.
  void RemoveAll() override {
    for (const auto& action : actions_) removals_.push_back(action.get());
  }

  // Takes every action out at once, front to back: each one's Remove hook
  // runs, then it is destroyed. Queued insertions and removals go too: they
  // could only name actions that are gone now. Not during the list's update.
  void Clear() {
    while (!actions_.empty()) RemoveNow(actions_.front().get());
    inserts_.clear();
    removals_.clear();
    blocked_.clear();
    lastRun_.clear();
    currentRun_.clear();
  }

  T* Front() const override { return actions_.front().get(); }
  T* Back() const override { return actions_.back().get(); }
  T* BackAfterQueuedChanges() const override {
    // The queues applied to a copy of the order, as ApplyQueuedChanges does.
    std::vector<T*> order;
    for (const auto& action : actions_) order.push_back(action.get());
    for (const auto& insert : inserts_) {
      const auto at = std::find(order.begin(), order.end(), insert.reference);
      if (insert.kind == kAtBack || insert.reference == nullptr || at == order.end()) {
        order.push_back(insert.action.get());
      } else {
        order.insert(insert.kind == kAfter ? at + 1 : at, insert.action.get());
      }
    }
    for (T* removed : removals_) std::erase(order, removed);
    return order.empty() ? nullptr : order.back();
  }
  bool Empty() const override { return actions_.empty(); }
  std::size_t Size() const override { return actions_.size(); }
  const std::vector<std::unique_ptr<T>>& GetActions() const override { return actions_; }
  const std::set<T*>& GetLastRunActions() const override { return lastRun_; }
  void SetDeferred(bool deferred) override { deferred_ = deferred; }

  // Once per frame by the list's owner; dt in seconds.
  void Update(float dt) {
    ApplyQueuedChanges();
    deferred_ = true;
    int blockingMask = 0;
    currentRun_.clear();

    // The vector does not change during the walk: every change is queued.
    for (std::size_t i = actions_.size(); i-- > 0;) {
      if (i >= actions_.size()) continue;
      T* action = actions_[i].get();
      if (action->IsFinished()) {
        lastRun_.erase(action);
        Remove(action);
        continue;
      }
      if (action->IsPaused()) continue;
      if ((action->GetLanes() & blockingMask) != 0) continue;
      if (blocked_.erase(action) > 0) action->Unblock();
      if (!lastRun_.contains(action)) action->Start();
      action->Update(dt);
      blockingMask |= action->GetBlockingLanes();
      currentRun_.insert(action);
    }

    BlockStoppedActions();
    std::swap(lastRun_, currentRun_);
    deferred_ = false;
  }

 private:
  enum InsertKind : int { kBefore = 0, kAfter = 1, kAtBack = 2 };
  struct QueuedInsert {
    int kind;
    T* reference;  // may be null
    std::unique_ptr<T> action;
  };

  void Queue(int kind, T* reference, std::unique_ptr<T> action) {
    inserts_.push_back({kind, reference, std::move(action)});
  }

  void InsertNow(int kind, T* reference, std::unique_ptr<T> action) {
    auto at = std::find_if(actions_.begin(), actions_.end(),
                           [reference](const auto& a) { return a.get() == reference; });
    if (kind == kAtBack || reference == nullptr || at == actions_.end()) {
      actions_.push_back(std::move(action));
    } else if (kind == kAfter) {
      actions_.insert(at + 1, std::move(action));
    } else {
      actions_.insert(at, std::move(action));
    }
  }

  void RemoveNow(T* action) {
    auto at = std::find_if(actions_.begin(), actions_.end(),
                           [action](const auto& a) { return a.get() == action; });
    if (at != actions_.end()) {
      action->Remove();
      std::unique_ptr<T> owned = std::move(*at);
      actions_.erase(at);
      // A queued removal of it must not meet a later action made at its
      // address: the queue forgets it.
      std::replace(removals_.begin(), removals_.end(), action, static_cast<T*>(nullptr));
      owned.reset();
    }
    blocked_.erase(action);
    lastRun_.erase(action);
  }

  void ApplyQueuedChanges() {
    // Every insert first, then every removal. Hooks run here may queue
    // further changes; those wait for the next update.
    std::deque<QueuedInsert> inserts;
    inserts.swap(inserts_);
    for (auto& insert : inserts) InsertNow(insert.kind, insert.reference, std::move(insert.action));
    const std::size_t queued = removals_.size();
    for (std::size_t i = 0; i < queued; ++i) {
      if (T* action = removals_[i]) RemoveNow(action);
    }
    removals_.erase(removals_.begin(), removals_.begin() + static_cast<std::ptrdiff_t>(queued));
  }

  void BlockStoppedActions() {
    for (T* action : lastRun_) {
      if (currentRun_.contains(action)) continue;
      blocked_.insert(action);
      action->Block();
    }
  }

  bool deferred_ = false;
  std::vector<std::unique_ptr<T>> actions_;  // front first
  std::deque<QueuedInsert> inserts_;
  std::deque<T*> removals_;
  std::unordered_set<T*> blocked_;  // blocked and not run since
  std::set<T*> lastRun_;
  std::set<T*> currentRun_;
};

}  // namespace vantorq::actionlist
