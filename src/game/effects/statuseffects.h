#pragma once
// Status effects put on a victim by name: a stun that stops an enemy's
// behaviour for a while, and a slow that lowers its movement speed.

#include <optional>
#include <string>

#include <glm/vec2.hpp>

#include "eventsystem/eventqueue.h"
#include "game/events/feedbackevents.h"
#include "game/gameobject/safegameobjectptr.h"
#include "game/mechanics/fightsystem/effectsystem/effectbase.h"
#include "game/mechanics/fightsystem/modifiablestats.h"

namespace vantorq {

// An enemy's behaviour stops all it does until the stun ends.
struct StunEntityEvent : eventsystem::Event<StunEntityEvent> {};
struct StopEntityStunEvent : eventsystem::Event<StopEntityStunEvent> {};

namespace effectsystem {

struct EntityStunData {
  float stunDuration = 0.0f;
  std::string effectBone;
  std::string visualEffect;
};

class EntityStun : public EffectBase, public EffectData<EntityStunData> {
 public:
  EntityStun(EffectList& list, EffectContext& context, const EffectCreationData& data);
  ~EntityStun() override;
  void Update(float dt) override;
  void Reset() override { elapsed = 0.0f; }
  const char* GetName() const override { return "EntityStun"; }

  float elapsed = 0.0f;
  SafeGameObjectPtr feedbackObject;
};

struct MovementSlowData {
  float speedFactor = 1.0f;  // kept share of the speed, in [0, 1]
  float slowDuration = 0.0f;
  std::string effectBone;
  std::string visualEffect;
};

class MovementSlow : public EffectBase, public EffectData<MovementSlowData> {
 public:
  MovementSlow(EffectList& list, EffectContext& context, const EffectCreationData& data);
  ~MovementSlow() override;
  void Update(float dt) override;
  void SetStacks(std::int32_t count) override;
  void Reset() override { elapsed = 0.0f; }
  const char* GetName() const override { return "MovementSlow"; }

  float elapsed = 0.0f;
  SafeGameObjectPtr feedbackObject;

 private:
  std::optional<statsystem::ScopedModifier<statsystem::CommonMovementStats>> modifier_;
  void ApplyModifier_();
};

}  // namespace effectsystem
}  // namespace vantorq
