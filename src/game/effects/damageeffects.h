#pragma once
// Items that deal damage or raise a stat beyond the owner's weapons: the
// incinerator (a projectile hit may kill outright), the inverted magnet (an
// aura that hurts everything hostile around the owner), old money (objects of
// listed types fight for the owner), the golden marble (critical chance grows
// with every hit that is not critical) and the moustache extension (attack
// speed for a while after a projectile hit).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "eventsystem/eventqueue.h"
#include "game/entityfactory/entityfactory.h"
#include "game/gameobject/componentcreationdata.h"
#include "game/mechanics/fightsystem/effectsystem/effectbase.h"
#include "game/mechanics/fightsystem/modifiablestats.h"

namespace vantorq {

struct AttackResultMessage;
struct BulletDeltDamageTo;
struct StatsChangedEvent;

namespace effectsystem {

struct IncineraorData {
  float triggerChance = 0.0f;
  std::string visualEffect;  // the entity type the victim leaves where it dies
};

class Incinerator : public EffectBase,
                    public EffectData<IncineraorData>,
                    public eventsystem::ScopedEventHandler {
 public:
  Incinerator(EffectList& list, EffectContext& context, const EffectCreationData& data);
  void SetStacks(std::int32_t count) override;
  const char* GetName() const override { return "Incinerator"; }
  void BuildParams(EffectQuery::Info& info) const override;

  void OnBulletDamage(const BulletDeltDamageTo& event);
};

struct InvertedMagnetData {
  float auraRadius = 0.0f;  // pixels
  float dmgPerTick = 0.0f;
  float tickRate = 0.0f;  // seconds between pulses
  std::string visualEffect;
  std::string effectBone;
};

class InvertedMagnet : public EffectBase,
                       public EffectData<InvertedMagnetData>,
                       public eventsystem::ScopedEventHandler {
 public:
  InvertedMagnet(EffectList& list, EffectContext& context, const EffectCreationData& data);
  void Update(float dt) override;
  void SetStacks(std::int32_t count) override;
  const char* GetName() const override { return "InvertedMagnet"; }
  void BuildParams(EffectQuery::Info& info) const override;

  void OnStatsChanged(const StatsChangedEvent& event);

  float clock = 0.0f;
  float lastPulse = 0.0f;
  float damageMultiplier = 1.0f;
};

struct OldMoneyData {
  float damage = 0.0f;
  std::string hitFixtures;  // the touch damage's affectedFixtureIds, as written
  std::vector<std::string> objectTypeList;
};

// A component's registry name and the properties it is made with.
struct ComponentSettings {
  std::string name;
  PropertyMap properties;
};

class OldMoney : public EffectBase,
                 public EffectData<OldMoneyData>,
                 public eventsystem::ScopedEventHandler {
 public:
  OldMoney(EffectList& list, EffectContext& context, const EffectCreationData& data);
  ~OldMoney() override;
  void SetStacks(std::int32_t count) override;
  const char* GetName() const override { return "OldMoney"; }
  void BuildParams(EffectQuery::Info& info) const override;

  void OnStatsChanged(const StatsChangedEvent& event);
  // Equips a new object of a listed type to fight for the owner.
  void OnGameObjectCreated(GameObject* object);

  ComponentSettings touchDamage;
  ComponentSettings router;
  float damageMultiplier = 1.0f;

 private:
  void UpdateSettings_();
  EntityFactory::CallbackId callback_ = 0;
  // Cleared when the effect goes: a creation already walking the factory's
  // callbacks may still call the copy it took.
  std::shared_ptr<OldMoney*> self_;
};

struct GoldenMarbleData {
  float critChance = 0.0f;
  int maxStacks = 0;
  std::string visualEffect;
  std::string effectBone;
};

class GoldenMarble : public EffectBase,
                     public EffectData<GoldenMarbleData>,
                     public eventsystem::ScopedEventHandler {
 public:
  GoldenMarble(EffectList& list, EffectContext& context, const EffectCreationData& data);
  void SetStacks(std::int32_t count) override;
  const char* GetName() const override { return "GoldenMarble"; }
  void BuildParams(EffectQuery::Info& info) const override;

  void OnAttackResult(const AttackResultMessage& event);

  int hits = 0;

 private:
  std::optional<statsystem::ScopedModifier<statsystem::AttackStats>> modifier_;
};

struct MoustacheExtensionData {
  float attackSpeed = 0.0f;
  float effectDuration = 0.0f;
  float triggerChance = 0.0f;
  std::string setAttachementAnimation;
  std::string resetAttachementAnimation;
  std::string visualEffect;
  std::string effectBone;
};

class MoustacheExtension : public EffectBase,
                           public EffectData<MoustacheExtensionData>,
                           public eventsystem::ScopedEventHandler {
 public:
  // The skeleton's track of the attachment animations.
  static constexpr std::int32_t kAttachmentTrack = 9;

  MoustacheExtension(EffectList& list, EffectContext& context, const EffectCreationData& data);
  void Update(float dt) override;
  void SetStacks(std::int32_t count) override;
  const char* GetName() const override { return "MoustacheExtension"; }
  void BuildParams(EffectQuery::Info& info) const override;

  void OnBulletDamage(const BulletDeltDamageTo& event);

  float elapsed = 0.0f;
  bool active = false;

 private:
  void Apply_();
  void PlayAttachment_(const std::string& animation);
  std::optional<statsystem::ScopedModifier<statsystem::CommonStats>> modifier_;
};

}  // namespace effectsystem
}  // namespace vantorq
