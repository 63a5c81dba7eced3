#pragma once
// The weapons of "weapons.toml": one definition per weapon with its levels.

#include <climits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/platform/loadedonce.h"

namespace vantorq {

struct WeaponLevelDefinition {
  std::string ammoType;   // entity type of one projectile
  std::string shellType;  // entity type of the ejected shell; may be empty
  int maxAmmo = INT_MAX;  // maximum of the ammo group; -1 unlimited
  float fireRate = 0.0f;  // shots per second, above 0
  int index = 0;          // position in the weapon's level list
  float shellSpin = 2.0f;
  std::unordered_map<std::string, std::string> properties;  // read by the weapon class
  std::string onSelect;
  std::string onIdle;
  std::string onStart;
  std::string onLoop;
  std::string onBullet;
  std::string onStop;
  std::string activeTimeEffect;
  std::string stopEffect;
  std::vector<std::string> muzzleFlashTypes;
  std::unordered_map<std::string, std::string> misc;  // read by the weapon holder
};

struct WeaponDefinition {
  std::string name;  // the table key
  std::string weaponType;
  std::string ammoGroup;
  std::string weaponCategory;
  int slot = -1;
  int price = 0;
  std::vector<WeaponLevelDefinition> levels;  // at least one
};

struct WeaponDefinitions {
  std::unordered_map<std::string, WeaponDefinition> weapons;
  std::unordered_set<std::string> ammoGroups;
  // The ammo groups of the weapons in the category "default".
  std::unordered_set<std::string> defaultAmmoGroups;
};

struct WeaponLoader {
  // Adds the weapons of the whole file text. Throws RuntimeError naming the
  // weapon, the level and the key of the first malformed entry; the target
  // is left unchanged then.
  static void Load(WeaponDefinitions& target, std::string_view text);
};

// The definitions of "weapons.toml" in the configuration folder, loaded on
// the first call. A failed load throws RuntimeError naming the file and is
// tried again at the next call.
class GlobalWeapons {
 public:
  static const WeaponDefinitions& Instance() { return Holder_().Get(); }
  static void ResetForTests() { Holder_().ResetForTests(); }

 private:
  static LoadedOnce<WeaponDefinitions>& Holder_();
};

}  // namespace vantorq
