#pragma once
// Which weapons a holder owns at which level, and the ammunition of each ammo
// group. A stored count never leaves [-1, the group's maximum]; -1 means
// unlimited and survives every maximum of -1 or more.

#include <string>
#include <unordered_map>

namespace vantorq {

struct WeaponInventory {
  std::unordered_map<std::string, int> weaponLevels;  // weapon name -> level index
  std::unordered_map<std::string, int> ammoCounts;
  std::unordered_map<std::string, int> maxAmmoCounts;

  // The owned level, -1 when the weapon is not owned.
  int GetWeaponLevel(const std::string& weaponName) const;
  // Stores the count clamped to [-1, maximum] and returns it. A group without
  // maximum has the maximum 0: set maxima first.
  int SetAmmoCount(const std::string& group, int count);
  // Sets the maximum and clamps the count to it; returns the count.
  int SetMaxAmmo(const std::string& group, int maximum);
};

}  // namespace vantorq
