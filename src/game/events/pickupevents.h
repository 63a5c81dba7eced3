#pragma once
// What the player picks up, one event per kind. Pickups in the world queue
// them on the player's object; merchants and the slot machine dispatch them
// at once. `source` is the object that gave the pickup, null for a merchant
// or the slot machine. The player's PickupCollectorComponent applies them.

#include <cstdint>
#include <string>

#include "eventsystem/eventqueue.h"
#include "game/events/currency.h"

namespace vantorq {

class GameObject;

// A pickup (amount above 0) or a payment (below 0).
struct MoneyPickupEvent : eventsystem::Event<MoneyPickupEvent> {
  GameObject* source = nullptr;
  std::int32_t amount = 0;
  Currency currency = Currency::Coins;
  bool showPickupText = false;
};

// Rounds for one group and, apart from them, ammo packs (a fraction of each
// group's ammo weight); an empty group means every default ammo group.
struct AmmoPickupEvent : eventsystem::Event<AmmoPickupEvent> {
  GameObject* source = nullptr;
  std::string ammoGroup;
  std::int32_t ammoCount = 0;
  std::string ammoGroupNorm;
  float ammoCountNorm = 0.0f;
};

// Level 0 is the weapon's first level.
struct WeaponPickupEvent : eventsystem::Event<WeaponPickupEvent> {
  GameObject* source = nullptr;
  std::string weaponName;
  std::int32_t weaponLevel = 0;
  bool showTooltip = false;
};

struct ItemPickupEvent : eventsystem::Event<ItemPickupEvent> {
  GameObject* source = nullptr;
  std::string itemName;
  bool showTooltip = false;
};

// Hit points, flat and as a fraction of the maximum.
struct HealthPickupEvent : eventsystem::Event<HealthPickupEvent> {
  GameObject* source = nullptr;
  float healthPickup = 0.0f;
  float healthPickupNormalized = 0.0f;
  bool applyHealOrbMultiplier = false;
};

// One level more of a held weapon type.
struct WeaponTypeUpgradePickupEvent : eventsystem::Event<WeaponTypeUpgradePickupEvent> {
  GameObject* source = nullptr;
  std::string weaponTypeUpgrade;
  bool showTooltip = false;
};

}  // namespace vantorq
