#pragma once
// The two sides of a hit. DamageRouterComponent (the attacker's side) turns
// each RequestAttackEvent of its object into an AttackMessage for the target,
// with its own attack stats combined in and the difficulty's damage scale.
// EntityStatsComponent (the defender's side) runs the damage solver on each
// AttackMessage, lowers the hit points, tells sound, presentation, interface
// and the attacker's receiver, and makes the object die at 0 hit points.

#include <glm/vec2.hpp>
#include <vector>

#include "game/events/fightevents.h"
#include "game/events/statrecords.h"
#include "game/gameobject/component.h"
#include "game/gameobject/safegameobjectptr.h"
#include "game/mechanics/fightsystem/modifiablestats.h"

namespace vantorq {

namespace config {
struct DifficultyFactor;
}

// (1 - t) x first + t x second, t the factor's curve at the object's share of
// the level length (0 without a level).
float DifficultyScale(const GameObject& object, const config::DifficultyFactor& factor);

class DamageRouterComponent : public GameComponent<DamageRouterComponent> {
 public:
  explicit DamageRouterComponent(const ComponentCreationData& data);

  void HandleRequestAttack(const RequestAttackEvent& event);
  void HandleSetBaseStats(const SetBaseStatsEvent& event);
  void HandleSetReceiver(const SetAttackResultReceiverObject& event);
  void HandleScaleByPosition(const ScaleEntityByPositionEvent& event);
  void HandleSetScale(const SetEntityScaleEvent& event);
  void UpdateScale();

  bool scaleByPosition = false;
  float scaleFactor = 1.0f;
  float scale = 1.0f;
  SafeGameObjectPtr receiver;
  statsystem::ModifiableStats<statsystem::AttackStats> attackStats;
};

class EntityStatsComponent : public GameComponent<EntityStatsComponent> {
 public:
  explicit EntityStatsComponent(const ComponentCreationData& data);

  void HandleAttackMessage(const AttackMessage& event);
  void HandleRequestKillEntity(const RequestKillEntity& event);
  void HandleSetScale(const SetEntityScaleEvent& event);
  void HandleScaleByPosition(const ScaleEntityByPositionEvent& event);
  void HandleProgressStatsChanged(const StatsChangedEvent& event);
  // Flat amount plus a fraction of the maximum; a non-finite request is refused.
  void Heal(float amount, float fraction);
  // Whether the object was removed.
  bool Die(GameObject* killer);
  void ApplyScale();

  float baseHp = 0.0f;
  float baseMaxHp = 0.0f;
  float hp = 0.0f;
  float maxHp = 0.0f;
  bool dead = false;
  bool scaleByPosition = false;
  float scaleFactor = 1.0f;
  statsystem::ModifiableStats<statsystem::CommonStats> commonStats;
  statsystem::ModifiableStats<statsystem::DefenseStats> defenseStats;
  bool isActor = false;
  bool fakeDeath = false;
  bool allowKillEvent = false;

 private:
  // Share of the maximum; 0 for an object whose maximum is 0.
  float Ratio(float value) const { return maxHp != 0.0f ? value / maxHp : 0.0f; }
  void QueueGuiChange(float oldHp) const;
  void PostHitpointsChange(float oldHp, float change, bool isHeal, const DamageParts& parts);

  eventsystem::ScopedConnection progressConnection_;
};

}  // namespace vantorq
