#pragma once
// Kill-driven boosts of the player: the capitalist gun's short frenzy of
// critical chance and attack speed after a lucky kill, and the kill combo
// that raises critical chance and damage while kills and hits keep coming.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "eventsystem/eventqueue.h"
#include "game/mechanics/fightsystem/effectsystem/effectbase.h"
#include "game/mechanics/fightsystem/modifiablestats.h"

namespace vantorq {

struct EntityKilled;
struct AttackResultMessage;
struct StatsChangedEvent;

// The combo's count or level changed; posted on the owner.
struct ComboChangedEvent : eventsystem::Event<ComboChangedEvent> {
  std::int32_t level = 0;
  std::int32_t count = 0;
};
// The combo's level changed; item effects of the owner hear it.
struct ComboMultiplierChangedEvent : eventsystem::Event<ComboMultiplierChangedEvent> {
  std::int32_t level = 0;
};

namespace effectsystem {

struct CapitalistGunData {
  float triggerChance = 0.0f;
  float attackSpeed = 0.0f;
  float critChance = 0.0f;
  float effectDuration = 0.0f;
  std::string visualEffect;
  std::string effectBone;
};

// A kill may start a boost that lasts effectDuration after the last trigger.
class CapitalistGun : public EffectBase,
                      public EffectData<CapitalistGunData>,
                      public eventsystem::ScopedEventHandler {
 public:
  CapitalistGun(EffectList& list, EffectContext& context, const EffectCreationData& data);
  void Update(float dt) override;
  void SetStacks(std::int32_t count) override;
  const char* GetName() const override { return "CapitalistGun"; }
  void BuildParams(EffectQuery::Info& info) const override;

  void OnEntityKilled(const EntityKilled& event);

  float clock = 0.0f;
  bool active = false;

 private:
  void Apply_();
  std::optional<statsystem::ScopedModifier<statsystem::AttackStats>> attackModifier_;
  std::optional<statsystem::ScopedModifier<statsystem::CommonStats>> speedModifier_;
};

struct ComboEffectData {
  float timeout = 0.0f;
  std::vector<int> multiplierRanges;  // entry i+1: the kills that reach level i+1
  std::vector<float> critMultiplierTable;
  std::vector<float> dmgMultiplierTable;
};

class ComboEffect : public EffectBase,
                    public EffectData<ComboEffectData>,
                    public eventsystem::ScopedEventHandler {
 public:
  ComboEffect(EffectList& list, EffectContext& context, const EffectCreationData& data);
  void Update(float dt) override;
  void Reset() override;
  const char* GetName() const override { return "ComboEffect"; }
  void BuildParams(EffectQuery::Info& info) const override;

  void OnEntityKilled(const EntityKilled& event);
  void OnAttackResult(const AttackResultMessage& event);
  void OnGlobalStats(const StatsChangedEvent& event);

  float clock = 0.0f;
  bool active = false;
  int count = 0;
  int level = 0;
  int announcedLevel = 0;
  float critBonus = 0.0f;
  float damageBonus = 0.0f;
  float baseTimeout = 0.0f;
  float timeout = 0.0f;
  bool displayDirty = false;

 private:
  std::optional<statsystem::ScopedModifier<statsystem::AttackStats>> modifier_;
  eventsystem::ScopedConnection globalConnection_;
};

}  // namespace effectsystem
}  // namespace vantorq
