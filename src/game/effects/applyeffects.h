#pragma once
// Items that put an effect on enemies or add to the owner's attacks: the fat
// lady (on the enemy touched), the golden pocket watch (on every enemy on
// screen after a kill), the doom watch (on everything hostile on screen a
// while after a hit on a marked enemy), the gentlemen's cane (knock-back in
// front when a shot is released), the ice cream gun (an effect for every n-th
// volley's projectiles) and the laser monocle (a laser after some kills).

#include <cstdint>
#include <string>

#include "eventsystem/eventqueue.h"
#include "game/entityfactory/entityfactory.h"
#include "game/mechanics/fightsystem/effectsystem/effectbase.h"
#include "game/valueparsing/namedenums.h"

namespace vantorq {

struct AttackResultMessage;
struct BeginContactEvent;
struct EntityKilled;
struct SetObjectDirectionEvent;
struct StatsChangedEvent;
struct WeaponTriggerRelease;
class SpineGraphicsComponent;

namespace effectsystem {

struct FatLadyData {
  float triggerChance = 0.0f;
  std::string applyEffect;
  std::string visualEffect;
  std::string effectBone;
};

class FatLady : public EffectBase,
                public EffectData<FatLadyData>,
                public eventsystem::ScopedEventHandler {
 public:
  FatLady(EffectList& list, EffectContext& context, const EffectCreationData& data);
  void SetStacks(std::int32_t count) override;
  const char* GetName() const override { return "FatLady"; }
  void BuildParams(EffectQuery::Info& info) const override;

  void OnBeginContact(const BeginContactEvent& event);
};

struct GoldenPocketWatchData {
  float triggerChance = 0.0f;
  std::string effectBone;
  std::string visualEffect;
  std::string applyEffect;
};

class GoldenPocketWatch : public EffectBase,
                          public EffectData<GoldenPocketWatchData>,
                          public eventsystem::ScopedEventHandler {
 public:
  GoldenPocketWatch(EffectList& list, EffectContext& context, const EffectCreationData& data);
  void SetStacks(std::int32_t count) override;
  const char* GetName() const override { return "GoldenPocketWatch"; }
  void BuildParams(EffectQuery::Info& info) const override;

  void OnEntityKilled(const EntityKilled& event);
};

struct DoomWatchData {
  std::string applyEffect;
  std::string requiredEffect;  // class text of a held effect, or a pending one's name
  std::string visualEffectCountdown;
  std::string effectBoneCountdown;
  std::string visualEffectIndicator;
  std::string effectBoneIndicator;
  float effectExecuteTimeout = 0.0f;
  float triggerChance = 0.0f;
  float radius = 0.0f;  // shown only
};

class DoomWatch : public EffectBase,
                  public EffectData<DoomWatchData>,
                  public eventsystem::ScopedEventHandler {
 public:
  DoomWatch(EffectList& list, EffectContext& context, const EffectCreationData& data);
  void Update(float dt) override;
  void SetStacks(std::int32_t count) override;
  const char* GetName() const override { return "DoomWatch"; }
  void BuildParams(EffectQuery::Info& info) const override;

  void OnAttackResult(const AttackResultMessage& event);

  float elapsed = 0.0f;
  bool armed = false;
};

struct GentlemensCaneData {
  float triggerChance = 0.0f;
  float knockBack = 0.0f;
  float searchDistance = 0.0f;  // pixels in front of the owner
  std::string visualEffect;
  std::string effectBone;
};

class GentlemensCane : public EffectBase,
                       public EffectData<GentlemensCaneData>,
                       public eventsystem::ScopedEventHandler {
 public:
  // The search box is this high above the owner's position.
  static constexpr float kSearchHeight = 150.0f;

  GentlemensCane(EffectList& list, EffectContext& context, const EffectCreationData& data);
  void SetStacks(std::int32_t count) override;
  const char* GetName() const override { return "GentlemensCane"; }
  void BuildParams(EffectQuery::Info& info) const override;

  void OnDirection(const SetObjectDirectionEvent& event);
  void OnTriggerRelease(const WeaponTriggerRelease& event);
  // The box searched for enemies now, in pixels.
  AABB SearchBox() const;

  ObjectDirection facing = ObjectDirection::Right;
};

struct IceCreamGunData {
  float triggerChance = 0.0f;
  int triggerModulo = 1;  // every n-th volley is a candidate; at least 1
  std::string effectBone;
  std::string visualEffect;
  std::string applyEffect;
};

class IceCreamGun : public EffectBase,
                    public EffectData<IceCreamGunData>,
                    public eventsystem::ScopedEventHandler {
 public:
  IceCreamGun(EffectList& list, EffectContext& context, const EffectCreationData& data);
  void SetStacks(std::int32_t count) override;
  const char* GetName() const override { return "IceCreamGun"; }
  void BuildParams(EffectQuery::Info& info) const override;

  void OnTriggerRelease(const WeaponTriggerRelease& event);

  int releases = 0;
};

struct LaserMonocleData {
  std::string spawnObject;
  std::string activateBone;
  int triggerAmount = 0;  // kills per shot
  float cooldown = 0.0f;
  float damage = 0.0f;
};

class LaserMonocle : public EffectBase,
                     public EffectData<LaserMonocleData>,
                     public eventsystem::ScopedEventHandler {
 public:
  LaserMonocle(EffectList& list, EffectContext& context, const EffectCreationData& data);
  void Update(float dt) override;
  void SetStacks(std::int32_t count) override;
  const char* GetName() const override { return "LaserMonocle"; }
  void BuildParams(EffectQuery::Info& info) const override;

  void OnEntityKilled(const EntityKilled& event);
  void OnStatsChanged(const StatsChangedEvent& event);

  PropertyOverwrites laserOverrides;
  float elapsed = 0.0f;
  bool ready = true;
  int kills = 0;
  float damageMultiplier = 1.0f;

 private:
  void Fire_();
};

}  // namespace effectsystem
}  // namespace vantorq
