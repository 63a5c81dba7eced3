#include "game/mechanics/fightsystem/weaponfactory.h"

#include <gtest/gtest.h>

#include "common/platform/runtimeerror.h"
#include "game/mechanics/fightsystem/triggers.h"

namespace vantorq {
namespace {

// A definition of the type whose one level has every property a class reads.
struct Definition {
  explicit Definition(std::string type)
      : definition{"w", std::move(type), "ammo", "default", -1, 0, {}} {
    level.ammoType = "Bullet";
    level.fireRate = 4.0f;
    level.properties = {{"startUpTime", "0.5"}, {"knockBack", "1"}, {"bulletSpeed", "10"}};
    data.definition = &definition;
    data.level = &level;
    data.ammo = 30;
  }
  WeaponDefinition definition;
  WeaponLevelDefinition level;
  WeaponCreationData data;
};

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
    Definition def(name);
    auto weapon = WeaponFactory::MakeWeapon(def.data);
    ASSERT_NE(weapon, nullptr) << name;
    EXPECT_STREQ(weapon->ClassName(), className) << name;
    EXPECT_EQ(weapon->GetDefinition().weaponType, name);
    EXPECT_EQ(weapon->GetAmmo(), 30);
    EXPECT_EQ(weapon->GetAmmoType(), "Bullet");
  }
}

TEST(WeaponFactory, UnknownOrDifferentlyCasedNamesThrow) {
  for (const char* name : {"Rifle", "", "rifles", " rifle"}) {
    try {
      WeaponFactory::MakeWeapon(Definition(name).data);
      ADD_FAILURE() << "no error for '" << name << "'";
    } catch (const RuntimeError& error) {
      std::string expected = "no factory for weapon type ";
      expected += name;
      EXPECT_EQ(error.GetMessage(), expected);
    }
  }
}

TEST(WeaponFactory, EachClassGetsItsTriggerKind) {
  const std::pair<const char*, bool> table[] = {
      {"gatling", true}, {"sword", false}, {"rifle", false}};
  for (const auto& [type, warmUp] : table) {
    Definition def(type);
    auto weapon = WeaponFactory::MakeWeapon(def.data);
    auto& trigger = weapon->GetTrigger();
    EXPECT_EQ(dynamic_cast<weapon::AutomaticWithWarmUpTrigger*>(&trigger) != nullptr, warmUp)
        << type;
  }
  EXPECT_NE(dynamic_cast<weapon::SemiAutomaticTrigger*>(
                &WeaponFactory::MakeWeapon(Definition("sword").data)->GetTrigger()),
            nullptr);
  // The warm-up trigger needs its start-up time.
  Definition gatling("gatling");
  gatling.level.properties.erase("startUpTime");
  try {
    WeaponFactory::MakeWeapon(gatling.data);
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& error) {
    EXPECT_STREQ(error.what(), "weapon property 'startUpTime' missing for weapon 'w@0'");
  }
}

}  // namespace
}  // namespace vantorq
