/*
 * Checks how UpdateGlobalGamedata turns the text values in the shared LiveConfig store into the
 * typed fields of a GlobalGamedata. The tests that update first reset the store to the built-in
 * defaults, since keys set by an earlier test would otherwise still be there, then overwrite a few
 * keys, run the update and compare fields. Warnings count as results too, so those tests that
 * check them create a LogCapture after the setup and before the update. The last test touches no
 * store and looks at a newly constructed object.
 */
#include <gtest/gtest.h>

#include "common/platform/runtimeerror.h"
#include "config/configloader.h"
#include "config/defaultconfig.h"
#include "config/gamedata.h"
#include "logcapture.h"

namespace vantorq::config {
namespace {

using test::LogCapture;

// The trailing dot matters: it keeps game.cvar.difficulty.level.current from matching when the
// level keys are removed.
const char* kLevelPrefix = "game.cvar.difficulty.level.level.";

// Copies the entries to keep into a second store and assigns that back, so nothing is erased from
// LiveConfig while the loop is walking it.
void RemoveLevelKeys() {
  DataStore kept;
  for (const auto& [key, value] : LiveConfig) {
    if (!std::string_view(key).starts_with(kLevelPrefix)) kept.Add(key, value);
  }
  LiveConfig = kept;
}

// Each text holds two numbers separated by a space, which the update reads as one range. Level 9
// with damage "9 10" becomes the key game.cvar.difficulty.level.level.9.damage and, once selected,
// the levelRange {9, 10}.
void AddLevel(int level, const std::string& amount, const std::string& damage,
              const std::string& health) {
  std::string prefix = kLevelPrefix + std::to_string(level);
  LiveConfig[prefix + ".amount"] = DataValue(amount);
  LiveConfig[prefix + ".damage"] = DataValue(damage);
  LiveConfig[prefix + ".health"] = DataValue(health);
}

TEST(GamedataTest, ChoosesTheLevelRangesOfTheSelectedLevel) {
  struct Case {
    std::string current;
    int maxLevel;   // levels 0..maxLevel exist; -1 none
    bool defaults;  // built-in level keys
    glm::vec2 damage, health, amount;
    // Empty means that the update must not warn at all.
    std::string warning;
  };
  // A selection above the highest level takes the highest level's ranges, one below zero takes
  // level 0's. The rows with levels up to 10 show that levels compare as numbers: as text, "10"
  // sorts before "9" and the maximum would come out as 9. With no level keys at all the ranges
  // stay zero.
  const Case cases[] = {
      {"1", 6, true, {1, 2}, {1, 4}, {1, 3}, ""},
      {"9",
       6,
       true,
       {32, 128},
       {64, 256},
       {5, 9},
       "invalid difficulty level 9, clampint to [0, 6]"},
      {"-2",
       6,
       true,
       {0.8f, 1.5f},
       {0.5f, 3},
       {1, 3},
       "invalid difficulty level -2, clampint to [0, 6]"},
      {"10", 10, false, {100, 101}, {102, 103}, {104, 105}, ""},
      {"11",
       10,
       false,
       {100, 101},
       {102, 103},
       {104, 105},
       "invalid difficulty level 11, clampint to [0, 10]"},
      {"9", 10, false, {9, 10}, {11, 12}, {13, 14}, ""},
      {"3", -1, false, {0, 0}, {0, 0}, {0, 0}, "invalid difficulty level 3, clampint to [0, 0]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("current " + c.current + ", levels to " + std::to_string(c.maxLevel));
    detail::ResetToDefaults(LiveConfig);
    if (!c.defaults) {
      RemoveLevelKeys();
      // Distinct ranges per level, so that levels 9 and 10 are told apart.
      for (int n = 0; n <= c.maxLevel; ++n) {
        if (n == 10) {
          AddLevel(n, "104 105", "100 101", "102 103");
        } else {
          // The amount is the same for all levels below 10, so damage and health tell those apart:
          // n = 9 gives damage "9 10" and health "11 12".
          AddLevel(n, std::to_string(13) + " 14", std::to_string(n) + " " + std::to_string(n + 1),
                   std::to_string(n + 2) + " " + std::to_string(n + 3));
        }
      }
    }
    LiveConfig["game.cvar.difficulty.level.current"] = DataValue(c.current);
    LogCapture log;
    GlobalGamedata data;
    UpdateGlobalGamedata(data);
    // Without any level the reported maximum is 0, not -1, the same as when level 0 alone exists.
    EXPECT_EQ(detail::GetMaxDifficultyLevel(), std::max(c.maxLevel, 0));
    EXPECT_EQ(data.damage.levelRange, c.damage);
    EXPECT_EQ(data.health.levelRange, c.health);
    EXPECT_EQ(data.amount.levelRange, c.amount);
    // Clamping affects the ranges that are picked; the configured text keeps the value that was
    // set.
    EXPECT_EQ(LiveConfig["game.cvar.difficulty.level.current"].GetText(), c.current);
    if (c.warning.empty()) {
      // The streamed message is evaluated only when the expectation fails, so element 0 is not
      // read from an empty list.
      EXPECT_TRUE(log.AtLevel(logging::kWarn).empty()) << log.AtLevel(logging::kWarn)[0].message;
    } else {
      ASSERT_FALSE(log.AtLevel(logging::kWarn).empty());
      EXPECT_EQ(log.AtLevel(logging::kWarn)[0].message, c.warning);
    }
  }
}

TEST(GamedataTest, MalformedLevelKeyIsReportedByNameAndSkipped) {
  // In order: no level number, a number that is not one, a word that merely starts the same, no
  // field after the number, and a number too large for a 32-bit int.
  const std::string bad[] = {
      "game.cvar.difficulty.level.level", "game.cvar.difficulty.level.level.x.damage",
      "game.cvar.difficulty.level.levels", "game.cvar.difficulty.level.level.3",
      "game.cvar.difficulty.level.level.99999999999.damage"};
  for (const auto& key : bad) {
    SCOPED_TRACE(key);
    detail::ResetToDefaults(LiveConfig);
    LiveConfig[key] = DataValue("1 2");
    LogCapture log;
    GlobalGamedata data;
    ASSERT_NO_THROW(UpdateGlobalGamedata(data));
    auto warnings = log.AtLevel(logging::kWarn);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].message.find("[key: '" + key + "']"), std::string::npos)
        << warnings[0].message;
    // The default level still applies.
    GlobalGamedata defaults;
    // The reset drops the malformed key, so this second update gives the reference values. The
    // first result is unaffected because data already holds its own.
    detail::ResetToDefaults(LiveConfig);
    UpdateGlobalGamedata(defaults);
    EXPECT_EQ(data.damage.levelRange, defaults.damage.levelRange);
  }
}

TEST(GamedataTest, CopiesValuesUntilTheNextUpdate) {
  detail::ResetToDefaults(LiveConfig);
  LiveConfig["game.cvar.money.coins"] = DataValue(12);
  LiveConfig["game.cvar.money.circuits"] = DataValue(3);
  LiveConfig["debug.rendering.aabb"] = DataValue(true);
  LiveConfig["debug.input.keyindikator"] = DataValue(true);
  GlobalGamedata data;
  UpdateGlobalGamedata(data);
  EXPECT_EQ(data.ambientLight, glm::vec3(1, 1, 1));
  EXPECT_EQ(data.coins, 12);
  EXPECT_EQ(data.circuits, 3);
  EXPECT_TRUE(data.drawAabb);
  EXPECT_TRUE(data.keyIndicator);
  EXPECT_FALSE(data.updateVisibleArea);
  EXPECT_EQ(data.damage.curve.size(), 20u);
  EXPECT_EQ(data.amount.curve.back(), glm::vec2(1, 1));

  LiveConfig["game.cvar.light.ambient"] = DataValue(glm::vec3(0.5f, 0.25f, 0));
  // The store has changed but data has not: a change to the configuration shows only after the
  // next update.
  EXPECT_EQ(data.ambientLight, glm::vec3(1, 1, 1));
  UpdateGlobalGamedata(data);
  EXPECT_EQ(data.ambientLight, glm::vec3(0.5f, 0.25f, 0));
}

// Money is read as far as the number goes, like every value: "1e308" is 1
// and "2.9" is 2, without a warning.
TEST(GamedataTest, MoneyIsReadAsFarAsTheNumberGoes) {
  detail::ResetToDefaults(LiveConfig);
  LiveConfig["game.cvar.money.coins"] = DataValue("1e308");
  LiveConfig["game.cvar.money.circuits"] = DataValue("2.9");
  LogCapture log;
  GlobalGamedata data;
  // Starts from values that differ from both expected results, so a field the update left alone
  // would be noticed.
  data.coins = 5;
  data.circuits = 5;
  UpdateGlobalGamedata(data);
  EXPECT_EQ(data.coins, 1);
  EXPECT_EQ(data.circuits, 2);
  EXPECT_TRUE(log.AtLevel(logging::kWarn).empty());
}

// Before the first update every number is zero, every curve empty and every
// flag false: no factor is made up ahead of the configuration.
TEST(GamedataTest, IsAllZeroUntilTheFirstUpdate) {
  const GlobalGamedata data;
  EXPECT_EQ(data.ambientLight, glm::vec3(0.0f));
  EXPECT_EQ(data.coins, 0);
  EXPECT_EQ(data.circuits, 0);
  for (const DifficultyFactor* factor : {&data.damage, &data.health, &data.amount}) {
    EXPECT_TRUE(factor->curve.empty());
    EXPECT_EQ(factor->levelRange, glm::vec2(0.0f));
  }
  EXPECT_FALSE(data.updateVisibleArea);
  EXPECT_FALSE(data.drawAabb);
  EXPECT_FALSE(data.keyIndicator);
}

}  // namespace
}  // namespace vantorq::config
