#pragma once
// The two merchants of a level. Both open their screen when the player uses
// them and sell to the registered player ("the actor").
//
// MerchantComponent sells four offers for coins: the entity's manual list
// (`initialItems`: weapon names, effect names or pickup ids) or, without one,
// four drawn from everything the actor could buy at the first use. At every
// use the open offers are priced anew for the actor's weapon levels, item
// stacks and the merchant discount; a weapon offer the actor has meanwhile
// raised to its last level gives way to another offer. A purchase hands the
// goods over as pickup events and pays with a negative coin pickup; an offer
// is sold once, and only to an actor whose coins cover it.
//
// UpgradeMerchantComponent sells levels of the permanent progress upgrades
// for circuits. The owned level lives in the configuration under the
// upgrade's id; a purchase raises it there, takes the circuits and announces
// the new level on the global queue. No file is written then: the
// configuration is saved when the game ends.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/log/logthrottle.h"
#include "game/components/functions/merchantprices.h"
#include "game/events/merchantevents.h"
#include "game/events/statrecords.h"
#include "game/events/useevents.h"
#include "game/gameobject/component.h"

namespace vantorq {

struct ProgressUpgrade;

class MerchantComponent : public GameComponent<MerchantComponent> {
 public:
  static constexpr std::uint32_t kPurchaseSound = 3349955828u;
  static constexpr std::size_t kStoreSize = 4;

  // A store id and the level it would be priced at.
  using StoreId = std::pair<std::string, float>;

  explicit MerchantComponent(const ComponentCreationData& data);

  // A pickup offer, else an item offer, else a weapon offer; none for an
  // unknown id.
  std::optional<merchant::MerchantEntry> CreateStoreEntry(const std::string& storeId,
                                                          float level) const;
  // What the actor could buy now, without the excluded ids: the buyable
  // visible items at the stacks held, the "default" weapons at the level the
  // actor would get next, the six pickups.
  std::vector<StoreId> CollectValidStoreIds(const std::vector<std::string>& excluded) const;
  std::vector<merchant::MerchantEntry> BuildMerchantEntries(const std::vector<StoreId>& ids) const;
  void PrepareStore();
  void UpgradeStore();

  void HandleObjectUse(const ExecuteObjectUseEvent& event);
  void HandleItemBought(const GamestateMerchantBoughtItem& event);
  void HandleStatsChanged(const StatsChangedEvent& event);

  const std::vector<merchant::MerchantEntry>& GetStore() const { return store_; }
  const merchant::PriceModel& GetPriceModel() const { return prices_; }

 private:
  std::optional<StoreId> RandomStoreId_(const std::vector<std::string>& excluded) const;

  merchant::PriceModel prices_;
  float ammoPacksPerWeaponBuy_ = 0.0f;
  std::vector<merchant::MerchantEntry> store_;
  // The page asks for purchases as often as it likes.
  ThrottledLog refusals_{logging::kWarn, "", "refused purchases"};
};

class UpgradeMerchantComponent : public GameComponent<UpgradeMerchantComponent> {
 public:
  static constexpr std::uint32_t kPurchaseSound = MerchantComponent::kPurchaseSound;

  explicit UpgradeMerchantComponent(const ComponentCreationData& data);

  // The listed upgrades by id, hidden ones only while
  // "game.cvar.show_hidden_upgrades" is set.
  void BuildUpgradeEntries();
  void HandleObjectUse(const ExecuteObjectUseEvent& event);
  void HandleItemBought(const GamestateUpgradeMerchantBuyItem& event);

  const std::vector<UpgradeMerchantEntry>& GetEntries() const { return entries_; }

 private:
  std::vector<UpgradeMerchantEntry> entries_;
  // The page asks for upgrades, by any id, as often as it likes.
  ThrottledLog refusals_{logging::kWarn, "", "refused upgrades"};
};

// The entry of an upgrade at the level (raised to 0, then lowered to maxLevel).
UpgradeMerchantEntry MakeUpgradeEntry(const ProgressUpgrade& upgrade, int level, int circuits);

}  // namespace vantorq
