#pragma once
// A pickup lying in the world. When the player's robot touches it and its
// pickup delay has passed, it hands everything it carries to the player as
// pickup events, plays its pickup sound and removes its object.

#include <cstdint>
#include <string>

#include "game/events/physicsevents.h"
#include "game/gameobject/component.h"
#include "game/gameobject/safegameobjectptr.h"

namespace vantorq {

class PickupGeneratorComponent : public GameComponent<PickupGeneratorComponent> {
 public:
  explicit PickupGeneratorComponent(const ComponentCreationData& data);

  void Update(float dt) override;
  void OnBeginContact(const BeginContactEvent& event);
  void OnEndContact(const EndContactEvent& event);
  // Queues the pickup events on the collector's object, once.
  void GivePickup();

  std::int32_t coins = 0;
  std::int32_t circuits = 0;
  std::string ammoGroup;
  std::int32_t ammoCount = 0;
  std::string ammoGroupNorm;
  float ammoCountNorm = 0.0f;
  std::string weaponName;
  std::int32_t weaponLevel = 0;
  std::string itemName;
  std::string weaponTypeUpgrade;
  float healthPickup = 0.0f;
  float healthPickupNormalized = 0.0f;
  float pickupDelay = 0.0f;
  std::string pickupSound;

  float clock = 0.0f;
  // The player touching the pickup; empty once it is destroyed, so that a
  // player gone with its end of contact still queued receives nothing.
  SafeGameObjectPtr collector;
  // Set once given: the player's body may begin several contacts with the
  // pickup in one dispatch, and each would hand it over again.
  bool given = false;
};

}  // namespace vantorq
