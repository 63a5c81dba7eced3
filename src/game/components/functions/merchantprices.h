#pragma once
// What a merchant sells and at what price. An offer is a weapon (its next
// level), an item effect, an ammunition pack or a heal orb. Every price is the
// kind's base price raised per level, shifted by a deviation drawn once per
// offer (kept when the offer is re-priced) and multiplied by the discount the
// player has bought:
//
//   raw   = level x base x levelFactor + base
//   price = trunc((raw x roll + raw) x discount), roll in [-deviance, deviance]
//
// all in single precision. The parameters of each kind are the settings
// "game.cvar.price.<kind>.*"; weapons and items take their base from their
// definitions.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/events/merchantoffer.h"

namespace vantorq::merchant {

struct PriceParameters {
  float base = 0.0f;
  float levelFactor = 0.0f;
  float deviance = 0.0f;
};

// A price from the formula above; the roll is drawn from the calling thread's
// engine when none is given. Prices stay within [0, INT32_MAX]: a setting or
// definition that would make an offer negative (which would pay the buyer) or
// beyond 32 bits gives 0 or the largest price.
std::int32_t ComputePrice(const PriceParameters& parameters, float base, float level, float& roll,
                          bool drawRoll, float discount);

class PriceModel {
 public:
  using Creator = std::function<MerchantEntry(std::optional<float> roll)>;

  // Reads the price settings and the difficulty level now.
  PriceModel();
  // The pickup creators point back at the model.
  PriceModel(const PriceModel&) = delete;
  PriceModel& operator=(const PriceModel&) = delete;

  // A pickup offer ("ammo.small" ... "healorb.large"); none for other ids.
  std::optional<MerchantEntry> CreateEntry(const std::string& storeId,
                                           std::optional<float> roll) const;
  // None when the name is no effect definition.
  std::optional<MerchantEntry> CreateItemEntry(const std::string& storeId, float level,
                                               std::optional<float> roll) const;
  // None when the name is no weapon definition.
  std::optional<MerchantEntry> CreateWeaponEntry(const std::string& storeId, float level,
                                                 float ammoPacks, std::optional<float> roll) const;

  void SetDiscount(float value) { discount_ = value; }
  float GetDiscount() const { return discount_; }
  const std::vector<std::string>& GetPickupIds() const { return pickupIds_; }
  const PriceParameters& Weapon() const { return weapon_; }
  const PriceParameters& Item() const { return item_; }
  const PriceParameters& Heal() const { return heal_; }
  const PriceParameters& Ammo() const { return ammo_; }

 private:
  MerchantEntry MakeEntry_(const PriceParameters& parameters, float base, float level,
                           std::optional<float> roll) const;

  PriceParameters weapon_;
  PriceParameters item_;
  PriceParameters heal_;
  PriceParameters ammo_;
  float discount_ = 1.0f;
  std::unordered_map<std::string, Creator> creators_;
  std::vector<std::string> pickupIds_;
};

// "<name in lower case>.<level in its shortest form>" ("pistol.0", "gun.2.5").
std::string WeaponDisplayId(const std::string& name, float level);

}  // namespace vantorq::merchant
