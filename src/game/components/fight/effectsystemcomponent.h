#pragma once
// The item and status effects of one entity: builds them by name, counts
// repeated pickups as stacks, applies the merge recipes, runs them once per
// frame and, for the player, announces visible items to the HUD.

#include <string>
#include <vector>

#include "game/events/effectevents.h"
#include "game/events/fightevents.h"
#include "game/gameobject/component.h"
#include "game/mechanics/fightsystem/effectsystem/effectcontainer.h"

namespace vantorq {

class EffectSystemComponent : public GameComponent<EffectSystemComponent>,
                              public effectsystem::EffectContext {
 public:
  explicit EffectSystemComponent(const ComponentCreationData& data);
  ~EffectSystemComponent() override;

  void Update(float dt) override;

  // Adds one effect by name (or a stack of a held one), then merges.
  void AddEffect(const std::string& name, bool showTooltip, const EffectOverwriteData* overwrite);
  std::vector<EffectQuery::Info> QueryEffects() const;

  void OnAddEffect(const AddEffectEvent& event);
  void OnAddEffectDetail(const AddEffectDetailEvent& event);
  void OnResetEffect(const ResetEffectEvent& event);

  // EffectContext
  CoreInterface* GetCore() override { return core; }
  GameObject* GetGameObject() override { return gameObject; }
  effectsystem::EffectList& GetEffectList() override { return effects; }
  statsystem::ModifiableStats<statsystem::CommonStats>* GetAttackSpeedModifiers() override {
    return attackSpeedModifiers;
  }
  statsystem::ModifiableStats<statsystem::CommonMovementStats>* GetMovementModifiers() override {
    return movementModifiers;
  }
  statsystem::ModifiableStats<statsystem::DefenseStats>* GetDefenseStats() override {
    return defenseStats;
  }
  statsystem::ModifiableStats<statsystem::AttackStats>* GetAttackStats() override {
    return attackStats;
  }

  effectsystem::EffectContainer effects;
  std::vector<std::string> heldItemNames;
  statsystem::ModifiableStats<statsystem::CommonStats>* attackSpeedModifiers = nullptr;
  statsystem::ModifiableStats<statsystem::CommonMovementStats>* movementModifiers = nullptr;
  statsystem::ModifiableStats<statsystem::DefenseStats>* defenseStats = nullptr;
  statsystem::ModifiableStats<statsystem::AttackStats>* attackStats = nullptr;
  bool isActor = false;

 private:
  void AddEffect_(const std::string& name, bool showTooltip, const EffectOverwriteData* overwrite);
  // The held effects of the name restart; the add and reset requests share it.
  void ResetEffects_(const std::string& name, bool resetStacks);
  template <class E>
  void HandleAdd_(const E& event, const EffectOverwriteData* overwrite);
};

}  // namespace vantorq
