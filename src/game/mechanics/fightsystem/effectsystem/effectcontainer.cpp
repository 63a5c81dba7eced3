/*
 * Owns an entity's effects and lets them change the set from inside their own callbacks. A request
 * made while nothing runs is carried out at once by Join_ or Leave_; otherwise it goes into a
 * pending list. `depth_` counts the running callbacks and passes, `flushing_` marks the draining
 * of the lists, and Flush_ repeats until both lists are empty.
 */
#include "game/mechanics/fightsystem/effectsystem/effectcontainer.h"

#include <algorithm>

#include "common/log/log.h"

namespace vantorq::effectsystem {

EffectContainer::~EffectContainer() { Clear(); }

void EffectContainer::AddEffect(std::unique_ptr<EffectBase> effect) {
  if (!effect) {
    VANTORQ_LOG_WARN("empty effect, ignoring");
    return;
  }
  if (depth_ > 0 || flushing_) {
    pendingAdditions_.push_back(std::move(effect));
    return;
  }
  Join_(std::move(effect));
  Flush_();
}

void EffectContainer::RemoveEffect(const std::string& name) {
  // The matches are collected first because each removal can erase from `held_`, which would
  // invalidate a running loop. The pointer overload checks again that the effect is held, so one
  // that has gone in the meantime is skipped.
  std::vector<EffectBase*> leaving;
  for (const auto& effect : held_) {
    if (effect->name == name) leaving.push_back(effect.get());
  }
  for (EffectBase* effect : leaving) RemoveEffect(effect);
}

void EffectContainer::RemoveEffect(EffectBase* effect) {
  const bool held = std::any_of(held_.begin(), held_.end(),
                                [effect](const auto& owned) { return owned.get() == effect; });
  if (!held) return;
  if (depth_ > 0 || flushing_) {
    // Queued once, so that a pointer is never compared after its effect died.
    if (std::find(pendingRemovals_.begin(), pendingRemovals_.end(), effect) ==
        pendingRemovals_.end()) {
      pendingRemovals_.push_back(effect);
    }
    return;
  }
  Leave_(effect);
  Flush_();
}

EffectBase* EffectContainer::FindEffect(const std::string& name) const {
  for (const auto& effect : held_) {
    if (effect->name == name) return effect.get();
  }
  for (const auto& effect : pendingAdditions_) {
    if (effect->name == name) return effect.get();
  }
  return nullptr;
}

bool EffectContainer::HasEffect(const std::string& text) const {
  return std::any_of(held_.begin(), held_.end(),
                     [&](const auto& effect) { return text == effect->GetName(); }) ||
         std::any_of(pendingAdditions_.begin(), pendingAdditions_.end(),
                     [&](const auto& effect) { return effect->name == text; });
}

void EffectContainer::Clear() {
  // Effects that ask for changes while they are destroyed find nothing held.
  auto held = std::move(held_);
  auto pending = std::move(pendingAdditions_);
  held_.clear();
  pendingAdditions_.clear();
  pendingRemovals_.clear();
  // With the depth raised, additions requested by the destructors are queued instead of joined,
  // and the last two clears drop them.
  Scope scope(*this);
  held.clear();
  pending.clear();
  pendingAdditions_.clear();
  pendingRemovals_.clear();
}

void EffectContainer::Update(float dt) {
  {
    Scope scope(*this);
    // The count is fixed up front, so an effect that joins later gets its first Update in the next
    // pass.
    const std::size_t count = held_.size();
    for (std::size_t i = 0; i < count && i < held_.size(); ++i) held_[i]->Update(dt);
  }
  Flush_();
}

void EffectContainer::Join_(std::unique_ptr<EffectBase> effect) {
  EffectBase& added = *effect;
  // The effect is held before OnAdd runs, so it can already be found by name there. It also
  // receives OnEffectAdded for itself.
  held_.push_back(std::move(effect));
  Scope scope(*this);
  added.OnAdd();
  for (std::size_t i = 0; i < held_.size(); ++i) held_[i]->OnEffectAdded(added);
}

void EffectContainer::Leave_(EffectBase* effect) {
  {
    Scope scope(*this);
    effect->OnRemove();
    for (std::size_t i = 0; i < held_.size(); ++i) held_[i]->OnEffectRemoved(*effect);
  }
  const auto it = std::find_if(held_.begin(), held_.end(),
                               [effect](const auto& owned) { return owned.get() == effect; });
  // Taken out of `held_` before it is destroyed, so its destructor no longer finds it in the
  // container.
  std::unique_ptr<EffectBase> leaving = std::move(*it);
  held_.erase(it);
  // OnRemove or another callback may have queued this same effect again; the entry would dangle
  // once the effect is destroyed.
  pendingRemovals_.erase(std::remove(pendingRemovals_.begin(), pendingRemovals_.end(), effect),
                         pendingRemovals_.end());
  Scope scope(*this);
  leaving.reset();
}

void EffectContainer::Flush_() {
  if (depth_ > 0 || flushing_) return;
  // Resets the flag even if a callback throws; otherwise later requests would be queued and never
  // carried out.
  struct Flushing {
    bool& flag;
    ~Flushing() { flag = false; }
  } flushing{flushing_};
  flushing_ = true;
  while (!pendingAdditions_.empty() || !pendingRemovals_.empty()) {
    // Moved to a local list because callbacks in Join_ may append to the pending one during the
    // loop.
    auto additions = std::move(pendingAdditions_);
    pendingAdditions_.clear();
    // If an update asks to remove B and then to add C, C joins first: B still gets OnEffectAdded
    // for C, and C gets OnEffectRemoved for B.
    for (auto& effect : additions) Join_(std::move(effect));
    auto removals = std::move(pendingRemovals_);
    pendingRemovals_.clear();
    for (EffectBase* effect : removals) {
      const bool held = std::any_of(held_.begin(), held_.end(),
                                    [effect](const auto& owned) { return owned.get() == effect; });
      if (held) Leave_(effect);
    }
  }
}

}  // namespace vantorq::effectsystem
