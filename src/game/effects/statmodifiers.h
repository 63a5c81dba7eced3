#pragma once
// Fixed additions to an entity's four stat records, and a one-time raise of
// its base hit points: plain stat items and the buffs of champion enemies.

#include <functional>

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

// An effect's modifiers of the four stat records of its owner, which add
// attack and defence values, an attack speed and a speed modifier. Destroyed in
// reverse order: movement, common, defence, attack.
class StatRecordModifiers {
 public:
  // Refuses an owner without one of the records, naming the effect.
  StatRecordModifiers(EffectContext& context, const char* effectClass);
  // Every recompute of a record from now on adds what its source gives then;
  // each source is asked only when its own record is recomputed.
  void Add(std::function<statsystem::AttackStats()> attack,
           std::function<statsystem::DefenseStats()> defense, std::function<float()> attackSpeed,
           std::function<float()> speedModifier);

 private:
  statsystem::ScopedModifier<statsystem::AttackStats> attack_;
  statsystem::ScopedModifier<statsystem::DefenseStats> defense_;
  statsystem::ScopedModifier<statsystem::CommonStats> common_;
  statsystem::ScopedModifier<statsystem::CommonMovementStats> movement_;
};

class StatModifiers : public EffectBase, public EffectData<StatModifiersData> {
 public:
  StatModifiers(EffectList& list, EffectContext& context, const EffectCreationData& data);
  const char* GetName() const override { return "StatModifiers"; }

 private:
  StatRecordModifiers modifiers_;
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
  // Destroyed in reverse order: the connection, then the modifiers.
  StatRecordModifiers modifiers_;
  eventsystem::ScopedConnection progressConnection_;
};

}  // namespace vantorq::effectsystem
