/*
 * Gathers a run's statistics from one game object into the global record of the current session.
 * Update caches the object's position and run time and, about once a second, appends one sample to
 * the position, health, fps and dps lists. The event handlers either write to the record at once,
 * stamping kills, pickups and money with those cached values, or update the hit points and damage
 * that the next sample takes.
 */
#include "game/components/functions/telemetrycollectorcomponent.h"

#include "common/platform/platform.h"
#include "game/components/fight/damagerouter.h"
#include "game/gameobject/gameobject.h"
#include "graphics/scenegraph/transform.h"
#include "telemetry/telemetrydata.h"

namespace vantorq {

namespace {
telemetry::data::GameSession& Record() { return telemetry::data::CurrentGameSession; }
constexpr double kSampleInterval = 1.0;
}  // namespace

double TelemetryCollectorComponent::RealTime() { return GetGlobalStopwatch().GetElapsedSeconds(); }

// One clock serves all instances, and startTime and later readings must come from the same source,
// or the run time would jump.
std::function<double()> TelemetryCollectorComponent::clock = &TelemetryCollectorComponent::RealTime;

TelemetryCollectorComponent::TelemetryCollectorComponent(const ComponentCreationData& data)
    : GameComponent<TelemetryCollectorComponent>(data) {
  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  using Self = TelemetryCollectorComponent;
  connections.push_back(queue.Connect(this, &Self::OnCustomUserEvent));
  connections.push_back(queue.Connect(this, &Self::OnEntityKilled));
  connections.push_back(queue.Connect(this, &Self::OnItemPickup));
  connections.push_back(queue.Connect(this, &Self::OnWeaponTypeUpgradePickup));
  connections.push_back(queue.Connect(this, &Self::OnHealthPickup));
  connections.push_back(queue.Connect(this, &Self::OnAmmoPickup));
  connections.push_back(queue.Connect(this, &Self::OnMoneyPickup));
  connections.push_back(queue.Connect(this, &Self::OnHitpointsChange));
  connections.push_back(queue.Connect(this, &Self::OnAttackResult));
  // Progress updates are taken from the global queue; the handlers above listen to the object's
  // own queue.
  connections.push_back(eventsystem::GlobalEventQueue::Connect(this, &Self::OnProgressUpdate));
  // Seeds the health samples before the first change event. The stats are found only if their
  // component already exists when this one is built.
  if (const auto* stats = gameObject->GetComponent<EntityStatsComponent>()) hitPoints = stats->hp;
  startTime = clock();
}

void TelemetryCollectorComponent::Update(float) {
  position = gameObject->GetTransform()->GetWorldPosition();
  ++updateCount;
  const double now = clock();
  runTime = static_cast<float>(now - startTime);
  // The interval runs from the last sample, not on a fixed grid: with updates 0.4, 0.8 and 1.2
  // seconds after a sample, the third one samples with a count of 3, and the next interval starts
  // there.
  if (now - lastSampleTime < kSampleInterval) return;
  telemetry::data::GameSession& record = Record();
  record.positions.push_back({position.x, position.y, runTime});
  record.health.push_back(hitPoints);
  record.fps.push_back(updateCount);
  record.dps.push_back(damageSum);
  updateCount = 0;
  damageSum = 0.0f;
  lastSampleTime = now;
}

void TelemetryCollectorComponent::OnCustomUserEvent(const CustomUserEvent& event) {
  if (event.name == "win_event") Record().runCompleted = true;
}

void TelemetryCollectorComponent::OnEntityKilled(const EntityKilled& event) {
  Record().enemysKilled.push_back(
      {position.x, position.y, runTime, event.killed != nullptr ? event.killed->GetType() : ""});
}

void TelemetryCollectorComponent::AddPickup_(GameObject* source) {
  Record().pickups.push_back(
      {position.x, position.y, runTime, source != nullptr ? source->GetType() : ""});
}

void TelemetryCollectorComponent::OnItemPickup(const ItemPickupEvent& event) {
  AddPickup_(event.source);
}

void TelemetryCollectorComponent::OnWeaponTypeUpgradePickup(
    const WeaponTypeUpgradePickupEvent& event) {
  AddPickup_(event.source);
}

void TelemetryCollectorComponent::OnHealthPickup(const HealthPickupEvent& event) {
  AddPickup_(event.source);
}

void TelemetryCollectorComponent::OnAmmoPickup(const AmmoPickupEvent& event) {
  AddPickup_(event.source);
}

void TelemetryCollectorComponent::OnMoneyPickup(const MoneyPickupEvent& event) {
  AddPickup_(event.source);
  // The pickup itself is already recorded; a zero amount or a value that is no currency adds no
  // money entry.
  if (event.amount == 0 || !IsCurrency(event.currency)) return;
  telemetry::data::GameSession& record = Record();
  // The sign selects collected or spent and is kept in the entry: -30 coins go to moneySpend as
  // -30.
  auto& list = event.currency == Currency::Coins
                   ? (event.amount > 0 ? record.moneyCollected : record.moneySpend)
                   : (event.amount > 0 ? record.circuitsCollected : record.circuitsSpend);
  list.push_back({position.x, position.y, runTime, event.amount});
}

void TelemetryCollectorComponent::OnHitpointsChange(const HitpointsChangeEvent& event) {
  hitPoints = event.hp;
}

void TelemetryCollectorComponent::OnAttackResult(const AttackResultMessage& event) {
  // Adds up until the next sample stores the sum and sets it back to zero.
  damageSum += event.parts.baseDamage;
}

void TelemetryCollectorComponent::OnProgressUpdate(const NotifyProgressUpdate& event) {
  if (!event.upgradeId.empty()) Record().progressBought.emplace_back(event.upgradeId, event.value);
}

}  // namespace vantorq
