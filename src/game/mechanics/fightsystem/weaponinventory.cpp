/*
 * Keeps ammunition counts within the maximum of their group and looks up owned weapon levels.
 */
#include "game/mechanics/fightsystem/weaponinventory.h"

#include <algorithm>

namespace vantorq {

int WeaponInventory::GetWeaponLevel(const std::string& weaponName) const {
  auto it = weaponLevels.find(weaponName);
  return it == weaponLevels.end() ? -1 : it->second;
}

int WeaponInventory::SetAmmoCount(const std::string& group, int count) {
  // operator[] enters an unknown group with maximum 0.
  const int maximum = maxAmmoCounts[group];
  // With maximum 30, 50 is stored as 30 and -5 as -1.
  const int stored = std::min(std::max(count, -1), maximum);
  ammoCounts[group] = stored;
  return stored;
}

int WeaponInventory::SetMaxAmmo(const std::string& group, int maximum) {
  maxAmmoCounts[group] = maximum;
  int& count = ammoCounts[group];
  count = std::min(std::max(count, -1), maximum);
  return count;
}

}  // namespace vantorq
