#pragma once
// Puts effects on what its object touches (the contact list) and on what its
// damage components hit (the damage list), by asking the target's effect
// system with AddEffectEvent. A target without one is not affected.

#include <string>
#include <vector>

#include "game/events/fightevents.h"
#include "game/events/physicsevents.h"
#include "game/gameobject/component.h"

namespace vantorq {

class ApplyEffectComponent : public GameComponent<ApplyEffectComponent> {
 public:
  struct Entry {
    std::string name;
    bool refresh = false;
    bool resetStacks = false;
  };

  explicit ApplyEffectComponent(const ComponentCreationData& data);

  void OnBeginContact(const BeginContactEvent& event);
  void OnPolygonContact(const PolygonContact& event);
  void OnRayContact(const RayContact& event);
  void OnAttacking(const AttackingGameObject& event);
  void OnAddEffect(const AddEffectToApplyEffectComponentEvent& event);

  std::vector<Entry> contactList;
  std::vector<Entry> damageList;

 private:
  static void Apply(const std::vector<Entry>& list, GameObject* target);
};

}  // namespace vantorq
