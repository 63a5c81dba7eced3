/*
 * Hands the contents of a pickup object to the actor touching it, once, and then removes the
 * object. The constructor reads the contents and rejects a definition that gives nothing. Contact
 * events keep the current actor in collector, and both OnBeginContact and Update call GivePickup
 * as soon as clock has passed pickupDelay. GivePickup sends one event per kind of content to the
 * collector's queue, where the receiver decides what each is worth.
 */
#include "game/components/functions/pickupgeneratorcomponent.h"

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "game/components/misc/soundobjectcomponent.h"
#include "game/components/physics/physicscontacthandler.h"
#include "game/entityfactory/propertyget.h"
#include "game/events/pickupevents.h"
#include "game/events/soundevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/requirecomponent.h"
#include "sound/engine/soundengine.h"

namespace vantorq {

namespace {
constexpr const char* kGeneratorFunction =
    "vantorq::PickupGeneratorComponent::PickupGeneratorComponent";
}

PickupGeneratorComponent::PickupGeneratorComponent(const ComponentCreationData& data)
    : GameComponent<PickupGeneratorComponent>(data) {
  // The results are not kept: the calls only state that the object needs both components.
  RequireExactComponent<PhysicsContactHandler>(gameObject, kGeneratorFunction,
                                               "PhysicsContactHandler");
  RequireExactComponent<SoundObjectComponent>(gameObject, kGeneratorFunction,
                                              "SoundObjectComponent");
  coins = PropertyGet::as<int>(data, "coins");
  circuits = PropertyGet::as<int>(data, "circuits");
  ammoGroup = PropertyGet::as<std::string>(data, "ammoGroup");
  ammoCount = PropertyGet::as<int>(data, "ammoCount");
  ammoGroupNorm = PropertyGet::as<std::string>(data, "ammoGroupNorm");
  ammoCountNorm = PropertyGet::as<float>(data, "ammoCountNorm");
  weaponName = PropertyGet::as<std::string>(data, "weaponName");
  weaponLevel = PropertyGet::as<int>(data, "weaponLevel");
  itemName = PropertyGet::as<std::string>(data, "itemName");
  weaponTypeUpgrade = PropertyGet::as<std::string>(data, "weaponTypeUpgrade");
  healthPickup = PropertyGet::as<float>(data, "healthPickup");
  healthPickupNormalized = PropertyGet::as<float>(data, "healthPickupNormalized");
  pickupDelay = PropertyGet::as<float>(data, "pickupDelay");
  pickupSound = PropertyGet::as<std::string>(data, "pickupSound");

  // Any single field that differs from its empty value is enough to pass.
  const bool givesNothing =
      coins == 0 && circuits == 0 && ammoGroup.empty() && ammoGroupNorm.empty() &&
      weaponName.empty() && itemName.empty() && weaponTypeUpgrade.empty() && healthPickup == 0.0f &&
      healthPickupNormalized == 0.0f && ammoCount == 0 && ammoCountNorm == 0.0f;
  // Thrown before the handlers are connected, so a rejected object never reacts to contacts.
  if (givesNothing) VANTORQ_THROW("invalid pickup object, no pickup defined");
  // Level 0 is accepted; only negative levels are refused, and only when a weapon is named.
  if (!weaponName.empty() && weaponLevel < 0) {
    VANTORQ_THROW("invalid weapon pickup, if weapon is defined, level must be > 0");
  }
  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &PickupGeneratorComponent::OnBeginContact));
  connections.push_back(queue.Connect(this, &PickupGeneratorComponent::OnEndContact));
}

void PickupGeneratorComponent::OnBeginContact(const BeginContactEvent& event) {
  // Contacts with other kinds of fixture neither collect nor replace the collector.
  if (event.otherFixture != FixtureID::ACTOR) return;
  GameObject* other = event.otherObject.Get();
  if (other == nullptr) return;
  // The latest actor to touch takes the place of an earlier one.
  collector.Reset();
  collector.Watch(other);
  // Once the delay is over a touch gives the pickup at once. Before that the actor is only
  // remembered, and Update gives it when the time comes.
  if (clock > pickupDelay) GivePickup();
}

void PickupGeneratorComponent::OnEndContact(const EndContactEvent& event) {
  // An actor that leaves before the delay is over gets nothing unless it touches again.
  if (event.otherFixture == FixtureID::ACTOR) collector.Reset();
}

void PickupGeneratorComponent::Update(float dt) {
  clock += dt;
  // The comparison is strict and clock starts at 0, so even with no delay nothing is given before
  // the first update. With a delay of 0.5, an actor touching since 0.2 gets the pickup in the
  // first update past 0.5.
  if (clock > pickupDelay) GivePickup();
}

void PickupGeneratorComponent::GivePickup() {
  GameObject* to = collector.Get();
  // Update comes here every frame after the delay, so having no collector is the usual case; the
  // flag stops a second gift.
  if (to == nullptr || given) return;
  given = true;
  GameObject* source = gameObject;
  auto money = [&](std::int32_t amount, Currency currency) {
    MoneyPickupEvent event;
    event.source = source;
    event.amount = amount;
    event.currency = currency;
    event.showPickupText = true;
    to->QueueEvent(event);
  };
  auto ammo = [&](const std::string& group, std::int32_t count, const std::string& groupNorm,
                  float countNorm) {
    AmmoPickupEvent event;
    event.source = source;
    event.ammoGroup = group;
    event.ammoCount = count;
    event.ammoGroupNorm = groupNorm;
    event.ammoCountNorm = countNorm;
    to->QueueEvent(event);
  };
  // Negative amounts pass too and are sent as they stand.
  if (coins != 0) money(coins, Currency::Coins);
  if (circuits != 0) money(circuits, Currency::Circuits);
  // The two ammunition parts go out as separate events, each with the other part zero, so the
  // receiver handles one part per event.
  if (ammoCount != 0) ammo(ammoGroup, ammoCount, "", 0.0f);
  // The group may be empty here, which the collector treats as packs for every default group.
  if (ammoCountNorm != 0.0f) ammo("", 0, ammoGroupNorm, ammoCountNorm);  // a NaN counts
  if (!weaponName.empty()) {
    WeaponPickupEvent event;
    event.source = source;
    event.weaponName = weaponName;
    event.weaponLevel = weaponLevel;
    event.showTooltip = true;
    to->QueueEvent(event);
  }
  if (!itemName.empty()) {
    ItemPickupEvent event;
    event.source = source;
    event.itemName = itemName;
    event.showTooltip = true;
    to->QueueEvent(event);
  }
  // Either part is enough, and both travel in one event, so they are healed together.
  if (healthPickup != 0.0f || healthPickupNormalized != 0.0f) {
    HealthPickupEvent event;
    event.source = source;
    event.healthPickup = healthPickup;
    event.healthPickupNormalized = healthPickupNormalized;
    event.applyHealOrbMultiplier = true;
    to->QueueEvent(event);
  }
  if (!weaponTypeUpgrade.empty()) {
    WeaponTypeUpgradePickupEvent event;
    event.source = source;
    event.weaponTypeUpgrade = weaponTypeUpgrade;
    event.showTooltip = true;
    to->QueueEvent(event);
  }
  // Cleared first, so that the pickup is given once whatever runs before the
  // object is gone.
  collector.Reset();
  gameObject->Remove();
  // Posted to this object after Remove, which relies on the object outliving that call.
  if (!pickupSound.empty()) {
    gameObject->PostEvent(WWisePlayEvent(soundengine::GetIDFromString(pickupSound)));
  }
}

}  // namespace vantorq
