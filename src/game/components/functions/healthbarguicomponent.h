#pragma once
// Reports its entity's health bar to the GlobalHealthbarHandlerComponent,
// which puts it on the HUD: shown once the entity has noticed its target,
// following its hit points, hidden when it dies, leaves the active area or
// goes. Draws nothing itself. Needs the entity's stats before it; reports the
// champion effects of the entity's effect system when there is one.

#include <string>
#include <vector>

#include "game/events/entitydiedevent.h"
#include "game/events/fightevents.h"
#include "game/events/targetevents.h"
#include "game/gameobject/component.h"

namespace vantorq {

class EntityStatsComponent;
class EffectSystemComponent;

class HealthbarGuiComponent : public GameComponent<HealthbarGuiComponent> {
 public:
  explicit HealthbarGuiComponent(const ComponentCreationData& data);
  ~HealthbarGuiComponent() override;

  void OnActivate() override;
  void OnDeactivate() override;

  void HandleTargetSeen(const TargetSeenEvent& event);
  void HandleHitpointsChange(const HitpointsChangeEvent& event);
  void HandleEntityDied(const EntityDiedEvent& event);

  // Lower-case names of the held effects flagged Champion, in list order.
  std::vector<std::string> ChampionEffects() const;

  EntityStatsComponent* entityStats;
  EffectSystemComponent* effectSystem;  // may be null
  std::string uuid;
  std::string bossId;
  std::string biotopeModifier;
  bool seen = false;

 private:
  void Show();
  void Hide();
};

}  // namespace vantorq
