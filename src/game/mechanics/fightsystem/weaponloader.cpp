/*
 * Turns the text of the weapon configuration into definitions. The text is parsed into a table,
 * each weapon entry is read together with its levels, and the ammo groups are collected along the
 * way. The shared instance runs the same loading through a holder that is created on first use.
 */
#include "common/platform/loadedonce.h"
#include "common/platform/runtimeerror.h"
#include "game/mechanics/fightsystem/weapondefinitions.h"
#include "util/tomlhelperfunctions/tomlhelperfunctions.h"

namespace vantorq {

namespace {

// Required keys go through GetValueForceExist and the rest have a default. The index is the
// caller's running count, not a value from the table.
WeaponLevelDefinition ReadLevel(const cpptoml::table& table, int index) {
  WeaponLevelDefinition level;
  level.ammoType = toml::GetValueForceExist<std::string>(table, "ammoType");
  level.shellType = toml::GetValueOrDefault(table, "shellType", "");
  level.fireRate = static_cast<float>(toml::GetValueForceExist<double>(table, "fireRate"));
  // The member's own initial value serves as the default, so a level without maxAmmo keeps
  // INT_MAX.
  level.maxAmmo = toml::GetIntOrDefault(table, "maxAmmo", level.maxAmmo);
  level.shellSpin = static_cast<float>(toml::GetNumberOrDefault(table, "shellSpin", 2.0));
  level.index = index;
  level.properties = toml::GetStringMap(table, "properties");
  // Without this table the six animation names stay empty strings, as the struct initialises them.
  if (auto animations = table.get_table("animations")) {
    level.onSelect = toml::GetValueOrDefault(*animations, "onSelect", "");
    level.onStart = toml::GetValueOrDefault(*animations, "onStart", "");
    level.onLoop = toml::GetValueOrDefault(*animations, "onLoop", "");
    level.onBullet = toml::GetValueOrDefault(*animations, "onBullet", "");
    level.onStop = toml::GetValueOrDefault(*animations, "onStop", "");
    level.onIdle = toml::GetValueOrDefault(*animations, "onIdle", "");
  }
  if (auto effects = table.get_table("effects")) {
    level.activeTimeEffect = toml::GetValueOrDefault(*effects, "activeTimeEffect", "");
    level.stopEffect = toml::GetValueOrDefault(*effects, "stopEffect", "");
    level.muzzleFlashTypes = toml::GetStringArray(*effects, "muzzleFlashTypes");
  }
  level.misc = toml::GetStringMap(table, "misc");
  return level;
}

WeaponDefinition ReadWeapon(const std::string& name, const cpptoml::table& table) {
  WeaponDefinition weapon;
  weapon.name = name;
  weapon.weaponType = toml::GetValueForceExist<std::string>(table, "weaponType");
  weapon.ammoGroup = toml::GetValueForceExist<std::string>(table, "ammoGroup");
  weapon.weaponCategory = toml::GetValueForceExist<std::string>(table, "weaponCategory");
  weapon.slot = toml::GetIntOrDefault(table, "slot", -1);
  weapon.price = toml::GetIntOrDefault(table, "price", 0);
  auto levels = table.get_table_array("level");
  if (!levels) VANTORQ_THROW("a weapon needs at least one level");
  // Levels are numbered from 0 in file order, so the third level table gets index 2, which is also
  // its position in the vector.
  int index = 0;
  for (const auto& levelTable : *levels) {
    weapon.levels.push_back(ReadLevel(*levelTable, index));
    ++index;
  }
  return weapon;
}

}  // namespace

void WeaponLoader::Load(WeaponDefinitions& target, std::string_view text) {
  const auto root = toml::ParseDataFile(text, "weapon");
  // All entries go into a copy. An exception from any of them leaves before the final move, which
  // keeps the caller's definitions as they were.
  WeaponDefinitions loaded = target;
  toml::ForEachTableEntry(*root, "weapon",
                          [&loaded](const std::string& name, const cpptoml::table& table) {
                            WeaponDefinition weapon = ReadWeapon(name, table);
                            // The groups must be taken before the weapon is moved into the map
                            // below, since its strings can't be relied on after that.
                            loaded.ammoGroups.insert(weapon.ammoGroup);
                            if (weapon.weaponCategory == "default")
                              loaded.defaultAmmoGroups.insert(weapon.ammoGroup);
                            // A weapon name already present in the target is replaced by the new
                            // definition.
                            loaded.weapons[name] = std::move(weapon);
                          });
  target = std::move(loaded);
}

LoadedOnce<WeaponDefinitions>& GlobalWeapons::Holder_() {
  // The static local is constructed once, on the first call, and later calls return the same
  // holder.
  static LoadedOnce<WeaponDefinitions> holder([] {
    return toml::LoadConfigDataFile<WeaponDefinitions>("weapons.toml", "weapon",
                                                       WeaponLoader::Load);
  });
  return holder;
}

}  // namespace vantorq
