#pragma once
// Items that hook into the owner's fighting: the Osterveld rifle throws
// objects out of a target a critical shot killed, the scrap clover pin may
// follow a shot with a free extra one, and toxic tobacco leaves a harmful
// cloud whenever the owner's combo climbs a level.

#include <cstdint>
#include <deque>
#include <string>

#include "eventsystem/eventqueue.h"
#include "game/entityfactory/entityfactory.h"
#include "game/mechanics/fightsystem/effectsystem/effectbase.h"

namespace vantorq {

struct AttackResultMessage;
struct ComboMultiplierChangedEvent;
struct StatsChangedEvent;
struct WeaponTriggerRelease;

namespace effectsystem {

struct OsterveldaRifleData {
  std::string spawnObject;
  float kickStrength = 0.0f;
  int amount = 0;  // objects per kill with one copy
  std::string visualEffect;
  std::string effectBone;
};

class OsterveldRifle : public EffectBase,
                       public EffectData<OsterveldaRifleData>,
                       public eventsystem::ScopedEventHandler {
 public:
  OsterveldRifle(EffectList& list, EffectContext& context, const EffectCreationData& data);
  void SetStacks(std::int32_t count) override;
  const char* GetName() const override { return "OsterveldaRifle"; }
  void BuildParams(EffectQuery::Info& info) const override;

  void OnAttackResult(const AttackResultMessage& event);
};

struct ScrapCloverPinData {
  float triggerChance = 0.0f;
  float extraBulletDelay = 0.0f;  // seconds from the shot to the extra one
  std::string effectBone;
  std::string visualEffect;
};

class ScrapCloverPin : public EffectBase,
                       public EffectData<ScrapCloverPinData>,
                       public eventsystem::ScopedEventHandler {
 public:
  ScrapCloverPin(EffectList& list, EffectContext& context, const EffectCreationData& data);
  void OnAdd() override;
  void Update(float dt) override;
  void SetStacks(std::int32_t count) override;
  const char* GetName() const override { return "ScrapCloverPin"; }
  void BuildParams(EffectQuery::Info& info) const override;

  void OnTriggerRelease(const WeaponTriggerRelease& event);

  float clock = 0.0f;
  std::deque<float> extraShots;  // due times on the clock
};

struct ToxicTobaccoData {
  std::string spawnObject;
  float damage = 0.0f;  // per tick with one copy and a damage multiplier of 1
  float duration = 0.0f;
  float dotDelay = 0.0f;
};

class ToxicTobacco : public EffectBase,
                     public EffectData<ToxicTobaccoData>,
                     public eventsystem::ScopedEventHandler {
 public:
  ToxicTobacco(EffectList& list, EffectContext& context, const EffectCreationData& data);
  void SetStacks(std::int32_t count) override;
  const char* GetName() const override { return "ToxicTobaco"; }
  void BuildParams(EffectQuery::Info& info) const override;

  void OnComboLevel(const ComboMultiplierChangedEvent& event);
  void OnStatsChanged(const StatsChangedEvent& event);

  PropertyOverwrites cloudOverrides;
  float damageMultiplier = 1.0f;
};

}  // namespace effectsystem
}  // namespace vantorq
