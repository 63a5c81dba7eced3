#pragma once
// The player's side of every pickup: money goes to the run's coin and circuit
// totals, ammunition, weapons and weapon upgrades to the weapon holder, items
// to the effect system and health to the entity stats. What was picked up is
// shown as short texts rising from the player one after another; money of a
// quick run of pickups shows as one sum per currency.

#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include <glm/vec2.hpp>

#include "common/overlaytext/overlaytextthemes.h"
#include "game/events/pickupevents.h"
#include "game/gameobject/component.h"

namespace vantorq {

class EffectSystemComponent;
class EntityStatsComponent;
class SpineWeaponComponent;

class PickupCollectorComponent : public GameComponent<PickupCollectorComponent> {
 public:
  explicit PickupCollectorComponent(const ComponentCreationData& data);

  void Update(float dt) override;

  void HandleMoneyPickup(const MoneyPickupEvent& event);
  void HandleWeaponPickup(const WeaponPickupEvent& event);
  void HandleAmmoPickup(const AmmoPickupEvent& event);
  void HandleItemPickup(const ItemPickupEvent& event);
  void HandleHealthPickup(const HealthPickupEvent& event);
  void HandleWeaponTypeUpgradePickup(const WeaponTypeUpgradePickupEvent& event);

  void PushMessage(std::string text) { messages.push_back(std::move(text)); }

  SpineWeaponComponent* weapons;
  EffectSystemComponent* effects;
  EntityStatsComponent* stats;
  const OverlayTextTheme* theme = nullptr;  // null for an unknown theme name
  bool emitOverlayText = false;
  glm::vec2 overlayTextOffset{0.0f, 0.0f};
  float scrollupDistance = 0.0f;
  float scrollupTime = 0.0f;
  float messageDelay = 0.0f;
  float moneyGatherTime = 0.0f;

  std::deque<std::string> messages;
  float clock = 0.0f;
  float lastTextTime = 0.0f;
  struct Gathering {
    std::int32_t amount = 0;
    float lastPickup = 0.0f;
  };
  std::array<Gathering, 2> gathering{};  // coins, circuits
};

}  // namespace vantorq
