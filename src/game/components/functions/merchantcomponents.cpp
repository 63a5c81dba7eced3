/*
 * Runs two in-level shops that sell to the registered player. A use event prepares the offers,
 * asks the game state for the shop's screen, and dispatches the offers together with a watch on
 * the merchant. Purchases come back as events on the merchant's own queue, are checked again here
 * against offers or definitions and the wallet, and are answered with pickup events posted to the
 * player, payment included as a negative amount. The coin shop keeps its offers between uses and
 * prices the unsold ones anew, while the upgrade shop rebuilds its list from the configuration at
 * each use.
 */
#include "game/components/functions/merchantcomponents.h"

#include <algorithm>
#include <map>

#include "common/log/log.h"
#include "common/log/outsidetext.h"
#include "config/configloader.h"
#include "coreinterface/coreinterface.h"
#include "coreinterface/gamestatecontrol.h"
#include "game/components/fight/effectsystemcomponent.h"
#include "game/components/fight/spineweaponcomponent.h"
#include "game/entityfactory/propertyget.h"
#include "game/events/globalstats.h"
#include "game/events/pickupevents.h"
#include "game/events/soundevents.h"
#include "game/events/userinputevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/globalobjectregistry.h"
#include "game/mechanics/fightsystem/effectsystem/effectfactory.h"
#include "game/mechanics/fightsystem/weapondefinitions.h"
#include "game/mechanics/progress/progress.h"
#include "game/wallet/wallet.h"
#include "util/random/easyrandom.h"

namespace vantorq {

namespace {

// The held level of the weapon, -1 when it is not held.
int WeaponLevel(GameObject* actor, const std::string& name) {
  // The -1 for a weapon not held lets callers add 1 and get level 0 as the first one on sale. An
  // actor without a weapon component counts as holding nothing.
  const auto* weapons = actor->GetComponent<SpineWeaponComponent>();
  return weapons != nullptr ? weapons->GetInventory().GetWeaponLevel(name) : -1;
}

// The stacks held of the effect, 0 when none.
int ItemStacks(GameObject* actor, const std::string& name) {
  const auto* effects = actor->GetComponent<EffectSystemComponent>();
  if (effects == nullptr) return 0;
  const effectsystem::EffectBase* effect = effects->effects.FindEffect(name);
  return effect != nullptr ? effect->stacks : 0;
}

// Returns null for an unknown name. The pointer leads into the global definitions, so it is for
// looking only and is not owned by the caller.
const WeaponDefinition* FindWeapon(const std::string& name) {
  const WeaponDefinitions& weapons = GlobalWeapons::Instance();
  const auto found = weapons.weapons.find(name);
  return found != weapons.weapons.end() ? &found->second : nullptr;
}

bool IsEffect(const std::string& name) {
  return effectsystem::EffectFactory::Instance().Definitions().count(name) != 0;
}

void Play(GameObject* object, std::uint32_t id) { object->PostEvent(WWisePlayEvent(id)); }

// Through the interface only: the game state's own type lives in a library
// the components do not link.
GameStateInterface& GameState(CoreInterface* core) { return core->GetGlobalGameState(); }

// Asks for the shop's screen and hands it the offers and the merchant.
template <typename Init, typename Offers>
void OpenShop(CoreInterface* core, GameObject* merchant, GameStateActionId screen,
              const Offers& offers) {
  // The screen is asked for before the init event goes out; the other way round, the offers would
  // be dispatched before anything had requested the screen that shows them.
  GameStateInterface& state = GameState(core);
  state.HandleGameAction(screen);
  Init init;
  init.offers = offers;
  init.merchant.Watch(merchant);
  state.GetEventDispatcher().Dispatch(init);
}

}  // namespace

MerchantComponent::MerchantComponent(const ComponentCreationData& data)
    : GameComponent<MerchantComponent>(data) {
  // Read before the loop below, because CreateStoreEntry puts this number into weapon offers.
  ammoPacksPerWeaponBuy_ = PropertyGet::as<float>(data, "ammoPacksPerWeaponBuy");
  // Manual items are priced at level 0 here only to get an entry and its random roll. The list is
  // not cut to kStoreSize. As the store is then not empty, the first use goes through
  // UpgradeStore, which sets the prices for the actor's real levels and keeps the rolls.
  for (const std::string& id : PropertyGet::as<std::vector<std::string>>(data, "initialItems")) {
    if (auto entry = CreateStoreEntry(id, 0.0f)) {
      store_.push_back(std::move(*entry));
    } else {
      VANTORQ_LOG_WARN("invalid manual store entry '" << id << "' at object '"
                                                      << gameObject->GetName() << "'");
    }
  }
  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &MerchantComponent::HandleObjectUse));
  connections.push_back(queue.Connect(this, &MerchantComponent::HandleItemBought));
  connections.push_back(
      eventsystem::GlobalEventQueue::Connect(this, &MerchantComponent::HandleStatsChanged));
}

// The nullopt passed on each path makes the price model draw a fresh roll, so this is for new
// offers; repricing an existing one must pass its roll instead. The level has no effect on
// pickups, whose level is fixed in the price model.
std::optional<merchant::MerchantEntry> MerchantComponent::CreateStoreEntry(
    const std::string& storeId, float level) const {
  if (auto entry = prices_.CreateEntry(storeId, std::nullopt)) return entry;
  if (IsEffect(storeId)) return prices_.CreateItemEntry(storeId, level, std::nullopt);
  if (FindWeapon(storeId) != nullptr) {
    return prices_.CreateWeaponEntry(storeId, level, ammoPacksPerWeaponBuy_, std::nullopt);
  }
  return std::nullopt;
}

// An empty result can mean that there is no player or that nothing is left to sell; callers treat
// both alike. Ids come with the level that CreateStoreEntry expects, so the pairs can be handed
// straight to BuildMerchantEntries.
std::vector<MerchantComponent::StoreId> MerchantComponent::CollectValidStoreIds(
    const std::vector<std::string>& excluded) const {
  GameObject* actor = GlobalObjectRegistry::Get().player.Get();
  if (actor == nullptr) {
    VANTORQ_LOG_DEBUG("no actor found, unable to build store");
    return {};
  }
  std::vector<StoreId> ids;
  for (const auto& [name, definition] : effectsystem::EffectFactory::Instance().Definitions()) {
    if (!definition.buyable || (definition.flags & effectsystem::EffectFlag::UserHidden) != 0) {
      continue;
    }
    ids.emplace_back(name, static_cast<float>(ItemStacks(actor, name)));
  }
  // By name: the same weapons give the same offers for one seed.
  std::map<std::string, const WeaponDefinition*> sorted;
  for (const auto& [name, definition] : GlobalWeapons::Instance().weapons) {
    sorted[name] = &definition;
  }
  for (const auto& [name, definition] : sorted) {
    if (definition->weaponCategory != "default") continue;
    const int level = WeaponLevel(actor, name);
    // The last level is size - 1: with three levels, a weapon held at level 2 is left out and one
    // at level 1 is offered at 2. A definition without levels is left out too while not held,
    // since -1 equals 0 - 1.
    if (level == static_cast<int>(definition->levels.size()) - 1) continue;
    ids.emplace_back(name, static_cast<float>(level + 1));
  }
  for (const std::string& id : prices_.GetPickupIds()) ids.emplace_back(id, 0.0f);
  // Filtering comes last so that one pass covers items, weapons and pickups alike.
  std::erase_if(ids, [&](const StoreId& id) {
    return std::find(excluded.begin(), excluded.end(), id.first) != excluded.end();
  });
  return ids;
}

// An id that yields no entry is logged and dropped, so the result may be shorter than the list
// given.
std::vector<merchant::MerchantEntry> MerchantComponent::BuildMerchantEntries(
    const std::vector<StoreId>& ids) const {
  std::vector<merchant::MerchantEntry> entries;
  for (const auto& [id, level] : ids) {
    if (auto entry = CreateStoreEntry(id, level)) {
      entries.push_back(std::move(*entry));
    } else {
      VANTORQ_LOG_WARN("invalid store id '" << id << "'");
    }
  }
  return entries;
}

// Offers are drawn only while the store is empty; afterwards the same offers are kept and
// repriced. If nothing could be drawn, the store stays empty and the next use tries again.
void MerchantComponent::PrepareStore() {
  if (!store_.empty()) {
    UpgradeStore();
    return;
  }
  std::vector<StoreId> ids = CollectValidStoreIds({});
  if (ids.empty()) return;
  std::shuffle(ids.begin(), ids.end(), random::GetThreadEngine());
  // The minimum keeps resize from growing the list with blank ids: 30 candidates give four offers,
  // three candidates give three.
  ids.resize(std::min(ids.size(), kStoreSize));
  store_ = BuildMerchantEntries(ids);
}

// Shuffles the candidates and takes the first, so each has the same chance. None is returned when
// the exclusions leave nothing.
std::optional<MerchantComponent::StoreId> MerchantComponent::RandomStoreId_(
    const std::vector<std::string>& excluded) const {
  std::vector<StoreId> ids = CollectValidStoreIds(excluded);
  if (ids.empty()) return std::nullopt;
  std::shuffle(ids.begin(), ids.end(), random::GetThreadEngine());
  return ids.front();
}

// Three passes reprice the unsold pickups, items and weapons in turn. Each passes the offer's
// stored roll back in, so a price moves only with level, stacks or discount and does not jump at
// random between uses. Sold offers are skipped, which keeps their slot and their sold mark.
// Without a player the old prices stand.
void MerchantComponent::UpgradeStore() {
  GameObject* actor = GlobalObjectRegistry::Get().player.Get();
  if (actor == nullptr) {
    VANTORQ_LOG_DEBUG("no actor found, unable to upgrade the store");
    return;
  }
  for (merchant::MerchantEntry& offer : store_) {
    if (offer.bought) continue;
    // CreateEntry knows only pickup ids, so items and weapons fall through here unchanged and are
    // left to the later passes.
    if (auto entry = prices_.CreateEntry(offer.storeId, offer.roll)) offer = std::move(*entry);
  }
  for (merchant::MerchantEntry& offer : store_) {
    if (offer.bought || !IsEffect(offer.storeId)) continue;
    const auto level = static_cast<float>(ItemStacks(actor, offer.storeId));
    if (auto entry = prices_.CreateItemEntry(offer.storeId, level, offer.roll)) {
      offer = std::move(*entry);
    }
  }
  for (merchant::MerchantEntry& offer : store_) {
    if (offer.bought) continue;
    const WeaponDefinition* definition = FindWeapon(offer.storeId);
    if (definition == nullptr) continue;
    // A weapon not held gives -1 + 1 = 0, its first level. With three levels, holding level 1
    // gives 2, which is still sold; holding level 2 gives 3, which is past the end and leads to
    // the replacement below.
    const int next = WeaponLevel(actor, offer.storeId) + 1;
    if (next < static_cast<int>(definition->levels.size())) {
      if (auto entry = prices_.CreateWeaponEntry(offer.storeId, static_cast<float>(next),
                                                 ammoPacksPerWeaponBuy_, offer.roll)) {
        offer = std::move(*entry);
      }
      continue;
    }
    // Nothing left to sell of this weapon: another offer takes its place.
    std::vector<std::string> held;
    // The ids of all slots are excluded, sold ones and this one included, so the replacement
    // repeats nothing already in the store.
    for (const merchant::MerchantEntry& entry : store_) held.push_back(entry.storeId);
    const std::optional<StoreId> id = RandomStoreId_(held);
    // With no candidate left, the old offer stays in its slot. A replacement found below gets a
    // new roll, as it is a different offer.
    if (!id) continue;
    if (auto entry = CreateStoreEntry(id->first, id->second)) offer = std::move(*entry);
  }
}

void MerchantComponent::HandleObjectUse(const ExecuteObjectUseEvent&) {
  PrepareStore();
  // The offers are handed over in store order, and a purchase names its offer by index. The order
  // of the store must therefore not change while the screen is open.
  OpenShop<GamestateInitializeMerchant>(core, gameObject, GameStateActionId::OpenMerchant, store_);
  LetGoOfHeldPlayerInputs();
}

// Checks the slot, the sold mark and the coins before anything changes, so a refused request
// leaves the offer as it was. After that the goods go to the actor as events, followed by the
// payment.
void MerchantComponent::HandleItemBought(const GamestateMerchantBoughtItem& event) {
  if (event.slot >= store_.size()) {
    VANTORQ_LOG_THROTTLED(refusals_, "invalid item index for buy slot");
    return;
  }
  merchant::MerchantEntry& offer = store_[event.slot];
  // The page's message may come twice or name what the coins do not cover:
  // nothing is sold for it.
  if (offer.bought) {
    VANTORQ_LOG_THROTTLED(refusals_, "item '" << offer.displayId << "' of buy slot " << event.slot
                                              << " is sold already");
    return;
  }
  Wallet& wallet = Wallet::Get();
  if (!wallet.Covers(Currency::Coins, offer.goods.price)) {
    VANTORQ_LOG_THROTTLED(refusals_, "not enough money to buy item '" << offer.displayId << "' for "
                                                                      << offer.goods.price);
    return;
  }
  offer.bought = true;
  Play(gameObject, kPurchaseSound);
  GameObject* actor = GlobalObjectRegistry::Get().player.Get();
  if (actor == nullptr) {
    VANTORQ_LOG_THROTTLED(refusals_, "no actor to buy item");
    return;
  }
  const merchant::MerchantGoods& goods = offer.goods;
  // The goods blocks are independent, not alternatives: one weapon offer posts the weapon upgrade
  // and, when it carries ammo packs, an ammo pickup after it.
  if (!goods.itemName.empty()) {
    ItemPickupEvent item;
    item.itemName = goods.itemName;
    actor->PostEvent(item);
  }
  if (!goods.weaponTypeUpgrade.empty()) {
    WeaponTypeUpgradePickupEvent weapon;
    weapon.weaponTypeUpgrade = goods.weaponTypeUpgrade;
    actor->PostEvent(weapon);
  }
  if (goods.healthPickup > 0.0f || goods.healthPickupNormalized > 0.0f) {
    HealthPickupEvent health;
    health.healthPickup = goods.healthPickup;
    health.healthPickupNormalized = goods.healthPickupNormalized;
    health.applyHealOrbMultiplier = false;
    actor->PostEvent(health);
  }
  if (goods.ammoCount > 0) {
    AmmoPickupEvent ammo;
    ammo.ammoGroup = goods.ammoGroup;
    ammo.ammoCount = goods.ammoCount;
    actor->PostEvent(ammo);
  }
  if (goods.ammoCountNorm > 0.0f) {
    AmmoPickupEvent ammo;
    ammo.ammoGroupNorm = goods.ammoGroupNorm;
    ammo.ammoCountNorm = goods.ammoCountNorm;
    actor->PostEvent(ammo);
  }
  // Payment is a pickup of a negative amount: a price of 120 posts -120 coins.
  MoneyPickupEvent payment;
  payment.amount = -goods.price;
  payment.currency = Currency::Coins;
  payment.showPickupText = false;
  actor->PostEvent(payment);

  // Sold offers do not count, so the screen also closes once the whole store is sold out, whatever
  // the wallet holds.
  const bool affordable = std::any_of(store_.begin(), store_.end(), [&wallet](const auto& entry) {
    return !entry.bought && wallet.Covers(Currency::Coins, entry.price);
  });
  if (!affordable) GameState(core).HandleGameAction(GameStateActionId::Back);
}

void MerchantComponent::HandleStatsChanged(const StatsChangedEvent& event) {
  // The kind must be checked first, because the record is read as upgrade statistics below.
  if (event.statsKind != statsystem::StatsKind::ProgressUpgrade) {
    return;
  }
  // Only the factor for later calculations changes here. Offers already in the store take it up
  // when UpgradeStore next prices them.
  prices_.SetDiscount(event.As<statsystem::GlobalProgressUpgradeStats>().merchantDiscount);
}

// For tiers with fromLevel 2 and 5, level 2 stays in the first tier and level 3 moves to the
// second, where levels above 5 remain as well. An upgrade without tiers gets tier 0 and price 0.
// The clamped level is used for tier, price and progress alike, so the entry agrees with itself.
UpgradeMerchantEntry MakeUpgradeEntry(const ProgressUpgrade& upgrade, int level, int circuits) {
  UpgradeMerchantEntry entry;
  entry.id = upgrade.id;
  entry.level = std::min(std::max(level, 0), upgrade.maxLevel);
  // The first tier that covers the level, else the last one.
  std::size_t tier = 0;
  while (tier + 1 < upgrade.tiers.size() && upgrade.tiers[tier].fromLevel < entry.level) ++tier;
  entry.tier = static_cast<std::int32_t>(tier);
  entry.price = upgrade.tiers.empty() ? 0 : upgrade.tiers[tier].price;
  entry.maxLevel = upgrade.maxLevel;
  entry.progress = upgrade.GetValueAtLevel(entry.level);
  entry.buyable = entry.price <= circuits;
  return entry;
}

UpgradeMerchantComponent::UpgradeMerchantComponent(const ComponentCreationData& data)
    : GameComponent<UpgradeMerchantComponent>(data) {
  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &UpgradeMerchantComponent::HandleObjectUse));
  connections.push_back(queue.Connect(this, &UpgradeMerchantComponent::HandleItemBought));
}

namespace {

bool ShowHiddenUpgrades() { return config::GetValue("game.cvar.show_hidden_upgrades").as<bool>(); }

}  // namespace

// Levels and the circuit balance are read afresh on each call, so the list is a snapshot of the
// moment the shop is used.
void UpgradeMerchantComponent::BuildUpgradeEntries() {
  entries_.clear();
  const bool showHidden = ShowHiddenUpgrades();
  // By id: the page lists them in one order every time.
  std::map<std::string, const ProgressUpgrade*> sorted;
  for (const auto& [id, upgrade] : GlobalProgress::Instance()) sorted[id] = &upgrade;
  for (const auto& [id, upgrade] : sorted) {
    if (upgrade->hidden && !showHidden) continue;
    // The stored number goes in as it is; MakeUpgradeEntry brings it into the range from 0 to
    // maxLevel.
    const int stored = config::GetValue(id).as<int>();
    entries_.push_back(
        MakeUpgradeEntry(*upgrade, stored, Wallet::Get().Balance(Currency::Circuits)));
  }
}

void UpgradeMerchantComponent::HandleObjectUse(const ExecuteObjectUseEvent&) {
  BuildUpgradeEntries();
  OpenShop<GamestateInitializeUpgradeMerchant>(core, gameObject,
                                               GameStateActionId::OpenUpgradeMerchant, entries_);
  // As at the merchant: the shop keeps a release from the robot, which would
  // otherwise take the use up again when its controls next come on, and open
  // the shop once more.
  LetGoOfHeldPlayerInputs();
}

void UpgradeMerchantComponent::HandleItemBought(const GamestateUpgradeMerchantBuyItem& event) {
  GameObject* actor = GlobalObjectRegistry::Get().player.Get();
  if (actor == nullptr) {
    VANTORQ_LOG_THROTTLED(refusals_, "no actor to buy upgrade");
    return;
  }
  const ProgressDefinitions& upgrades = GlobalProgress::Instance();
  // The id is looked up among the definitions before it serves as a configuration key. Without
  // this step, text from the page could name any configuration value to be read and raised.
  const auto found = upgrades.find(event.id);
  if (found == upgrades.end()) {
    // Any text the page sent; past here the id is one of ours.
    VANTORQ_LOG_THROTTLED(refusals_,
                          "invalid upgrade id '" << logging::OutsideText(event.id) << "'");
    return;
  }
  const ProgressUpgrade& upgrade = found->second;
  // A stored level below 0 counts as 0, as everywhere the level is read.
  const int level = std::max(config::GetValue(event.id).as<int>(), 0);
  if (level >= upgrade.maxLevel) {
    VANTORQ_LOG_THROTTLED(refusals_, "unable to upgrade '" << event.id << "', maxlevel reached");
    return;
  }
  // The price is that of the level owned now, as in the listed entry: going from level 3 to 4
  // costs what the tier for level 3 says.
  const int price = upgrade.GetTier(level).price;
  Wallet& wallet = Wallet::Get();
  if (!wallet.Covers(Currency::Circuits, price)) {
    VANTORQ_LOG_THROTTLED(
        refusals_, "not enough money to buy level '" << level << "' of '" << event.id << "'");
    return;
  }
  // All refusals lie above this line. From here the new level is stored, paid for and announced,
  // and each later step uses the same level + 1.
  config::GetValue(event.id) = DataValue(level + 1);
  MoneyPickupEvent payment;
  payment.amount = -price;
  payment.currency = Currency::Circuits;
  payment.showPickupText = false;
  actor->PostEvent(payment);

  NotifyProgressUpdate notify;
  notify.upgradeId = event.id;
  notify.value = level + 1;
  eventsystem::QueueGlobalEvent(notify);

  GamestateUpgradeMerchantUpdateItems update;
  // Only the upgrade just bought is sent again, at its new level. The list in entries_ keeps the
  // earlier state until BuildUpgradeEntries runs at the next use.
  update.offers.push_back(MakeUpgradeEntry(upgrade, level + 1, wallet.Balance(Currency::Circuits)));
  GameState(core).GetEventDispatcher().Dispatch(update);
  Play(gameObject, kPurchaseSound);
}

}  // namespace vantorq
