#pragma once
// Weapon type names (case-sensitive) to the creators of their classes. The
// table is filled before main and never changes afterwards.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "game/mechanics/fightsystem/weapons.h"

namespace vantorq {

class WeaponFactory {
 public:
  using Creator = std::function<std::unique_ptr<weapon::WeaponBase>(const WeaponCreationData&)>;

  static std::map<std::string, Creator> creators;

  static void RegisterCreators();
  // Throws RuntimeError for a type name outside the table.
  static std::unique_ptr<weapon::WeaponBase> MakeWeapon(const WeaponCreationData& data);
};

}  // namespace vantorq
