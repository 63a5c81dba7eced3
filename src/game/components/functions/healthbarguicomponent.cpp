/*
 * Translates events on the entity's own queue into global health bar events. Each carries the same
 * uuid, which ties later changes and the hiding to the bar first shown. The flag seen links the
 * handlers: noticing a target sets it, death clears it, and in between it decides whether hit
 * point changes are passed on and whether activation shows the bar again.
 */
#include "game/components/functions/healthbarguicomponent.h"

#include <algorithm>
#include <cctype>

#include "game/components/fight/damagerouter.h"
#include "game/components/fight/effectsystemcomponent.h"
#include "game/entityfactory/propertyget.h"
#include "game/events/healthbarevents.h"
#include "game/gameobject/requirecomponent.h"
#include "util/random/uuid.h"

namespace vantorq {

HealthbarGuiComponent::HealthbarGuiComponent(const ComponentCreationData& data)
    : GameComponent<HealthbarGuiComponent>(data),
      entityStats(RequireComponent<EntityStatsComponent>(
          data.gameObject, "vantorq::HealthbarGuiComponent::HealthbarGuiComponent",
          "EntityStatsComponent")),
      effectSystem(data.gameObject->GetComponent<EffectSystemComponent>()) {
  bossId = PropertyGet::as<std::string>(data, "bossId");
  biotopeModifier = PropertyGet::as<std::string>(data, "biotopeModifier");
  uuid = GenerateUuid();
  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &HealthbarGuiComponent::HandleTargetSeen));
  connections.push_back(queue.Connect(this, &HealthbarGuiComponent::HandleHitpointsChange));
  connections.push_back(queue.Connect(this, &HealthbarGuiComponent::HandleEntityDied));
}

// Whatever ends the entity, its bar must not stay on the HUD.
HealthbarGuiComponent::~HealthbarGuiComponent() { Hide(); }

// An effect counts when its Champion bit is set, whatever other flags it has. Without an effect
// system the list is empty.
std::vector<std::string> HealthbarGuiComponent::ChampionEffects() const {
  std::vector<std::string> names;
  if (effectSystem == nullptr) return names;
  for (const auto& effect : effectSystem->GetEffectList().Held()) {
    if ((effect->flags & effectsystem::EffectFlag::Champion) == 0) continue;
    std::string name = effect->name;
    // The character goes in as unsigned because std::tolower is undefined for negative values
    // other than EOF.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    names.push_back(std::move(name));
  }
  return names;
}

// Sends a full snapshot with the hit points of this moment, so changes dropped before the bar was
// shown are not lost.
void HealthbarGuiComponent::Show() {
  HealthbarEntityShow event;
  event.uuid = uuid;
  event.bossId = bossId;
  event.effects = ChampionEffects();
  event.biotopeModifier = biotopeModifier;
  event.show = true;
  event.maxHitpoints = entityStats->maxHp;
  event.hitpoints = entityStats->hp;
  eventsystem::QueueGlobalEvent(event);
}

// The uuid alone names the bar; the other fields keep their defaults.
void HealthbarGuiComponent::Hide() {
  HealthbarEntityShow event;
  event.uuid = uuid;
  event.show = false;
  eventsystem::QueueGlobalEvent(event);
}

void HealthbarGuiComponent::HandleTargetSeen(const TargetSeenEvent&) {
  Show();
  seen = true;
}

void HealthbarGuiComponent::HandleHitpointsChange(const HitpointsChangeEvent& event) {
  if (!seen) return;
  HealthbarEntityHpChange change;
  change.uuid = uuid;
  change.maxHitpoints = event.maxHp;
  change.hitpoints = event.hp;
  eventsystem::QueueGlobalEvent(change);
}

// Clearing seen keeps later hit point changes and a new activation from bringing back the bar of a
// dead entity.
void HealthbarGuiComponent::HandleEntityDied(const EntityDiedEvent&) {
  Hide();
  seen = false;
}

void HealthbarGuiComponent::OnActivate() {
  if (seen) Show();
}

// The bar comes back when the entity does: seen stays as it is.
void HealthbarGuiComponent::OnDeactivate() { Hide(); }

}  // namespace vantorq
