#pragma once
// One merchant offer and the goods it hands over, as the merchant components
// and their screens exchange them; merchantprices.h prices them.

#include <cstdint>
#include <string>

namespace vantorq::merchant {

// What the buyer receives; the fields are those of the pickup events.
struct MerchantGoods {
  std::string weaponTypeUpgrade;  // given, or raised a level when held
  std::string ammoGroup;
  std::int32_t ammoCount = 0;
  std::string ammoGroupNorm;  // empty: every default ammo group
  float ammoCountNorm = 0.0f;
  float healthPickup = 0.0f;
  float healthPickupNormalized = 0.0f;
  std::string itemName;
  std::int32_t price = 0;
};

// One offer.
struct MerchantEntry {
  std::string displayId;  // what the page shows it by
  std::string storeId;    // weapon name, effect name or pickup id
  float level = 0.0f;     // priced level; the amount for pickup offers
  float roll = 0.0f;      // the offer's deviation, kept for its life
  std::int32_t price = 0;
  MerchantGoods goods;
  bool bought = false;
};

}  // namespace vantorq::merchant
