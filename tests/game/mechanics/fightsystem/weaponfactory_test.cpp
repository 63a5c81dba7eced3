#include "game/mechanics/fightsystem/weaponfactory.h"

#include <gtest/gtest.h>

#include "common/platform/runtimeerror.h"

namespace vantorq {
namespace {

TEST(WeaponFactory, TwelveNamesBuildTheirClasses) {
  const std::pair<const char*, const char*> table[] = {
      {"test", "weapon::Plasma"},
      {"revolver", "weapon::Revolver"},
      {"rifle", "weapon::Rifle"},
      {"gatling", "weapon::Gatling"},
      {"shotgun", "weapon::Shotgun"},
      {"plasma", "weapon::Plasma"},
      {"rocketlauncher", "weapon::Rocketlauncher"},
      {"sword", "weapon::Sword"},
      {"grenadelauncher", "weapon::Grenadelauncher"},
      {"pulsecannon", "weapon::Plasma"},
      {"gaussrifle", "weapon::Rifle"},
      {"bunsenbrenner", "weapon::Rocketlauncher"},
  };
  EXPECT_EQ(WeaponFactory::creators.size(), 12u);
  for (const auto& [name, className] : table) {
    WeaponCreationData data{{name}};
    auto weapon = WeaponFactory::MakeWeapon(data);
    ASSERT_NE(weapon, nullptr) << name;
    EXPECT_STREQ(weapon->ClassName(), className) << name;
    EXPECT_EQ(weapon->GetDefinition().weaponType, name);
  }
}

TEST(WeaponFactory, UnknownOrDifferentlyCasedNamesThrow) {
  for (const char* name : {"Rifle", "", "rifles", " rifle"}) {
    try {
      WeaponFactory::MakeWeapon(WeaponCreationData{{name}});
      ADD_FAILURE() << "no error for '" << name << "'";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.GetMessage(), std::string("no factory for weapon type ") + name);
    }
  }
}

}  // namespace
}  // namespace vantorq
