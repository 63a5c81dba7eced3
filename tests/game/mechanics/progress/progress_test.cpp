#include "game/mechanics/progress/progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/configloader.h"
#include "config/defaultconfig.h"
#include "errorchain.h"
#include "game/mechanics/fightsystem/globalmodifiers.h"
#include "logcapture.h"

namespace vantorq {
namespace {

using Chain = std::vector<std::string>;

const std::string kHealth = "game.cvar.progress.utility.max_health";
const std::string kDiscount = "game.cvar.progress.utility.merchant.discount";

std::string Upgrade(const std::string& id, const std::string& body) {
  return "[\"" + id + "\"]\n" + body + "\n";
}
std::string Tier(const std::string& id, float value, int price, int fromLevel) {
  return "[[\"" + id + "\".tier]]\nvalue = " + std::to_string(value) +
         "\nprice = " + std::to_string(price) + "\nfromLevel = " + std::to_string(fromLevel) + "\n";
}

// The configuration store with its defaults, and a fresh progress file.
class Progress : public ::testing::Test {
 protected:
  Progress() {
    config::detail::ResetToDefaults(config::LiveConfig);
    GlobalProgress::ResetForTests();
  }
  ~Progress() override {
    GlobalProgress::ResetForTests();
    config::detail::ResetToDefaults(config::LiveConfig);
  }
  void UseFile(const std::string& text) {
    work.WriteFile("assets/config/progress.toml", text);
    GlobalProgress::ResetForTests();
  }
  static void Own(const std::string& id, int level) { config::GetValue(id) = DataValue(level); }

  test::TempWorkdir work;
};

TEST_F(Progress, TiersSumUpToTheOwnedLevelClampedToTheMaximum) {
  UseFile(Upgrade(kHealth, "maxLevel = 5") + Tier(kHealth, 10, 100, 0) +
          Upgrade(kDiscount, "maxLevel = 9") + Tier(kDiscount, 5, 300, 4) +
          Tier(kDiscount, 1, 100, 2));
  // {level, value of the single tier, value of the two tiers}
  const int table[][3] = {{-2, 0, 0},  {0, 0, 0},   {1, 10, 1},  {3, 30, 3},
                          {5, 50, 13}, {7, 50, 23}, {9, 50, 33}, {12, 50, 33}};
  for (const auto& row : table) {
    Own(kHealth, row[0]);
    Own(kDiscount, row[0]);
    EXPECT_FLOAT_EQ(progress::GetValue(kHealth), static_cast<float>(row[1])) << row[0];
    EXPECT_FLOAT_EQ(progress::GetValue(kDiscount), static_cast<float>(row[2])) << row[0];
  }
  const ProgressUpgrade& discount = GlobalProgress::Instance().at(kDiscount);
  // Written out of order, kept sorted; the tier of an index is the first
  // tier whose fromLevel reaches it.
  ASSERT_EQ(discount.tiers.size(), 2u);
  EXPECT_EQ(discount.tiers[0].fromLevel, 2);
  EXPECT_EQ(discount.GetTier(3).price, 300);
  EXPECT_EQ(discount.GetTier(40).price, 300);
  EXPECT_FLOAT_EQ(discount.GetValueAtLevel(12), 48.0f);  // not clamped
  EXPECT_FLOAT_EQ(discount.GetValueAtLevel(-1), 0.0f);
  EXPECT_FALSE(discount.hidden);
}

TEST_F(Progress, EqualFromLevelsPutTheLaterTierFirst) {
  ProgressDefinitions defs;
  ProgressLoader::Load(defs, Upgrade(kHealth, "maxLevel = 3\nhidden = true") +
                                 Tier(kHealth, 1, 10, 1) + Tier(kHealth, 2, 20, 1) +
                                 Tier(kHealth, 3, 30, 0));
  const auto& tiers = defs.at(kHealth).tiers;
  ASSERT_EQ(tiers.size(), 3u);
  EXPECT_EQ(tiers[0].price, 30);
  EXPECT_EQ(tiers[1].price, 20);
  EXPECT_EQ(tiers[2].price, 10);
  EXPECT_TRUE(defs.at(kHealth).hidden);
}

TEST_F(Progress, MalformedEntriesFailWithTheirCause) {
  const std::string goodTier = Tier(kHealth, 1, 10, 0);
  // An upgrade of maximum level 2 whose one tier has the given keys.
  const auto oneTier = [](const std::string& keys) {
    return Upgrade(kHealth, "maxLevel = 2") + "[[\"" + kHealth + "\".tier]]\n" + keys;
  };
  const std::pair<std::string, Chain> table[] = {
      {Upgrade("game.cvar.progress.unknown", "maxLevel = 1") +
           Tier("game.cvar.progress.unknown", 1, 1, 0),
       {"invalid progress id 'game.cvar.progress.unknown' not found in config"}},
      {Upgrade(kHealth, "maxLevel = 1"), {"an upgrade needs at least one tier"}},
      {Upgrade(kHealth, "hidden = true") + goodTier, {"invalid toml key 'maxLevel'"}},
      {Upgrade(kHealth, "maxLevel = \"5\"") + goodTier, {"invalid toml key 'maxLevel'"}},
      {Upgrade(kHealth, "maxLevel = 3000000000") + goodTier,
       {"value 3000000000 of 'maxLevel' is out of range"}},
      {Upgrade(kHealth, "maxLevel = 2") + goodTier + "[[\"" + kHealth +
           "\".tier]]\nprice = 1\nfromLevel = 1\n",
       {"invalid toml key 'value'"}},
      {oneTier("value = 1\nprice = 1.5\nfromLevel = 1\n"), {"invalid toml key 'price'"}},
      {oneTier("value = 1\nprice = 1\n"), {"invalid toml key 'fromLevel'"}},
      {"\"" + kHealth + "\" = 4\n",
       {"invalid upgrade '" + kHealth + "', the entry must be a table"}},
      // Stored as int: beyond 32 bits a number would come out as another.
      {oneTier("value = 1\nprice = 4294967396\nfromLevel = 1\n"),
       {"value 4294967396 of 'price' is out of range"}},
      {oneTier("value = 1\nprice = 1\nfromLevel = -3000000000\n"),
       {"value -3000000000 of 'fromLevel' is out of range"}},
      // Summed into stats: no value may be NaN or infinite, as a double or
      // as the float it becomes.
      {oneTier("value = nan\nprice = 1\nfromLevel = 1\n"),
       {"invalid value 'nan' of 'value', it must be a finite number"}},
      {oneTier("value = -inf\nprice = 1\nfromLevel = 1\n"),
       {"invalid value '-inf' of 'value', it must be a finite number"}},
      {oneTier("value = 1e300\nprice = 1\nfromLevel = 1\n"),
       {"invalid value '1e+300' of 'value', it must be a finite number"}},
  };
  for (const auto& [text, chain] : table) {
    ProgressDefinitions defs;
    EXPECT_EQ(test::ErrorChainOf([&, &text = text] { ProgressLoader::Load(defs, text); }), chain)
        << text;
    EXPECT_TRUE(defs.empty());
  }
  ProgressDefinitions defs;
  const Chain bad = test::ErrorChainOf([&] { ProgressLoader::Load(defs, "[x"); });
  ASSERT_EQ(bad.size(), 2u);
  EXPECT_EQ(bad[0].rfind("unable to parse progress file, invalid toml. error '", 0), 0u);
}

// An id the file lacks counts as not bought, with a warning; a file that
// does not load is the caller's to handle, and is read again at the next use.
TEST_F(Progress, UnknownIdsGiveZeroAndAnUnloadableFileThrows) {
  test::LogCapture log;
  const Chain missing = test::ErrorChainOf([] { progress::GetValue(kHealth); });
  ASSERT_EQ(missing.size(), 2u);
  EXPECT_EQ(missing[0], "unable to load progress defintions from 'assets/config/progress.toml'");
  EXPECT_EQ(missing[1].rfind("unable to open file for reading 'assets/config/progress.toml'", 0),
            0u);
  UseFile(Upgrade(kHealth, "maxLevel = 5") + Tier(kHealth, 10, 100, 0) +
          Upgrade(kDiscount, "maxLevel = -1") + Tier(kDiscount, 10, 100, 0));
  Own(kHealth, 2);
  EXPECT_EQ(progress::GetValue(kHealth), 20.0f);  // tried again
  // A maximum below 0 loads as written: no owned level counts.
  Own(kDiscount, 3);
  EXPECT_EQ(GlobalProgress::Instance().at(kDiscount).maxLevel, -1);
  EXPECT_EQ(progress::GetValue(kDiscount), 0.0f);
  const std::string other = "game.cvar.progress.utility.magnet.radius";
  EXPECT_EQ(progress::GetValue(other), 0.0f);
  std::vector<std::string> unknown;
  for (const auto& record : log.AtLevel(logging::kWarn)) {
    if (record.message.rfind("invalid upgrade id", 0) == 0) unknown.push_back(record.message);
  }
  EXPECT_EQ(unknown, std::vector<std::string>{"invalid upgrade id '" + other + "'"});
}

TEST_F(Progress, TheUpgradeRecordFollowsTheOwnedLevels) {
  using statsystem::GlobalModifiers;
  // The record is the whole program's: the suites after this one find it as it started.
  const auto started = GlobalModifiers::progressUpgradeStats.Get();
  UseFile(test::ReadWholeFile(test::SourceDir() / "assets/config/progress.toml"));
  test::LogCapture log;
  GlobalModifiers::UpdateProgressUpgradeStats();
  auto stats = GlobalModifiers::progressUpgradeStats.Get();
  // Nothing bought: (0, 0, 0, 1, 1, 0, 0), and the shipped file has every
  // utility upgrade the record reads.
  EXPECT_EQ(stats.maxHealth, 0.0f);
  EXPECT_EQ(stats.healorbMultiply, 1.0f);
  EXPECT_EQ(stats.merchantDiscount, 1.0f);
  EXPECT_TRUE(log.AtLevel(30000).empty());
  Own(kHealth, 4);
  Own(kDiscount, 3);
  GlobalModifiers::UpdateProgressUpgradeStats();
  stats = GlobalModifiers::progressUpgradeStats.Get();
  EXPECT_FLOAT_EQ(stats.maxHealth, 50.0f);  // 10 + 10 + 10 + 20
  EXPECT_FLOAT_EQ(stats.merchantDiscount, 0.85f);
  // A discount beyond 100 % is a factor below 0, as the formula gives it (the
  // merchants' prices go no lower than 0).
  UseFile(Upgrade(kDiscount, "maxLevel = 3") + Tier(kDiscount, 0.5f, 1, 0));
  GlobalModifiers::UpdateProgressUpgradeStats();
  EXPECT_EQ(GlobalModifiers::progressUpgradeStats.Get().merchantDiscount, -0.5f);
  GlobalModifiers::progressUpgradeStats.SetBase(started);
}

}  // namespace
}  // namespace vantorq
