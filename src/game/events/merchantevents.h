#pragma once
// What the merchants in the world and their screens tell each other. The
// merchant components open their screen through the game state and hand it
// the offers on the game-state dispatcher; the screens hand a purchase to the
// merchant object's own queue. All are dispatched at once.

#include <cstdint>
#include <string>
#include <vector>

#include "eventsystem/eventqueue.h"
#include "game/events/merchantoffer.h"
#include "game/gameobject/safegameobjectptr.h"

namespace vantorq {

// One progress upgrade as the upgrade merchant offers it; the names are the
// members the page reads.
struct UpgradeMerchantEntry {
  std::string id;          // the upgrade's configuration key
  std::int32_t price = 0;  // of the next level
  std::int32_t level = 0;
  std::int32_t tier = 0;
  std::int32_t maxLevel = 0;
  bool buyable = false;   // the circuits cover the price
  float progress = 0.0f;  // the upgrade's value at its level
};

struct GamestateInitializeMerchant : eventsystem::Event<GamestateInitializeMerchant> {
  std::vector<merchant::MerchantEntry> offers;
  SafeGameObjectPtr merchant;
};

// The offer at the index of the latest offers was chosen on the page.
struct GamestateMerchantBoughtItem : eventsystem::Event<GamestateMerchantBoughtItem> {
  GamestateMerchantBoughtItem() = default;
  explicit GamestateMerchantBoughtItem(std::uint64_t index) : slot(index) {}
  std::uint64_t slot = 0;
};

struct GamestateInitializeUpgradeMerchant : eventsystem::Event<GamestateInitializeUpgradeMerchant> {
  std::vector<UpgradeMerchantEntry> offers;
  SafeGameObjectPtr merchant;
};

// Entries changed by a purchase.
struct GamestateUpgradeMerchantUpdateItems
    : eventsystem::Event<GamestateUpgradeMerchantUpdateItems> {
  std::vector<UpgradeMerchantEntry> offers;
};

struct GamestateUpgradeMerchantBuyItem : eventsystem::Event<GamestateUpgradeMerchantBuyItem> {
  GamestateUpgradeMerchantBuyItem() = default;
  explicit GamestateUpgradeMerchantBuyItem(std::string upgrade) : id(std::move(upgrade)) {}
  std::string id;
};

}  // namespace vantorq
