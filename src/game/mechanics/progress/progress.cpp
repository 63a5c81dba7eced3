/*
 * Turns the level a player owns of an upgrade into one summed value. Load parses the whole text
 * into a copy of the definitions, with ReadUpgrade checking each entry and keeping its tiers
 * sorted, and GlobalProgress holds the result for the process. GetValue then finds the upgrade,
 * reads the owned level from the configuration, limits it and adds up the tier values level by
 * level. The configuration has to be loaded before the progress file, because an upgrade whose id
 * is not a configuration key is rejected.
 */
#include "game/mechanics/progress/progress.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "common/log/log.h"
#include "common/platform/paths.h"
#include "common/platform/runtimeerror.h"
#include "config/configloader.h"
#include "util/tomlhelperfunctions/tomlhelperfunctions.h"

namespace vantorq {

// Relies on the ascending order that ReadUpgrade keeps. With fromLevel 2 and 5, indexes 0 to 2
// give the first tier, 3 to 5 the second, and 6 falls through the loop to the second again. The
// list must not be empty, since back() has no defined result then.
const ProgressTier& ProgressUpgrade::GetTier(int index) const {
  for (const auto& tier : tiers) {
    if (tier.fromLevel >= index) return tier;
  }
  return tiers.back();
}

// Costs one tier search per level, so n should be limited first, as progress::GetValue does. With
// tiers of value 10 up to index 2 and value 20 up to index 5, n = 4 adds 10 + 10 + 10 + 20 = 50.
float ProgressUpgrade::GetValueAtLevel(int n) const {
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) sum += GetTier(i).value;
  return sum;
}

namespace {

// An integer of the file, stored as int: one beyond 32 bits would come out as
// another number (a price of 2^32 + 100 as 100, 3e9 as a price that pays).
int ReadInt(const cpptoml::table& table, const std::string& key) {
  const std::int64_t value = toml::GetValueForceExist<std::int64_t>(table, key);
  if (value < INT_MIN || value > INT_MAX) {
    VANTORQ_THROW("value " << value << " of '" << key << "' is out of range");
  }
  return static_cast<int>(value);
}

ProgressUpgrade ReadUpgrade(const std::string& id, const cpptoml::table& table) {
  // The id doubles as the configuration key that GetValue reads the owned level from, so an
  // upgrade without that key could never have a level.
  if (!config::LiveConfig.Contains(id)) {
    VANTORQ_THROW("invalid progress id '" << id << "' not found in config");
  }
  ProgressUpgrade upgrade;
  upgrade.id = id;
  upgrade.maxLevel = ReadInt(table, "maxLevel");
  upgrade.hidden = toml::GetBoolOrDefault(table, "hidden", false);
  auto tiers = table.get_table_array("tier");
  if (!tiers) VANTORQ_THROW("an upgrade needs at least one tier");
  for (const auto& tierTable : *tiers) {
    ProgressTier tier;
    // Checked both as double and as float: 1e39 is finite as a double but becomes infinity once
    // narrowed to the float that is stored.
    const double value = toml::GetValueForceExist<double>(*tierTable, "value");
    // Summed into stats: one NaN or infinity would poison every value after it.
    if (!std::isfinite(value) || !std::isfinite(static_cast<float>(value))) {
      VANTORQ_THROW("invalid value '" << value << "' of 'value', it must be a finite number");
    }
    tier.value = static_cast<float>(value);
    tier.price = ReadInt(*tierTable, "price");
    tier.fromLevel = ReadInt(*tierTable, "fromLevel");
    // Before the first tier that does not come before it: equal fromLevels
    // keep the later tier first.
    auto at =
        std::find_if(upgrade.tiers.begin(), upgrade.tiers.end(),
                     [&tier](const ProgressTier& t) { return t.fromLevel >= tier.fromLevel; });
    // The file may list tiers in any order. Reading fromLevel 5, 2, 5 gives the order 2, second 5,
    // first 5, so GetTier(3) finds the 5 that was read last.
    upgrade.tiers.insert(at, tier);
  }
  return upgrade;
}

}  // namespace

void ProgressLoader::Load(ProgressDefinitions& target, std::string_view text) {
  const auto root = toml::ParseDataFile(text, "progress");
  // Work on a copy: an entry that throws halfway through leaves the caller's definitions as they
  // were. An id that is already present is replaced, and other upgrades stay.
  ProgressDefinitions loaded = target;
  toml::ForEachTableEntry(*root, "upgrade",
                          [&loaded](const std::string& id, const cpptoml::table& table) {
                            loaded[id] = ReadUpgrade(id, table);
                          });
  target = std::move(loaded);
}

// The holder is a function-local static, so it is built at the first use and does not depend on
// the initialisation order of other globals.
LoadedOnce<ProgressDefinitions>& GlobalProgress::Holder_() {
  static LoadedOnce<ProgressDefinitions> holder([] {
    return toml::LoadConfigDataFile<ProgressDefinitions>("progress.toml", "progress",
                                                         ProgressLoader::Load);
  });
  return holder;
}

}  // namespace vantorq

namespace vantorq::progress {

float GetValue(const std::string& id) {
  const ProgressDefinitions& definitions = GlobalProgress::Instance();
  auto it = definitions.find(id);
  if (it == definitions.end()) {
    VANTORQ_LOG_WARN("invalid upgrade id '" << id << "'");
    return 0.0f;
  }
  const ProgressUpgrade& upgrade = it->second;
  // Read from the configuration on each call, so a newly bought level counts at once without
  // reloading the definitions. With maxLevel 5, an owned level of -2 becomes 0 and one of 9
  // becomes 5. A negative maxLevel passes ReadInt and wins over the 0, but the sum is still 0
  // because its loop does not run.
  int owned = config::GetValue(id).as<int>();
  if (owned < 0) owned = 0;
  if (owned > upgrade.maxLevel) owned = upgrade.maxLevel;
  return upgrade.GetValueAtLevel(owned);
}

}  // namespace vantorq::progress
