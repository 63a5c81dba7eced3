#pragma once
// Sits on the player's object and fills the record of the run being played:
// a sample of position, health, damage and frame count every second of real
// time, and an entry for every kill, pickup, money or circuit gain or
// payment, bought upgrade, and the win. The play state owns the record and
// sends it; this component never sends anything.

#include <cstdint>
#include <functional>
#include <string>

#include <glm/vec2.hpp>

#include "game/events/fightevents.h"
#include "game/events/pickupevents.h"
#include "game/events/triggerevents.h"
#include "game/gameobject/component.h"
#include "game/mechanics/progress/progress.h"

namespace vantorq {

class TelemetryCollectorComponent : public GameComponent<TelemetryCollectorComponent> {
 public:
  // Seconds of the process stopwatch.
  static double RealTime();
  // Seconds of real time: RealTime unless a test sets another.
  static std::function<double()> clock;

  explicit TelemetryCollectorComponent(const ComponentCreationData& data);

  void Update(float dt) override;
  void OnCustomUserEvent(const CustomUserEvent& event);
  void OnEntityKilled(const EntityKilled& event);
  void OnItemPickup(const ItemPickupEvent& event);
  void OnWeaponTypeUpgradePickup(const WeaponTypeUpgradePickupEvent& event);
  void OnHealthPickup(const HealthPickupEvent& event);
  void OnAmmoPickup(const AmmoPickupEvent& event);
  void OnMoneyPickup(const MoneyPickupEvent& event);
  void OnHitpointsChange(const HitpointsChangeEvent& event);
  void OnAttackResult(const AttackResultMessage& event);
  void OnProgressUpdate(const NotifyProgressUpdate& event);

  glm::vec2 position{0.0f, 0.0f};
  std::int32_t updateCount = 0;
  float damageSum = 0.0f;
  float hitPoints = -1.0f;
  double lastSampleTime = 0.0;
  float runTime = 0.0f;
  double startTime = 0.0;

 private:
  void AddPickup_(GameObject* source);
};

}  // namespace vantorq
