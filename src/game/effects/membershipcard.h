#pragma once
// Skull and Bones Membership Card: every threshold of collected coins sets
// off a row of explosions that starts at the owner and marches away in the
// direction the owner faced, one explosion per time step.

#include <string>

#include <glm/vec2.hpp>

#include "eventsystem/eventqueue.h"
#include "game/entityfactory/entityfactory.h"
#include "game/mechanics/fightsystem/effectsystem/effectbase.h"
#include "game/valueparsing/namedenums.h"

namespace vantorq {

struct MoneyPickupEvent;
struct SetObjectDirectionEvent;
struct StatsChangedEvent;

namespace effectsystem {

struct SkullAndBonesMembershipCardData {
  std::string spawnObject;  // one explosion
  int explosionCount = 0;
  int explosionSpacing = 0;  // pixels between two explosions
  float explosionTimeOffset = 0.0f;
  int scrapCollectThreshold = 0;
  float minDamage = 0.0f;
  float maxDamage = 0.0f;
  std::string visualEffect;
  std::string effectBone;
};

class SkullAndBonesMembershipCard : public EffectBase,
                                    public EffectData<SkullAndBonesMembershipCardData>,
                                    public eventsystem::ScopedEventHandler {
 public:
  SkullAndBonesMembershipCard(EffectList& list, EffectContext& context,
                              const EffectCreationData& data);
  void Update(float dt) override;
  void SetStacks(std::int32_t count) override;
  // The words stand in this order in the game's data.
  const char* GetName() const override { return "BonesAndSkullsMembershipCard"; }
  void BuildParams(EffectQuery::Info& info) const override;

  void OnMoneyPickup(const MoneyPickupEvent& event);
  void OnStatsChanged(const StatsChangedEvent& event);
  void OnDirection(const SetObjectDirectionEvent& event);

  float timer = 0.0f;  // seconds since the trigger or the last explosion
  bool active = false;
  int remainingExplosions = 0;
  int savedMoney = 0;
  PropertyOverwrites explosionOverrides;
  float damageMultiplier = 1.0f;
  glm::vec2 origin{0.0f, 0.0f};
  ObjectDirection direction = ObjectDirection::Right;
  ObjectDirection triggerDirection = ObjectDirection::Right;
};

}  // namespace effectsystem
}  // namespace vantorq
