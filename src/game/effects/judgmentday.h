#pragma once
// Judgment Day: killing a stunned enemy raises a damaging aura around the
// owner for a while and sets off knock-back blasts at the owner's position,
// one at once and then at a fixed rate.

#include <string>

#include "common/datetime/eventtimer.h"
#include "eventsystem/eventqueue.h"
#include "game/entityfactory/entityfactory.h"
#include "game/gameobject/safegameobjectptr.h"
#include "game/mechanics/fightsystem/effectsystem/effectbase.h"

namespace vantorq {

struct EntityKilled;
struct StatsChangedEvent;

namespace effectsystem {

struct JudgmentDayData {
  std::string spawnObject1;  // one knock-back blast
  std::string spawnObject2;  // the aura
  float duration = 0.0f;
  float knockbackRadius = 0.0f;
  float knockbackDistance = 0.0f;
  float knockbackTickRate = 0.0f;  // blasts per second
  float damageRadius = 0.0f;
  float damage = 0.0f;
  std::string visualEffect;
  std::string effectBone;
};

class JudgmentDay : public EffectBase,
                    public EffectData<JudgmentDayData>,
                    public eventsystem::ScopedEventHandler {
 public:
  JudgmentDay(EffectList& list, EffectContext& context, const EffectCreationData& data);
  // Ends a running judgment's aura, which hangs on the owner's transform.
  ~JudgmentDay() override;
  void Update(float dt) override { timer.Update(dt); }
  void SetStacks(std::int32_t count) override;
  const char* GetName() const override { return "JudgmentDay"; }
  void BuildParams(EffectQuery::Info& info) const override;

  void OnEntityKilled(const EntityKilled& event);
  void OnStatsChanged(const StatsChangedEvent& event);
  // Starts a judgment unless one runs.
  void Trigger();
  // The timer's repetitions after the first blast: duration / interval - 1,
  // at least 1 and at most a million.
  static int BlastRepetitions(float duration, float interval);

  EventTimer timer;
  bool active = false;
  PropertyOverwrites blastOverrides;
  PropertyOverwrites auraOverrides;
  float damageMultiplier = 1.0f;
  SafeGameObjectPtr aura;

 private:
  void SpawnBlast_();
  void End_();
};

}  // namespace effectsystem
}  // namespace vantorq
