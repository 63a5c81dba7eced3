/*
 * Builds a weapon object from the type name in its definition. A table maps type names to
 * functions that each construct one weapon class, so creation is a lookup followed by a call.
 */
#include "game/mechanics/fightsystem/weaponfactory.h"

#include "common/platform/runtimeerror.h"

namespace vantorq {

namespace {
template <typename W>
WeaponFactory::Creator CreatorOf() {
  // The lambda captures nothing: the class is fixed by W, and everything else comes from the
  // creation data.
  return [](const WeaponCreationData& data) -> std::unique_ptr<weapon::WeaponBase> {
    return std::make_unique<W>(data);
  };
}
}  // namespace

void WeaponFactory::RegisterCreators() {
  creators = {};
  creators["test"] = CreatorOf<weapon::Plasma>();
  creators["revolver"] = CreatorOf<weapon::Revolver>();
  creators["rifle"] = CreatorOf<weapon::Rifle>();
  creators["gatling"] = CreatorOf<weapon::Gatling>();
  creators["shotgun"] = CreatorOf<weapon::Shotgun>();
  creators["plasma"] = CreatorOf<weapon::Plasma>();
  creators["rocketlauncher"] = CreatorOf<weapon::Rocketlauncher>();
  creators["sword"] = CreatorOf<weapon::Sword>();
  creators["grenadelauncher"] = CreatorOf<weapon::Grenadelauncher>();
  // Names may share a class; these weapons differ only in their definition and level data.
  creators["pulsecannon"] = CreatorOf<weapon::Plasma>();
  creators["gaussrifle"] = CreatorOf<weapon::Rifle>();
  creators["bunsenbrenner"] = CreatorOf<weapon::Rocketlauncher>();
}

std::unique_ptr<weapon::WeaponBase> WeaponFactory::MakeWeapon(const WeaponCreationData& data) {
  auto it = creators.find(data.definition->weaponType);
  // The lookup uses find, since operator[] would add an empty creator for an unknown name.
  if (it == creators.end()) {
    VANTORQ_THROW("no factory for weapon type " << data.definition->weaponType);
  }
  return it->second(data);
}

}  // namespace vantorq
