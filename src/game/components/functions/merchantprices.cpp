/*
 * Turns a store id into a priced offer with the goods it delivers. Pickups are made by creators
 * set up once in the constructor, while items and weapons take their base price from their global
 * definitions. Both ways meet in MakeEntry_, which calls ComputePrice and keeps the random roll in
 * the entry, so that a caller can pass it back and get the same deviation at another level or
 * discount.
 */
#include "game/components/functions/merchantprices.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "config/configloader.h"
#include "game/mechanics/fightsystem/effectsystem/effectfactory.h"
#include "game/mechanics/fightsystem/weapondefinitions.h"
#include "util/random/easyrandom.h"

namespace vantorq::merchant {

namespace {

// Builds keys such as "game.cvar.price.heal.base". Weapons and items are read without a base,
// since theirs comes from each definition's price.
PriceParameters ReadParameters(const std::string& kind, bool withBase) {
  const std::string prefix = "game.cvar.price." + kind;
  PriceParameters parameters;
  if (withBase) parameters.base = config::GetValue(prefix + ".base").as<float>();
  parameters.levelFactor = config::GetValue(prefix + ".level_factor").as<float>();
  parameters.deviance = config::GetValue(prefix + ".deviance").as<float>();
  return parameters;
}

// Only A to Z change; other bytes pass through, whatever the locale. Taking unsigned char keeps
// bytes above 127 from turning negative.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return text;
}

// A definition's price as the unsigned number the formula takes.
float DefinitionBase(std::int32_t price) {
  // A negative price wraps to a huge number: -1 becomes about 4.29 billion, which at level 0, roll
  // 0 and discount 1 ends at the upper limit in ComputePrice.
  return static_cast<float>(static_cast<std::uint32_t>(price));
}

}  // namespace

// The roll is both input and output: it is overwritten when drawRoll is set and used as given
// otherwise. With base 100, level 2 and level factor 0.5, raw is 200; a roll of 0.25 makes it 250,
// and a discount of 0.5 leaves 125. The discount is thus the share still paid, not the share taken
// off.
std::int32_t ComputePrice(const PriceParameters& parameters, float base, float level, float& roll,
                          bool drawRoll, float discount) {
  const float raw = (level * base) * parameters.levelFactor + base;
  if (drawRoll) {
    roll =
        random::Range<float>(-parameters.deviance, parameters.deviance)(random::GetThreadEngine());
  }
  const float price = (raw * roll + raw) * discount;
  // A NaN or a negative price is 0; beyond 32 bits the largest price.
  if (!(price > 0.0f)) return 0;
  // Tested before the cast, as converting a float outside the integer's range is undefined.
  if (price >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  // The cast cuts the fraction off: 19.9 costs 19, and anything below 1 is free.
  return static_cast<std::int32_t>(price);
}

// Whole levels are written without a decimal point, so "Sword" at level 2 gives "sword.2".
// to_chars adds no terminating zero, hence the end taken from result.ptr.
std::string WeaponDisplayId(const std::string& name, float level) {
  char digits[32];
  const auto result = std::to_chars(digits, digits + sizeof(digits), level);
  return Lower(name) + "." + std::string(digits, result.ptr);
}

PriceModel::PriceModel()
    : weapon_(ReadParameters("weapon", false)),
      item_(ReadParameters("item", false)),
      heal_(ReadParameters("heal", true)),
      ammo_(ReadParameters("ammo", true)),
      pickupIds_{"ammo.small",    "ammo.medium",    "ammo.large",
                 "healorb.small", "healorb.medium", "healorb.large"} {
  // At least 1, so that the heal amounts below never shrink to 0. At difficulty 3 the medium orb
  // heals 150 instead of 50, while its price still follows only its own fixed level. The value is
  // read once, when the model is built.
  const int difficulty =
      std::max(config::GetValue("game.cvar.difficulty.level.current").as<int>(), 1);
  const auto l = static_cast<float>(difficulty);
  struct Pickup {
    const char* id;
    float amount;
    float level;
    bool heal;
  };
  const Pickup pickups[] = {
      {"ammo.small", 1.0f, 0.0f, false},         {"ammo.medium", 5.0f, 1.0f, false},
      {"ammo.large", 10.0f, 2.0f, false},        {"healorb.small", 25.0f * l, 0.0f, true},
      {"healorb.medium", 50.0f * l, 1.0f, true}, {"healorb.large", 100.0f * l, 2.0f, true},
  };
  for (const Pickup& pickup : pickups) {
    // The pickup is captured by value because the array ends with the constructor. Parameters and
    // discount are reached through this at each call, so a discount set later counts in the next
    // offer.
    creators_[pickup.id] = [this, pickup](std::optional<float> roll) {
      const PriceParameters& parameters = pickup.heal ? heal_ : ammo_;
      MerchantEntry entry = MakeEntry_(parameters, parameters.base, pickup.level, roll);
      entry.displayId = pickup.id;
      entry.storeId = pickup.id;
      // Pickup offers keep their amount where others keep their level.
      entry.level = pickup.amount;
      if (pickup.heal) {
        entry.goods.healthPickup = pickup.amount;
      } else {
        entry.goods.ammoCountNorm = pickup.amount;
      }
      return entry;
    };
  }
}

MerchantEntry PriceModel::MakeEntry_(const PriceParameters& parameters, float base, float level,
                                     std::optional<float> roll) const {
  MerchantEntry entry;
  entry.level = level;
  entry.roll = roll.value_or(0.0f);
  // entry.roll goes in by reference, so a newly drawn roll ends up in the entry. With a given
  // roll, nothing is drawn.
  entry.price = ComputePrice(parameters, base, level, entry.roll, !roll.has_value(), discount_);
  entry.goods.price = entry.price;
  return entry;
}

std::optional<MerchantEntry> PriceModel::CreateEntry(const std::string& storeId,
                                                     std::optional<float> roll) const {
  const auto creator = creators_.find(storeId);
  // An id that is no pickup gives none, which callers use to go on to items and weapons.
  if (creator == creators_.end()) return std::nullopt;
  return creator->second(roll);
}

// The level is the number of stacks held, so with a positive level factor each stack makes the
// next one dearer.
std::optional<MerchantEntry> PriceModel::CreateItemEntry(const std::string& storeId, float level,
                                                         std::optional<float> roll) const {
  const effectsystem::EffectDefinition* definition =
      effectsystem::EffectFactory::Instance().FindDefinition(storeId);
  if (definition == nullptr) return std::nullopt;
  MerchantEntry entry = MakeEntry_(item_, DefinitionBase(definition->price), level, roll);
  entry.displayId = Lower(storeId);
  entry.storeId = storeId;
  entry.goods.itemName = storeId;
  return entry;
}

std::optional<MerchantEntry> PriceModel::CreateWeaponEntry(const std::string& storeId, float level,
                                                           float ammoPacks,
                                                           std::optional<float> roll) const {
  const auto& weapons = GlobalWeapons::Instance().weapons;
  const auto found = weapons.find(storeId);
  if (found == weapons.end()) return std::nullopt;
  const WeaponDefinition& definition = found->second;
  MerchantEntry entry = MakeEntry_(weapon_, DefinitionBase(definition.price), level, roll);
  // The level shows up in the display id only; the store id stays the plain name, so the offer can
  // be looked up again at another level.
  entry.displayId = WeaponDisplayId(definition.name, level);
  entry.storeId = definition.name;
  entry.goods.weaponTypeUpgrade = definition.name;
  entry.goods.ammoGroupNorm = definition.ammoGroup;
  entry.goods.ammoCountNorm = ammoPacks;
  return entry;
}

}  // namespace vantorq::merchant
