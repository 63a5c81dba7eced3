#include "game/mechanics/drops/spawntable.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "errorchain.h"
#include "logcapture.h"
#include "util/random/easyrandom.h"

namespace vantorq {
namespace {

using Chain = std::vector<std::string>;

SpawnTableSet Load(const std::string& text) {
  SpawnTableSet set;
  SpawnTableLoader::LoadText(set, text);
  return set;
}

TEST(SpawnTable, DecomposesTheFourFormsAndNothingElse) {
  struct Row {
    std::string text;
    bool ok;
    int count;
    std::string name;
    unsigned weight;
  };
  const Row table[] = {
      {"3 coin 10", true, 3, "coin", 10},
      {"3 coin", true, 3, "coin", 1},
      {"coin 10", true, 1, "coin", 10},
      {"coin", true, 1, "coin", 1},
      {"0 coin 0", true, 0, "coin", 0},
      {"-2 coin +4", true, -2, "coin", 4},
      {"(gems) 3", true, 1, "(gems)", 3},
      {"3 coin 10 x", false, 0, "", 0},
      {"coin ", false, 0, "", 0},
      {"3 coin 10 ", false, 0, "", 0},
      {"coin 10 20", false, 0, "", 0},
      {"3 coin 99999999999", false, 0, "", 0},
      {"1000 coin 2", true, 1000, "coin", 2},
  };
  for (const auto& row : table) {
    if (row.ok) {
      const SpawnTableEntry entry = SpawnTableLoader::DecomposeItemString(row.text);
      EXPECT_EQ(entry.count, row.count) << row.text;
      EXPECT_EQ(entry.name, row.name) << row.text;
      EXPECT_EQ(entry.weight, row.weight) << row.text;
    } else {
      EXPECT_EQ(test::ErrorChainOf([&] { SpawnTableLoader::DecomposeItemString(row.text); }),
                Chain{"unable to parse drop table list entry '" + row.text + "'"})
          << row.text;
    }
  }
}

TEST(SpawnTable, LoadsListsSortedByWeightAndMarksReferences) {
  const SpawnTableSet set = Load(R"(
[gems]
list = ["Gem"]
[chest]
list = ["5 coin 1", "(gems) 3", "Potion 3", "2 Key 7"]
other = 5
)");
  const auto& chest = set.at("chest");
  ASSERT_EQ(chest.size(), 4u);
  // Heaviest first; equal weights keep the file's order.
  EXPECT_EQ(chest[0].name, "Key");
  EXPECT_EQ(chest[1].name, "(gems)");
  EXPECT_TRUE(chest[1].isReference);
  EXPECT_EQ(chest[2].name, "Potion");
  EXPECT_FALSE(chest[2].isReference);
  EXPECT_EQ(chest[3].count, 5);
  EXPECT_EQ(GetTableReferenceName("(gems)"), "gems");
  EXPECT_EQ(GetSpawnTableItemNames(set, "chest"),
            (std::unordered_set<std::string>{"Key", "Gem", "Potion", "coin"}));
}

TEST(SpawnTable, MalformedTablesNameTheTableAndTheEntry) {
  const std::pair<std::string, Chain> table[] = {
      // A list that is not one of texts reads as missing.
      {"[t]\nlist = [3, 4]\n",
       {"unable to compile spawntable, missing 'list' property for table 't'"}},
      {"[t]\nentries = [\"coin\"]\n",
       {"unable to compile spawntable, missing 'list' property for table 't'"}},
      {"[t]\nlist = \"Gem\"\n",
       {"unable to compile spawntable, missing 'list' property for table 't'"}},
      {"t = 3\n", {"unable to compile spawntable, missing 'list' property for table 't'"}},
      {"[t]\nlist = [\"coin\", \"\"]\n",
       {"unable to compile spawntable, item name cannot be empty at table 't'"}},
      {"[t]\nlist = [\"(gems\"]\n",
       {"unable to compile spawntable, item not parsable at table 't'",
        "unable to compile spawntable, table reference has incomplete braces '()' for item "
        "'(gems'"}},
      {"[t]\nlist = [\"2 gems) 4\"]\n",
       {"unable to compile spawntable, item not parsable at table 't'",
        "unable to compile spawntable, table reference has incomplete braces '()' for item "
        "'gems)'"}},
      {"[t]\nlist = [\"()\"]\n",
       {"unable to compile spawntable, item not parsable at table 't'",
        "unable to compile spawntable, table reference without a table name"}},
      {"[t]\nlist = [\"coin x y z\"]\n",
       {"unable to compile spawntable, item not parsable at table 't'",
        "unable to parse drop table list entry 'coin x y z'"}},
      {"[t]\nlist = [\"coin -1\"]\n",
       {"unable to compile spawntable, item not parsable at table 't'",
        "negative weight -1 in 'coin -1'"}},
      // Each counted item is made at once: such a count would never end.
      {"[t]\nlist = [\"2147483647 coin\"]\n",
       {"unable to compile spawntable, item not parsable at table 't'",
        "count 2147483647 beyond 1000 in '2147483647 coin'"}},
      {"[t]\nlist = [\"1001 coin 2\"]\n",
       {"unable to compile spawntable, item not parsable at table 't'",
        "count 1001 beyond 1000 in '1001 coin 2'"}},
  };
  for (const auto& [text, chain] : table) {
    SpawnTableSet set = Load("[kept]\nlist = [\"coin\"]\n");
    EXPECT_EQ(test::ErrorChainOf([&, &text = text] { SpawnTableLoader::LoadText(set, text); }),
              chain)
        << text;
    EXPECT_EQ(set.size(), 1u) << text;  // nothing of the failed file is kept
  }
  // A table defined by an earlier file.
  SpawnTableSet set = Load("[t]\nlist = [\"coin\"]\n");
  EXPECT_EQ(test::ErrorChainOf([&] { SpawnTableLoader::LoadText(set, "[t]\nlist = [\"x\"]\n"); }),
            Chain{"spawntable 't'already defined"});
  // The parser's message follows the line, in the one error.
  const Chain bad = test::ErrorChainOf([&] { SpawnTableLoader::LoadText(set, "[t\n"); });
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_EQ(bad[0].rfind("unable to parse spawntable file, invalid toml.\n", 0), 0u);
  EXPECT_GT(bad[0].size(), std::string("unable to parse spawntable file, invalid toml.\n").size());
}

TEST(SpawnTable, ValidationFollowsReferencesAndRejectsCyclesAndEmptyLists) {
  const SpawnTableSet set = Load(R"T(
[a]
list = ["(b)", "coin"]
[b]
list = ["(c)"]
[c]
list = ["(missing)"]
[self]
list = ["coin", "(self)"]
[ring1]
list = ["(ring2)"]
[ring2]
list = ["(ring1)"]
[empty]
list = []
[uses_empty]
list = ["(empty)"]
[diamond]
list = ["(gems)", "(more_gems)"]
[more_gems]
list = ["(gems)"]
[gems]
list = ["Gem"]
)T");
  const std::pair<std::string, Chain> table[] = {
      {"a",
       {"unable to validate spawntable '(b)'", "unable to validate spawntable '(c)'",
        "unable to validate spawntable '(missing)'", "invalid spawntable 'missing'"}},
      {"nothing", {"invalid spawntable 'nothing'"}},
      {"self", {"unable to validate spawntable '(self)'", "spawntable 'self' refers to itself"}},
      {"ring1",
       {"unable to validate spawntable '(ring2)'", "unable to validate spawntable '(ring1)'",
        "spawntable 'ring1' refers to itself"}},
      {"empty", {"spawntable 'empty' has no entries"}},
      {"uses_empty",
       {"unable to validate spawntable '(empty)'", "spawntable 'empty' has no entries"}},
      {"diamond", {}},  // reaching one table twice is no cycle
  };
  for (const auto& [name, chain] : table) {
    EXPECT_EQ(
        test::ErrorChainOf([&, &name = name] { SpawnTableLoader::ValidateSpawnTable(set, name); }),
        chain)
        << name;
  }
  // Rolls and names of a set that was never validated still end.
  EXPECT_FALSE(RollSpawnTable(set, "ring1").present);
  EXPECT_FALSE(RollSpawnTable(set, "empty").present);
  EXPECT_FALSE(RollSpawnTable(set, "nothing").present);
  EXPECT_TRUE(GetSpawnTableItemNames(set, "ring1").empty());
  EXPECT_EQ(GetSpawnTableItemNames(set, "self"), (std::unordered_set<std::string>{"coin"}));
}

// Only cycles are errors of the file: a long chain of references without one
// validates and rolls. The walks over references recurse, so a chain longer
// than any hand-made file holds is refused before it could exhaust the stack.
// A table reached many ways is walked once (a ladder of 40 tables each naming
// the next twice would take 2^40 steps otherwise).
TEST(SpawnTable, LongChainsRollSharedTablesAreWalkedOnceAndOnlyHostileDepthsAreRefused) {
  std::string ladder;
  for (int i = 0; i < 40; ++i) {
    ladder += "[t" + std::to_string(i) + "]\nlist = [\"(t" + std::to_string(i + 1) + ")\", \"(t" +
              std::to_string(i + 1) + ") 2\"]\n";
  }
  ladder += "[t40]\nlist = [\"Gem\"]\n";
  const SpawnTableSet shared = Load(ladder);
  EXPECT_TRUE(
      test::ErrorChainOf([&] { SpawnTableLoader::ValidateSpawnTable(shared, "t0"); }).empty());

  const auto chainOf = [](std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      text += "[c" + std::to_string(i) + "]\nlist = [\"(c" + std::to_string(i + 1) + ")\"]\n";
    }
    return text + "[c" + std::to_string(length) + "]\nlist = [\"3 Gem\"]\n";
  };
  // 100 references, and as many as the bound allows: valid, and each roll
  // ends at the gem.
  for (const std::size_t length : {std::size_t{100}, kMaxReferenceDepth - 1}) {
    const SpawnTableSet set = Load(chainOf(length));
    EXPECT_TRUE(
        test::ErrorChainOf([&] { SpawnTableLoader::ValidateSpawnTable(set, "c0"); }).empty())
        << length;
    const SpawnTableItem item = RollSpawnTable(set, "c0");
    EXPECT_TRUE(item.present) << length;
    EXPECT_EQ(item.name, "Gem") << length;
    EXPECT_EQ(item.count, 3) << length;
    EXPECT_EQ(GetSpawnTableItemNames(set, "c0"), (std::unordered_set<std::string>{"Gem"}));
  }
  const SpawnTableSet hostile = Load(chainOf(kMaxReferenceDepth));
  const Chain error =
      test::ErrorChainOf([&] { SpawnTableLoader::ValidateSpawnTable(hostile, "c0"); });
  ASSERT_EQ(error.size(), kMaxReferenceDepth + 1);
  EXPECT_EQ(error.back(), "spawntable 'c" + std::to_string(kMaxReferenceDepth) +
                              "' is reached through more than " +
                              std::to_string(kMaxReferenceDepth) + " references");
  // A set that was never validated rolls nothing through such a chain.
  EXPECT_FALSE(RollSpawnTable(hostile, "c0").present);
  EXPECT_TRUE(RollSpawnTable(hostile, "c1").present);
}

// Counts of each (count, name) over many seeded rolls.
std::map<std::pair<int, std::string>, int> Rolls(const SpawnTableSet& set, const std::string& name,
                                                 int n) {
  random::GetThreadEngine().seed(2024);
  std::map<std::pair<int, std::string>, int> counts;
  for (int i = 0; i < n; ++i) {
    const SpawnTableItem item = RollSpawnTable(set, name);
    EXPECT_TRUE(item.present);
    ++counts[{item.count, item.name}];
  }
  return counts;
}

TEST(SpawnTable, RollsFollowTheWeights) {
  const SpawnTableSet set = Load(R"(
[gems]
list = ["4 Gem 1", "7 Ruby 1"]
[loot]
list = ["5 coin 1", "2 (gems) 3"]
[weights]
list = ["a 5", "b 3", "c 2"]
[zero]
list = ["first 0", "second 0"]
[nothing]
list = ["0 coin"]
)");
  constexpr int kRolls = 40000;
  // Within five standard deviations of n p: sqrt(n p (1 - p)) <= 100 here.
  const auto loot = Rolls(set, "loot", kRolls);
  EXPECT_EQ(loot.size(), 3u);
  EXPECT_NEAR(loot.at({5, "coin"}), kRolls / 4, 500);
  // A reference gives the referenced table's count, not its own.
  EXPECT_NEAR(loot.at({4, "Gem"}), kRolls * 3 / 8, 500);
  EXPECT_NEAR(loot.at({7, "Ruby"}), kRolls * 3 / 8, 500);
  const auto weights = Rolls(set, "weights", kRolls);
  EXPECT_NEAR(weights.at({1, "a"}), kRolls / 2, 500);
  EXPECT_NEAR(weights.at({1, "b"}), kRolls * 3 / 10, 500);
  EXPECT_NEAR(weights.at({1, "c"}), kRolls / 5, 500);
  // All weights 0: always the first entry.
  EXPECT_EQ(Rolls(set, "zero", 100),
            (std::map<std::pair<int, std::string>, int>{{{1, "first"}, 100}}));
  // Count 0 is present with nothing to create.
  EXPECT_EQ(Rolls(set, "nothing", 10),
            (std::map<std::pair<int, std::string>, int>{{{0, "coin"}, 10}}));
  // The same seed repeats the same rolls.
  EXPECT_EQ(Rolls(set, "loot", 500), Rolls(set, "loot", 500));
}

TEST(GlobalSpawnTable, LoadsAndValidatesTheShippedFile) {
  test::TempWorkdir work;
  GlobalSpawnTable::ResetForTests();
  work.WriteFile("assets/config/spawntable.toml",
                 test::ReadWholeFile(test::SourceDir() / "assets/config/spawntable.toml"));
  const SpawnTableSet& set = GlobalSpawnTable::Instance();
  EXPECT_TRUE(RollSpawnTable(set, "chest_common").present);
  EXPECT_TRUE(GetSpawnTableItemNames(set, "chest_common").count("Gem"));
  GlobalSpawnTable::ResetForTests();
}

TEST(GlobalSpawnTable, AFailedLoadNamesTheFileAndIsTriedAgain) {
  test::TempWorkdir work;
  GlobalSpawnTable::ResetForTests();
  work.WriteFile("assets/config/spawntable.toml", "[a]\nlist = [\"(b)\"]\n");
  EXPECT_EQ(test::ErrorChainOf([] { GlobalSpawnTable::Instance(); }),
            (Chain{"unable to load droptable defintions from 'assets/config/spawntable.toml'",
                   "unable to validate spawntable '(b)'", "invalid spawntable 'b'"}));
  work.WriteFile("assets/config/spawntable.toml", "[a]\nlist = [\"(b)\"]\n[b]\nlist = [\"x\"]\n");
  EXPECT_EQ(GlobalSpawnTable::Instance().size(), 2u);
  GlobalSpawnTable::ResetForTests();
}

}  // namespace
}  // namespace vantorq
