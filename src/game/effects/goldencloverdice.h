#pragma once
// Golden Clover Dice: more critical-hit chance and loot luck, and a critical
// hit that kills throws an object of its own out of the victim.

#include <optional>
#include <string>

#include "eventsystem/eventqueue.h"
#include "game/mechanics/fightsystem/effectsystem/effectbase.h"
#include "game/mechanics/fightsystem/modifiablestats.h"

namespace vantorq {

struct AttackResultMessage;

namespace effectsystem {

struct GoldenCloverDiceData {
  std::string spawnObject;  // thrown out of a victim killed by a critical hit
  float kickStrength = 0.0f;
  float lootLuck = 0.0f;  // added to the process-wide loot luck per stack
  float critChance = 0.0f;
};

class GoldenCloverDice : public EffectBase,
                         public EffectData<GoldenCloverDiceData>,
                         public eventsystem::ScopedEventHandler {
 public:
  GoldenCloverDice(EffectList& list, EffectContext& context, const EffectCreationData& data);
  void SetStacks(std::int32_t count) override;
  const char* GetName() const override { return "GoldenCloverDice"; }
  void BuildParams(EffectQuery::Info& info) const override;

  void OnAttackResult(const AttackResultMessage& event);

 private:
  // Destroyed in reverse order: the global one first.
  std::optional<statsystem::ScopedModifier<statsystem::AttackStats>> attackModifier_;
  std::optional<statsystem::ScopedModifier<statsystem::GlobalCommonStats>> globalModifier_;
};

}  // namespace effectsystem
}  // namespace vantorq
