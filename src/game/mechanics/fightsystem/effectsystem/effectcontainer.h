#pragma once
// The effects of one entity. Effects may add and remove effects (themselves
// too) from any of their calls: while an update pass or any container
// callback runs, additions and removals wait and are carried out, additions
// first and each in the order asked, once the outermost of them returns.
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "game/mechanics/fightsystem/effectsystem/effectbase.h"

namespace vantorq::effectsystem {

class EffectContainer {
 public:
  EffectContainer() = default;
  ~EffectContainer();
  EffectContainer(const EffectContainer&) = delete;
  EffectContainer& operator=(const EffectContainer&) = delete;

  // Takes the effect; a null one is logged and ignored.
  void AddEffect(std::unique_ptr<EffectBase> effect);
  // Every held effect of that definition name.
  void RemoveEffect(const std::string& name);
  // That one held effect; nothing for one not held.
  void RemoveEffect(EffectBase* effect);
  // The first held effect of that name, else the first pending one.
  EffectBase* FindEffect(const std::string& name) const;
  // A held effect with that class text or a pending one with that name.
  bool HasEffect(const std::string& text) const;
  // Destroys every effect without OnRemove or OnEffectRemoved.
  void Clear();

  // The update pass: Update on every effect held when the pass starts.
  void Update(float dt);
  // Calls fn on every held effect of that name; changes wait until the walk ends.
  template <class F>
  void ForEachNamed(const std::string& name, F&& fn) {
    {
      Scope scope(*this);
      for (std::size_t i = 0; i < held_.size(); ++i) {
        if (held_[i]->name == name) fn(*held_[i]);
      }
    }
    Flush_();
  }

  const std::vector<std::unique_ptr<EffectBase>>& Held() const { return held_; }
  std::size_t PendingCount() const { return pendingAdditions_.size() + pendingRemovals_.size(); }

 private:
  // Marks a callback or pass in progress, also when it throws.
  class Scope {
   public:
    explicit Scope(EffectContainer& container) : container_(container) { ++container_.depth_; }
    ~Scope() { --container_.depth_; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    EffectContainer& container_;
  };

  void Join_(std::unique_ptr<EffectBase> effect);
  void Leave_(EffectBase* effect);
  void Flush_();

  std::vector<std::unique_ptr<EffectBase>> held_;
  std::vector<std::unique_ptr<EffectBase>> pendingAdditions_;
  std::vector<EffectBase*> pendingRemovals_;
  int depth_ = 0;
  bool flushing_ = false;
};

}  // namespace vantorq::effectsystem
