// Every id the shipped data lets the game send to the page has a text in the
// page's text table: the effects' names (as the inventory sends them, in
// lower case) with descriptions, their parameters, the pickup banners, the
// player's weapons, the merchant's pickups, the upgrades with descriptions,
// the bosses, the currencies and the cooldowns the game starts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>

#include "logcapture.h"
#include "util/tomlhelperfunctions/tomlhelperfunctions.h"

namespace vantorq {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::shared_ptr<cpptoml::table> ShippedToml(const char* name) {
  return toml::ParseText(test::ReadWholeFile(test::SourceDir() / "assets/config" / name));
}

// Every match of the pattern's first group in the files of a folder (and below).
std::set<std::string> Matches(const fs::path& folder, const std::regex& pattern,
                              const std::string& extension) {
  std::set<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().extension() != extension) continue;
    const std::string text = test::ReadWholeFile(entry.path());
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
      found.insert((*it)[1]);
    }
  }
  return found;
}

class PageTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string page =
        test::ReadWholeFile(test::SourceDir() / "assets/common/gui/default/default/texts.js");
    const std::string assignment = "\nvar GameTexts = ";
    const std::size_t from = page.find(assignment);
    const std::size_t to = page.rfind("};");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    const std::size_t start = from + assignment.size();
    texts_ = nlohmann::json::parse(page.substr(start, to + 1 - start));
  }

  // A text of its own: named, and with a description where one is asked for.
  void ExpectText(const std::string& group, const std::string& id, bool described) const {
    ASSERT_TRUE(texts_.contains(group)) << group;
    const nlohmann::json& table = texts_[group];
    ASSERT_TRUE(table.contains(id)) << group << " has no text for '" << id << "'";
    const nlohmann::json& text = table[id];
    if (!described) {
      EXPECT_TRUE(text.is_string() && !text.get<std::string>().empty()) << group << " " << id;
      return;
    }
    ASSERT_TRUE(text.is_object()) << group << " " << id;
    EXPECT_FALSE(text.value("name", "").empty()) << group << " " << id;
    EXPECT_FALSE(text.value("description", "").empty()) << group << " " << id;
    EXPECT_NE(text.value("name", ""), id) << "a readable name, not the id";
  }

  nlohmann::json texts_;
};

TEST_F(PageTexts, EveryEffectItsParametersAndItsPickupBannerHaveTheirText) {
  const auto effects = ShippedToml("effects.toml");
  std::size_t count = 0;
  for (const auto& [name, table] : *effects) {
    ExpectText("items", Lower(name), true);
    const auto definition = table->as_table();
    ASSERT_TRUE(definition) << name;
    if (const auto tooltip = definition->get_as<std::string>("pickupTooltip")) {
      ExpectText("notices", *tooltip, false);
    }
    ++count;
  }
  EXPECT_GT(count, 30u);
  // The parameters the effects report to the inventory, named in their code.
  const fs::path effectCode = test::SourceDir() / "src/game/effects";
  std::set<std::string> params =
      Matches(effectCode, std::regex(R"re(info\.params\["([^"]+)"\])re"), ".cpp");
  for (const std::string& list :
       Matches(effectCode, std::regex(R"re(AddAppliedParams\(info,[^{]*\{([^}]*)\})re"), ".cpp")) {
    const std::regex quoted("\"([^\"]+)\"");
    for (std::sregex_iterator it(list.begin(), list.end(), quoted), end; it != end; ++it) {
      params.insert((*it)[1]);
    }
  }
  EXPECT_GT(params.size(), 40u);
  for (const std::string& param : params) ExpectText("params", param, false);
}

TEST_F(PageTexts, EveryBannerLeadsToANamedText) {
  for (const auto& [tooltip, target] : texts_["notices"].items()) {
    ASSERT_TRUE(target.is_string()) << tooltip;
    const std::string ref = target.get<std::string>();
    const std::size_t dot = ref.find('.');
    ASSERT_NE(dot, std::string::npos) << tooltip;
    ExpectText(ref.substr(0, dot), ref.substr(dot + 1), true);
  }
}

TEST_F(PageTexts, ThePlayersWeaponsTheirBannersAndTheMerchantsPickupsHaveTheirText) {
  const auto weapons = ShippedToml("weapons.toml");
  std::size_t held = 0;
  for (const auto& [name, table] : *weapons) {
    const auto definition = table->as_table();
    if (!definition) continue;
    // Slot 0 is an enemy's weapon: the player never holds it.
    if (definition->get_as<std::int64_t>("slot").value_or(0) <= 0) continue;
    ExpectText("weapons", name, true);
    ++held;
    const auto levels = definition->get_table_array("level");
    ASSERT_TRUE(levels) << name;
    for (const auto& level : *levels) {
      const auto misc = level->get_table("misc");
      if (!misc) continue;
      if (const auto tooltip = misc->get_as<std::string>("pickupTooltip")) {
        ExpectText("notices", *tooltip, false);
      }
    }
  }
  EXPECT_GE(held, 2u);
  // The merchant's pickup offers, named in its price model.
  const std::string prices =
      test::ReadWholeFile(test::SourceDir() / "src/game/components/functions/merchantprices.cpp");
  const std::regex pickup(R"re("((?:ammo|healorb)\.\w+)")re");
  std::set<std::string> pickups;
  for (std::sregex_iterator it(prices.begin(), prices.end(), pickup), end; it != end; ++it) {
    pickups.insert((*it)[1]);
  }
  EXPECT_EQ(pickups.size(), 6u);
  for (const std::string& id : pickups) ExpectText("offers", id, true);
}

TEST_F(PageTexts, EveryUpgradeBossAndCurrencyHasItsText) {
  const auto upgrades = ShippedToml("progress.toml");
  std::size_t count = 0;
  for (const auto& [key, table] : *upgrades) {
    // The key's own spelling: the settings store the level under it.
    ExpectText("upgrades", key, true);
    ++count;
  }
  EXPECT_GT(count, 20u);
  const std::set<std::string> bosses = Matches(test::SourceDir() / "assets/config/entity",
                                               std::regex(R"re(bossId = "(\w+)")re"), ".vscm");
  EXPECT_GE(bosses.size(), 5u);
  for (const std::string& boss : bosses) ExpectText("bosses", boss, false);
  for (const char* type : {"0", "1"}) ExpectText("currency", type, false);
  EXPECT_EQ(texts_["currency"]["0"].get<std::string>().find(' '), std::string::npos) << "one word";
}

// The items the game names itself when their cooldown starts (the dash).
TEST_F(PageTexts, EveryCooldownTheGameStartsHasItsName) {
  const std::set<std::string> ids =
      Matches(test::SourceDir() / "src/game", std::regex(R"re(\.itemId = "(\w+)")re"), ".cpp");
  EXPECT_FALSE(ids.empty());
  for (const std::string& id : ids) {
    ExpectText("cooldowns", id, false);
    EXPECT_NE(texts_["cooldowns"].value(id, ""), id) << "a readable name, not the id";
  }
}

// The game's own banners name what the robot picks up or buys by the data's
// key ("+1 <item>", "+1 <weapon>"): every item it can hold and every weapon
// it can carry is keyed by words a player reads, not an id run together,
// and an item's banner and its inventory text say the same name.
TEST_F(PageTexts, EveryItemAndWeaponTheRobotCanGetIsKeyedByItsName) {
  // Capitalised words (or "&") with single spaces; an apostrophe may close one.
  const std::regex itemName(R"re(([A-Z][a-z]*'?s?|&)( ([A-Z][a-z]*'?s?|&))*)re");
  // A weapon: one or more plain words.
  const std::regex weaponName(R"re([A-Za-z][a-z]*( [A-Za-z][a-z]*)*)re");
  const auto effects = ShippedToml("effects.toml");
  std::size_t items = 0;
  for (const auto& [name, table] : *effects) {
    const auto definition = table->as_table();
    ASSERT_TRUE(definition) << name;
    const std::string flags = definition->get_as<std::string>("effectFlags").value_or("");
    // System, champion and hidden effects are never the robot's to hold.
    if (flags.find("Buff") == std::string::npos) continue;
    ++items;
    EXPECT_TRUE(std::regex_match(name, itemName)) << "'" << name << "' is no name";
    const std::string lower = Lower(name);
    ASSERT_TRUE(texts_["items"].contains(lower)) << name;
    EXPECT_EQ(texts_["items"][lower].value("name", ""), name) << "one name in both places";
  }
  EXPECT_GT(items, 20u);
  const auto weapons = ShippedToml("weapons.toml");
  for (const auto& [name, table] : *weapons) {
    const auto definition = table->as_table();
    if (!definition || definition->get_as<std::int64_t>("slot").value_or(0) <= 0) continue;
    EXPECT_TRUE(std::regex_match(name, weaponName)) << "'" << name << "' is no name";
  }
}

}  // namespace
}  // namespace vantorq
