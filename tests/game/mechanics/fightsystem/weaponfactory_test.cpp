/*
 * Checks that the factory turns a weapon type name into the right class, gives it the right
 * trigger and reports bad input by a RuntimeError with an exact text. The tests start from a
 * definition that carries the properties of all classes and then remove or replace single ones, so
 * an error can be traced to that one change. Messages name the weapon as name@level index, here
 * 'w@0'. Creation alone is tested: no shot is fired.
 */
#include "game/mechanics/fightsystem/weaponfactory.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/platform/runtimeerror.h"
#include "game/mechanics/fightsystem/triggers.h"

namespace vantorq {
namespace {

// A definition of the type whose one level has every property a class reads.
struct Definition {
  // data points at the definition and level members of this same object. A copy would still point
  // at the object it was copied from, so keep a Definition in place and alive as long as a weapon
  // made from it is used.
  explicit Definition(std::string type)
      : definition{"w", std::move(type), "ammo", "default", -1, 0, {}} {
    level.ammoType = "Bullet";
    level.fireRate = 4.0f;
    // The pattern is a raw string with the delimiter p because its text contains a closing bracket
    // followed by a quote, which would end a plain raw string early.
    level.properties = {{"startUpTime", "0.5"}, {"knockBack", "1"},
                        {"bulletSpeed", "10"},  {"impulseStrength", "4"},
                        {"maxSpread", "5"},     {"pattern", R"p(<{"(0, 8)", 0.1}>)p"}};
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
  // Ties the table to the factory: a name registered without a row here fails the test.
  EXPECT_EQ(WeaponFactory::creators.size(), 12u);
  for (const auto& [name, className] : table) {
    Definition def(name);
    auto weapon = WeaponFactory::MakeWeapon(def.data);
    ASSERT_NE(weapon, nullptr) << name;
    EXPECT_STREQ(weapon->ClassName(), className) << name;
    // The definition keeps the name asked for even where names share a class: "pulsecannon" builds
    // weapon::Plasma but stays "pulsecannon".
    EXPECT_EQ(weapon->GetDefinition().weaponType, name);
    EXPECT_EQ(weapon->GetAmmo(), 30);
    EXPECT_EQ(weapon->GetAmmoType(), "Bullet");
  }
}

TEST(WeaponFactory, UnknownOrDifferentlyCasedNamesThrow) {
  for (const char* name : {"Rifle", "", "rifles", " rifle", "Test"}) {
    try {
      WeaponFactory::MakeWeapon(Definition(name).data);
      ADD_FAILURE() << "no error for '" << name << "'";
    } catch (const RuntimeError& error) {
      // The name is put in as given, without trimming or quotes, so the empty name leaves a text
      // that ends in a space.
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
  // The definition and the weapon are temporaries that live until the whole expression ends, so
  // the trigger still exists while the cast looks at it.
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

// Each class reads exactly its own numbers, in its order: without any, the
// first is named; without one of them, that one.
TEST(WeaponFactory, EachClassNeedsItsOwnProperties) {
  const std::pair<const char*, std::vector<std::string>> table[] = {
      {"revolver", {"knockBack", "bulletSpeed"}},
      {"rifle", {"knockBack"}},
      {"shotgun", {"knockBack"}},
      {"rocketlauncher", {"knockBack"}},
      {"grenadelauncher", {"knockBack", "impulseStrength"}},
      {"gatling", {"startUpTime", "bulletSpeed", "maxSpread", "knockBack"}},
      {"plasma", {"bulletSpeed", "knockBack", "pattern"}},
      {"sword", {}},
  };
  // Gives the message of the error, or an empty text when the weapon could be built. The sword row
  // relies on that, as it needs no property.
  auto missing = [](Definition& def) -> std::string {
    try {
      WeaponFactory::MakeWeapon(def.data);
    } catch (const RuntimeError& error) {
      return error.GetMessage();
    }
    return "";
  };
  for (const auto& [type, needed] : table) {
    Definition none(type);
    none.level.properties.clear();
    EXPECT_EQ(
        missing(none),
        needed.empty() ? "" : "weapon property '" + needed.front() + "' missing for weapon 'w@0'")
        << type;
    // All other properties are present here, so the message can name this one whatever its place
    // in the reading order.
    for (const std::string& name : needed) {
      Definition def(type);
      def.level.properties.erase(name);
      EXPECT_EQ(missing(def), "weapon property '" + name + "' missing for weapon 'w@0'") << type;
    }
  }
}

TEST(WeaponFactory, PatternTextsThatAreNoPairListOfOffsetsAndAnglesAreRefused) {
  // A pair needs both an offset in brackets and a numeric angle. The empty list is valid, and a
  // bare number is not a list.
  const std::pair<const char*, bool> table[] = {
      {"<>", true},
      {R"p(<{"(0, 8)", 0.08}, {"(0,-8)", -0.08}>)p", true},
      {R"p(<{"(0, 8)"}>)p", false},
      {R"p(<{"8", 0.1}>)p", false},
      {R"p(<{"(0, 8)", up}>)p", false},
      {"0.1", false},
  };
  for (const auto& [pattern, good] : table) {
    Definition def("plasma");
    def.level.properties["pattern"] = pattern;
    try {
      WeaponFactory::MakeWeapon(def.data);
      EXPECT_TRUE(good) << pattern;
    } catch (const RuntimeError& error) {
      EXPECT_FALSE(good) << pattern;
      EXPECT_EQ(error.GetMessage(),
                "unable to parse weapon property 'pattern' for weapon 'w@0' (to: 'pattern')");
    }
  }
}

}  // namespace
}  // namespace vantorq
