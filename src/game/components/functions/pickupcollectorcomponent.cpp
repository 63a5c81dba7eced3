/*
 * Applies each pickup event to the wallet, weapons, effects or stats, and turns most of them into
 * short texts. Handlers push their text into one message queue, except money, which is first
 * summed per currency in gathering, and health, which shows none. Update moves sums that have
 * settled into the queue and then releases at most one text per call. All waiting times are
 * measured on clock, which Update alone advances.
 */
#include "game/components/functions/pickupcollectorcomponent.h"

#include <fmt/format.h>

#include <cmath>

#include "common/log/log.h"
#include "game/components/fight/damagerouter.h"
#include "game/components/fight/effectsystemcomponent.h"
#include "game/components/fight/spineweaponcomponent.h"
#include "game/entityfactory/propertyget.h"
#include "game/events/feedbackevents.h"
#include "game/events/guievents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/requirecomponent.h"
#include "game/mechanics/fightsystem/effectsystem/effectfactory.h"
#include "game/mechanics/fightsystem/globalmodifiers.h"
#include "game/wallet/wallet.h"
#include "graphics/scenegraph/transform.h"

namespace vantorq {

namespace {
constexpr const char* kCollectorFunction =
    "vantorq::PickupCollectorComponent::PickupCollectorComponent";
// Indexed by the numeric value of the currency, like gathering, so the order must match that enum;
// coins are shown as "scrap".
constexpr const char* kCurrencyNames[] = {"scrap", "circuits"};
// The text style of pickups in a theme.
constexpr std::size_t kPickupTextStyle = 3;
}  // namespace

PickupCollectorComponent::PickupCollectorComponent(const ComponentCreationData& data)
    : GameComponent<PickupCollectorComponent>(data),
      weapons(RequireComponent<SpineWeaponComponent>(gameObject, kCollectorFunction,
                                                     "SpineWeaponComponent")),
      effects(RequireComponent<EffectSystemComponent>(gameObject, kCollectorFunction,
                                                      "EffectSystemComponent")),
      stats(RequireComponent<EntityStatsComponent>(gameObject, kCollectorFunction,
                                                   "EntityStatsComponent")) {
  const auto themeName = PropertyGet::as<std::string>(data, "overlayTextTheme");
  // The key is spelled with a double m here, and the definitions have to use the same spelling.
  emitOverlayText = PropertyGet::as<bool>(data, "emmitOverlayText");
  overlayTextOffset = PropertyGet::as<glm::vec2>(data, "overlayTextOffset");
  scrollupDistance = PropertyGet::as<float>(data, "pickupTextScrollupDistance");
  scrollupTime = PropertyGet::as<float>(data, "pickupTextScrollupTime");
  messageDelay = PropertyGet::as<float>(data, "pickupTextScrollupMessageDelay");
  moneyGatherTime = PropertyGet::as<float>(data, "pickupTextMoneyGatherTime");
  const auto found = overlayTextThemes.find(themeName);
  if (found != overlayTextThemes.end()) {
    // Points into the shared theme table instead of copying, so the entry has to stay in place
    // while this component lives.
    theme = &found->second;
  } else {
    VANTORQ_LOG_WARN("invalid overlay text theme '" << themeName << "'");
  }
  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &PickupCollectorComponent::HandleMoneyPickup));
  connections.push_back(queue.Connect(this, &PickupCollectorComponent::HandleWeaponPickup));
  connections.push_back(queue.Connect(this, &PickupCollectorComponent::HandleAmmoPickup));
  connections.push_back(queue.Connect(this, &PickupCollectorComponent::HandleItemPickup));
  connections.push_back(queue.Connect(this, &PickupCollectorComponent::HandleHealthPickup));
  connections.push_back(
      queue.Connect(this, &PickupCollectorComponent::HandleWeaponTypeUpgradePickup));
}

void PickupCollectorComponent::HandleMoneyPickup(const MoneyPickupEvent& event) {
  // Other currencies change nothing and are not gathered.
  if (!IsCurrency(event.currency)) return;
  // The wallet and the money display are updated even when the pickup asks for no text.
  const int total = Wallet::Get().Add(event.currency, event.amount);
  GuiUpdateMoney update;
  update.amount = static_cast<std::uint32_t>(total);
  update.type = static_cast<std::int32_t>(event.currency);
  eventsystem::QueueGlobalEvent(update);
  if (!event.showPickupText) return;
  Gathering& slot = gathering[static_cast<std::size_t>(event.currency)];
  slot.amount = AddMoney(slot.amount, event.amount);
  // Every pickup restarts the wait, so a steady run keeps adding to one sum until it pauses.
  slot.lastPickup = clock;
}

void PickupCollectorComponent::HandleWeaponPickup(const WeaponPickupEvent& event) {
  weapons->EnableWeaponLevel(event.weaponName, event.weaponLevel, false, event.showTooltip);
  PushMessage(fmt::format("{} ({})", event.weaponName, event.weaponLevel));
}

void PickupCollectorComponent::HandleAmmoPickup(const AmmoPickupEvent& event) {
  // The plain count and the normalized count are independent; an event may carry either or both,
  // and each gives its own text.
  if (event.ammoCount != 0) {
    weapons->AddAmmoGroupCount(event.ammoGroup, event.ammoCount);
    PushMessage(event.ammoGroup.empty()
                    ? fmt::format("{:+} all ammo", event.ammoCount)
                    : fmt::format("{:+} {} ammo", event.ammoCount, event.ammoGroup));
  }
  if (event.ammoCountNorm != 0.0f) {  // a NaN counts as given
    // An empty group reaches every default group inside the holder.
    weapons->AddAmmoGroupCountNorm(event.ammoGroupNorm, event.ammoCountNorm);
    // Without a group the count is shown as whole packs, cut toward zero: 2.5 reads "+2 ammo
    // packs". With a group the fraction stays, as in "+0.5 shells ammo pack".
    if (event.ammoGroupNorm.empty()) {
      const float packs = std::trunc(event.ammoCountNorm);
      // A NaN or a count beyond 32 bits shows no number it cannot hold.
      const auto whole = std::isfinite(packs) && std::fabs(packs) < 2147483520.0f
                             ? static_cast<std::int32_t>(packs)
                             : 0;
      PushMessage(fmt::format("{:+} ammo pack{}", whole, event.ammoCountNorm > 1.0f ? "s" : ""));
    } else {
      PushMessage(fmt::format("{:+} {} ammo pack", event.ammoCountNorm, event.ammoGroupNorm));
    }
  }
}

void PickupCollectorComponent::HandleItemPickup(const ItemPickupEvent& event) {
  // Looked up first, so that an unknown name neither reaches the effect system nor announces an
  // item.
  if (effectsystem::EffectFactory::Instance().FindDefinition(event.itemName) == nullptr) {
    VANTORQ_LOG_WARN("invalid effect name '" << event.itemName << "'");
    return;
  }
  effects->AddEffect(event.itemName, event.showTooltip, nullptr);
  PushMessage(fmt::format("+1 {}", event.itemName));
}

void PickupCollectorComponent::HandleHealthPickup(const HealthPickupEvent& event) {
  const float multiplier =
      event.applyHealOrbMultiplier
          ? statsystem::GlobalModifiers::progressUpgradeStats.Get().healorbMultiply
          : 1.0f;
  // The multiplier scales both parts: at 1.5 a pickup of 20 heals 30, and a normalized 0.1 becomes
  // 0.15.
  stats->Heal(event.healthPickup * multiplier, event.healthPickupNormalized * multiplier);
}

void PickupCollectorComponent::HandleWeaponTypeUpgradePickup(
    const WeaponTypeUpgradePickupEvent& event) {
  weapons->UpgradeWeapon(event.weaponTypeUpgrade, event.showTooltip);
  PushMessage(fmt::format("+1 {}", event.weaponTypeUpgrade));
}

void PickupCollectorComponent::Update(float dt) {
  clock += dt;
  for (std::size_t currency = 0; currency < gathering.size(); ++currency) {
    Gathering& slot = gathering[currency];
    // With a gather time of 0.5, pickups at 1.0 and 1.3 appear as one sum in the first update
    // after 1.8. Gains and charges cancel: +5 and -3 show "+2", while +5 and -5 leave zero and
    // show nothing.
    if (slot.amount == 0 || !(clock > moneyGatherTime + slot.lastPickup)) continue;
    PushMessage(fmt::format("{:+} {}", slot.amount, kCurrencyNames[currency]));
    // Emptied so that the next pickup starts a new sum.
    slot = {};
  }
  // Spaces the texts more than messageDelay apart. As lastTextTime starts at 0, the first text
  // waits as long after creation.
  if (!(clock - lastTextTime > messageDelay) || messages.empty()) return;
  if (theme != nullptr && emitOverlayText) {
    const OverlayTextStyle& style = (*theme)[kPickupTextStyle];
    AddDamageOverlayText text;
    text.text = messages.front();
    text.position = gameObject->GetTransform()->GetWorldPosition() + overlayTextOffset;
    text.travel = {0.0f, scrollupDistance};
    text.color = {style.red, style.green, style.blue, style.alpha};
    text.fontSize = style.fontSize;
    text.duration = scrollupTime;
    eventsystem::QueueGlobalEvent(text);
  }
  // Removed even when no text was shown; with overlay texts off or no theme the queue would
  // otherwise grow without end.
  messages.pop_front();
  lastTextTime = clock;
}

}  // namespace vantorq
