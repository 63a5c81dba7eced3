#pragma once
// Fixed additions to an entity's four stat records, and a one-time raise of
// its base hit points: plain stat items and the buffs of champion enemies.

#include <optional>

#include "eventsystem/eventqueue.h"
#include "game/mechanics/fightsystem/effectsystem/effectbase.h"
#include "game/mechanics/fightsystem/modifiablestats.h"

namespace vantorq {
struct NotifyProgressUpdate;
}

namespace vantorq::effectsystem {

struct StatModifiersData {
  statsystem::AttackStats attack{0, 0, 0, 0, 0, 0, 0, false, false};
  statsystem::DefenseStats defense{0, 0, 0, 0, 0, 0};
  float attackSpeed = 0.0f;
  float healthMultiplier = 1.0f;
  float additionalHealth = 0.0f;
  float speedModifier = 0.0f;
};

class StatModifiers : public EffectBase, public EffectData<StatModifiersData> {
 public:
  StatModifiers(EffectList& list, EffectContext& context, const EffectCreationData& data);
  const char* GetName() const override { return "StatModifiers"; }

 private:
  // Destroyed in reverse order: movement, common, defence, attack.
  std::optional<statsystem::ScopedModifier<statsystem::AttackStats>> attack_;
  std::optional<statsystem::ScopedModifier<statsystem::DefenseStats>> defense_;
  std::optional<statsystem::ScopedModifier<statsystem::CommonStats>> common_;
  std::optional<statsystem::ScopedModifier<statsystem::CommonMovementStats>> movement_;
};

struct StatProgressData {};

// The bought attack and defence upgrades. Nothing changes until the first
// progress change after the effect was made; from then on the stats follow
// the upgrade values every time they are recomputed.
class StatProgress : public EffectBase, public EffectData<StatProgressData> {
 public:
  StatProgress(EffectList& list, EffectContext& context, const EffectCreationData& data);
  const char* GetName() const override { return "StatProgress"; }
  void BuildParams(EffectQuery::Info& info) const override;

  void OnProgressUpdate(const NotifyProgressUpdate& event);

 private:
  // Destroyed in reverse order: the connection, then movement ... attack.
  std::optional<statsystem::ScopedModifier<statsystem::AttackStats>> attack_;
  std::optional<statsystem::ScopedModifier<statsystem::DefenseStats>> defense_;
  std::optional<statsystem::ScopedModifier<statsystem::CommonStats>> common_;
  std::optional<statsystem::ScopedModifier<statsystem::CommonMovementStats>> movement_;
  eventsystem::ScopedConnection progressConnection_;
};

}  // namespace vantorq::effectsystem
