/*
 * Checks how weapon definitions are read from TOML text, how single properties are turned into
 * numbers, and how the process-wide holder loads its file. A file becomes weapons with levels plus
 * two sets of ammunition groups, and properties stay text until GetWeaponProperty converts them.
 * Errors are compared as chains of messages with the outermost first. Loading is all or nothing: a
 * failed load leaves the definitions it was given as they were. The holder tests work in a
 * temporary folder and must reset the holder first, since it outlives a single test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/platform/runtimeerror.h"
#include "errorchain.h"
#include "game/mechanics/fightsystem/weapondefinitions.h"
#include "game/mechanics/fightsystem/weapons.h"
#include "logcapture.h"

namespace vantorq {
namespace {

using Chain = std::vector<std::string>;

// The odd values are deliberate. "25.5x" starts with a number and "x12" does not, the slot of
// pistol is text, and the second revolver level leaves out maxAmmo so that its default shows. It
// also writes its properties as an inline table, where the first level uses a table of its own.
const char* kWeapons = R"(
[revolver]
weaponType = "revolver"
ammoGroup = "light"
weaponCategory = "default"
slot = 1
price = 800
  [[revolver.level]]
  ammoType = "BulletLight"
  fireRate = 4
  maxAmmo = -1
  [revolver.level.properties]
  knockBack = 12
  bulletSpeed = "25.5x"
  spread = "x12"
  flag = true
  [revolver.level.animations]
  onSelect = "revolver_select"
  onIdle = "revolver_idle"
  [revolver.level.effects]
  muzzleFlashTypes = ["MuzzleSmall", "MuzzleSpark"]
  stopEffect = "Smoke"
  [revolver.level.misc]
  pickupTooltip = "tooltip.revolver"
  [[revolver.level]]
  ammoType = "BulletLight"
  shellType = "Shell"
  fireRate = 6.5
  shellSpin = 3
  properties = { knockBack = 1.5, bulletSpeed = 30.0 }

[pistol]
weaponType = "revolver"
ammoGroup = "light"
weaponCategory = "default"
slot = "3"
  [[pistol.level]]
  ammoType = "BulletLight"
  fireRate = 2

[gatling]
weaponType = "gatling"
ammoGroup = "heavy"
weaponCategory = "special"
  [[gatling.level]]
  ammoType = "BulletHeavy"
  fireRate = 12
  maxAmmo = 300
  [[gatling.level]]
  ammoType = "BulletHeavy"
  fireRate = 0
)";

TEST(WeaponLoader, ReadsDefinitionsLevelsAndDefaults) {
  WeaponDefinitions defs;
  WeaponLoader::Load(defs, kWeapons);
  ASSERT_EQ(defs.weapons.size(), 3u);
  // Every weapon adds its group here, whereas the default set below leaves out "heavy", since the
  // category of gatling is "special".
  EXPECT_EQ(defs.ammoGroups, (std::unordered_set<std::string>{"light", "heavy"}));
  // Two default weapons of one group give it once.
  EXPECT_EQ(defs.defaultAmmoGroups, (std::unordered_set<std::string>{"light"}));

  const WeaponDefinition& revolver = defs.weapons.at("revolver");
  EXPECT_EQ(revolver.name, "revolver");
  EXPECT_EQ(revolver.weaponType, "revolver");
  EXPECT_EQ(revolver.slot, 1);
  EXPECT_EQ(revolver.price, 800);
  ASSERT_EQ(revolver.levels.size(), 2u);
  const WeaponLevelDefinition& first = revolver.levels[0];
  EXPECT_EQ(first.index, 0);
  EXPECT_EQ(first.fireRate, 4.0f);  // an integer is a number
  EXPECT_EQ(first.maxAmmo, -1);
  // The first level names neither shellSpin nor shellType, so these two are the defaults. The
  // second level sets both.
  EXPECT_EQ(first.shellSpin, 2.0f);
  EXPECT_EQ(first.shellType, "");
  EXPECT_EQ(first.properties.at("knockBack"), "12");
  EXPECT_EQ(first.properties.at("flag"), "true");
  EXPECT_EQ(first.onSelect, "revolver_select");
  EXPECT_EQ(first.onIdle, "revolver_idle");
  EXPECT_EQ(first.onStop, "");
  EXPECT_EQ(first.muzzleFlashTypes, (std::vector<std::string>{"MuzzleSmall", "MuzzleSpark"}));
  EXPECT_EQ(first.stopEffect, "Smoke");
  EXPECT_EQ(first.misc.at("pickupTooltip"), "tooltip.revolver");
  const WeaponLevelDefinition& second = revolver.levels[1];
  EXPECT_EQ(second.index, 1);
  EXPECT_EQ(second.fireRate, 6.5f);
  EXPECT_EQ(second.shellType, "Shell");
  EXPECT_EQ(second.shellSpin, 3.0f);
  // A missing maxAmmo becomes the largest 32-bit integer, which is not the same as the -1 written
  // in the first level.
  EXPECT_EQ(second.maxAmmo, 2147483647);
  EXPECT_EQ(second.properties.at("knockBack"), "1.5");
  // Numbers are turned into text in a short form: 30.0 gives "30" and 1.5 gives "1.5", without
  // trailing zeros.
  EXPECT_EQ(second.properties.at("bulletSpeed"), "30");

  const WeaponDefinition& pistol = defs.weapons.at("pistol");
  EXPECT_EQ(pistol.slot, -1);  // text is not an integer
  EXPECT_EQ(pistol.price, 0);
  EXPECT_EQ(defs.weapons.at("gatling").levels[0].maxAmmo, 300);
  // A rate of 0 is a level that never fires, not a broken file.
  EXPECT_EQ(defs.weapons.at("gatling").levels[1].fireRate, 0.0f);
}

// One malformed entry per row, with the whole chain of messages it gives.
struct BadFile {
  const char* name;
  std::string text;
  // Empty means that the TOML parser itself refuses the text. Its own message is not pinned down,
  // so just the start of the first message and the length of the chain are checked.
  Chain chain;
};

// Builds a file with one weapon. head has to come before the level header, because TOML assigns a
// key to the table opened last. level may open further tables or levels itself.
std::string Weapon(const std::string& head, const std::string& level) {
  return "[w]\n" + head + "\n[[w.level]]\n" + level + "\n";
}
// These two form a valid weapon together, so a row that alters one part of them fails for that
// part alone.
const std::string kHead = "weaponType = \"rifle\"\nammoGroup = \"a\"\nweaponCategory = \"default\"";
const std::string kLevel = "ammoType = \"Bullet\"\nfireRate = 5";

TEST(WeaponLoader, MalformedEntriesFailWithTheirCause) {
  // 4294967296 is 2 to the power of 32 and would become 0 if it were cut to 32 bits, a value that
  // looks valid. The rows make sure such numbers are refused, unlike a slot given as text, which
  // falls back to -1.
  const BadFile table[] = {
      {"bad toml", "[w\nx = 1", {}},
      {"no weaponType",
       Weapon("ammoGroup = \"a\"\nweaponCategory = \"c\"", kLevel),
       {"invalid toml key 'weaponType'"}},
      {"weaponType a number",
       Weapon("weaponType = 3\nammoGroup = \"a\"\nweaponCategory = \"c\"", kLevel),
       {"invalid toml key 'weaponType'"}},
      {"no ammoGroup",
       Weapon("weaponType = \"rifle\"\nweaponCategory = \"c\"", kLevel),
       {"invalid toml key 'ammoGroup'"}},
      {"no weaponCategory",
       Weapon("weaponType = \"rifle\"\nammoGroup = \"a\"", kLevel),
       {"invalid toml key 'weaponCategory'"}},
      {"no level", "[w]\n" + kHead + "\n", {"a weapon needs at least one level"}},
      {"level not an array of tables",
       "[w]\n" + kHead + "\nlevel = [1, 2]\n",
       {"a weapon needs at least one level"}},
      {"no ammoType", Weapon(kHead, "fireRate = 5"), {"invalid toml key 'ammoType'"}},
      {"fireRate as text",
       Weapon(kHead, "ammoType = \"B\"\nfireRate = \"5\""),
       {"invalid toml key 'fireRate'"}},
      {"second level broken",
       Weapon(kHead, kLevel + "\n[[w.level]]\nfireRate = 1"),
       {"invalid toml key 'ammoType'"}},
      {"slot beyond 32 bits",
       Weapon(kHead + "\nslot = 4294967296", kLevel),
       {"T cannot represent the value requested in get"}},
      {"price below 32 bits",
       Weapon(kHead + "\nprice = -4294967296", kLevel),
       {"T cannot represent the value requested in get"}},
      {"maxAmmo beyond 32 bits",
       Weapon(kHead, kLevel + "\nmaxAmmo = 9999999999"),
       {"T cannot represent the value requested in get"}},
      {"array in properties",
       Weapon(kHead, kLevel + "\nproperties = { pattern = [1, 2] }"),
       {"invalid property type"}},
      {"table in misc",
       Weapon(kHead, kLevel + "\n[w.level.misc.x]\ny = 1"),
       {"invalid property type"}},
      {"entry not a table", "w = 5\n", {"invalid weapon 'w', the entry must be a table"}},
  };
  for (const auto& row : table) {
    WeaponDefinitions defs;
    // Fills the definitions before the broken load. Both texts call their weapon "w", so the
    // number of weapons alone could not show a replaced entry. The group can: it would turn from
    // "kept" into "a".
    WeaponLoader::Load(defs, Weapon("weaponType = \"rifle\"\nammoGroup = \"kept\"\n"
                                    "weaponCategory = \"default\"",
                                    kLevel));
    const Chain chain = test::ErrorChainOf([&] { WeaponLoader::Load(defs, row.text); });
    ASSERT_FALSE(chain.empty()) << row.name;
    if (row.chain.empty()) {
      // rfind with position 0 looks at the start of the text only, so this tests for a prefix.
      EXPECT_EQ(chain[0].rfind("unable to parse weapon file, invalid toml. error '", 0), 0u)
          << row.name << ": " << chain[0];
      EXPECT_EQ(chain.size(), 2u) << row.name;
    } else {
      EXPECT_EQ(chain, row.chain) << row.name;
    }
    // Nothing of a failed file is kept.
    EXPECT_EQ(defs.weapons.size(), 1u) << row.name;
    EXPECT_EQ(defs.ammoGroups, (std::unordered_set<std::string>{"kept"})) << row.name;
  }
  // Rates below 0, NaN and infinite are no malformed entries: they load as
  // written, and the triggers decide what they fire.
  for (const char* rate : {"-2.5", "inf", "nan"}) {
    WeaponDefinitions odd;
    WeaponLoader::Load(odd, Weapon(kHead, "ammoType = \"B\"\nfireRate = " + std::string(rate)));
    // Compared as text because NaN is not equal to itself, while "nan" equals "nan".
    EXPECT_EQ(std::to_string(odd.weapons.at("w").levels[0].fireRate),
              std::to_string(std::stof(rate)))
        << rate;
  }
}

TEST(GetWeaponProperty, ReadsTextAndTheNumberAtTheStart) {
  WeaponDefinitions defs;
  WeaponLoader::Load(defs, kWeapons);
  const WeaponDefinition& revolver = defs.weapons.at("revolver");
  WeaponCreationData data;
  data.definition = &revolver;
  data.level = &revolver.levels[0];
  EXPECT_EQ(weapon::GetWeaponProperty<float>(data, "knockBack"), 12.0f);
  EXPECT_EQ(weapon::GetWeaponProperty<float>(data, "bulletSpeed"), 25.5f);
  EXPECT_EQ(weapon::GetWeaponProperty<std::string>(data, "bulletSpeed"), "25.5x");
  EXPECT_EQ(
      test::ErrorChainOf([&] { weapon::GetWeaponProperty<float>(data, "spread"); }),
      Chain{"unable to parse weapon property 'spread' for weapon 'revolver@0' (to: 'float')"});
  // The level index in the message follows this pointer: the same weapon is now reported as
  // 'revolver@1'.
  data.level = &revolver.levels[1];
  EXPECT_EQ(test::ErrorChainOf([&] { weapon::GetWeaponProperty<std::string>(data, "pattern"); }),
            Chain{"weapon property 'pattern' missing for weapon 'revolver@1'"});
}

// The shipped file loads through the process-wide holder without a warning.
TEST(GlobalWeapons, LoadTheShippedFileWithAPistolAndAShotgun) {
  // The holder reads a path relative to the working folder, so the shipped file is copied into a
  // temporary one. The reset makes Instance load this copy and not return what an earlier test
  // left behind.
  test::TempWorkdir work;
  GlobalWeapons::ResetForTests();
  work.WriteFile("assets/config/weapons.toml",
                 test::ReadWholeFile(test::SourceDir() / "assets/config/weapons.toml"));
  // Has to exist before the first Instance call, since that call does the loading whose log is
  // checked.
  test::LogCapture log;
  const WeaponDefinitions& defs = GlobalWeapons::Instance();
  EXPECT_TRUE(defs.weapons.count("pistol"));
  EXPECT_TRUE(defs.weapons.count("shotgun"));
  for (const auto& [name, definition] : defs.weapons) {
    // Every weapon class finds its numbers.
    for (const auto& level : definition.levels) {
      WeaponCreationData data;
      data.definition = &definition;
      data.level = &level;
      for (const char* property : {"knockBack"}) {
        // A sword reads no properties and may leave out knockBack.
        if (definition.weaponType != "sword") {
          EXPECT_NO_THROW(weapon::GetWeaponProperty<float>(data, property)) << name;
        }
      }
    }
  }
  EXPECT_TRUE(log.AtLevel(30000).empty());
  // A second call gives the same object, so references to the definitions stay good after further
  // calls.
  EXPECT_EQ(&GlobalWeapons::Instance(), &defs);
}

TEST(GlobalWeapons, AFailedLoadNamesTheFileAndIsTriedAgain) {
  test::TempWorkdir work;
  GlobalWeapons::ResetForTests();
  // The temporary folder is still empty, so the file is missing. The holder puts its own message,
  // which names the path, in front of the cause.
  const Chain chain = test::ErrorChainOf([] { GlobalWeapons::Instance(); });
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[0], "unable to load weapon defintions from 'assets/config/weapons.toml'");
  // A folder where the file should be.
  std::filesystem::create_directories("assets/config/weapons.toml");
  const Chain folder = test::ErrorChainOf([] { GlobalWeapons::Instance(); });
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder[0], "unable to load weapon defintions from 'assets/config/weapons.toml'");
  // The folder has the name of the file and must go before the file can be written.
  std::filesystem::remove("assets/config/weapons.toml");
  work.WriteFile("assets/config/weapons.toml", "[w]\nweaponType = 1\n");
  EXPECT_EQ(test::ErrorChainOf([] { GlobalWeapons::Instance(); }),
            (Chain{"unable to load weapon defintions from 'assets/config/weapons.toml'",
                   "invalid toml key 'weaponType'"}));
  // The TOML library's range error is no error of ours: it passes as it is.
  work.WriteFile("assets/config/weapons.toml", Weapon(kHead + "\nprice = 4294967296", kLevel));
  EXPECT_THROW(GlobalWeapons::Instance(), std::overflow_error);
  work.WriteFile("assets/config/weapons.toml", Weapon(kHead, kLevel));
  // Four attempts have failed by now: no file, a folder, a bad key and a number out of range. None
  // of them left the holder filled or blocked, so this call loads the valid file.
  EXPECT_EQ(GlobalWeapons::Instance().weapons.size(), 1u);
}

}  // namespace
}  // namespace vantorq
