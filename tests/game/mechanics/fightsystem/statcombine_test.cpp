/*
 * Checks how two attack or defense records are joined into one. Two fields in each kind of record
 * multiply when the second record holds factors and add when it holds bonuses; the other numbers
 * add either way, and a flag set on one side stays set. The tables list each number's expected
 * result under both kinds, and the last test pins the record that is neutral for each.
 */
#include "game/mechanics/fightsystem/statcombine.h"

#include <gtest/gtest.h>

namespace vantorq::statsystem {
namespace {

// Every field distinct, so that a field joined from the wrong side or with
// the wrong operation shows.
AttackStats FirstAttack() { return {1.0f, 2.0f, 3.0f, 0.25f, 1.5f, 2.0f, 7.0f, false, true}; }
// The values go in by position, so swapping two float fields in the record would shift them
// without a compile error.
AttackStats SecondAttack() { return {10.0f, 20.0f, 30.0f, 0.5f, 3.0f, 0.5f, 70.0f, true, false}; }
DefenseStats FirstDefense() { return {4.0f, 1.5f, 0.25f, 0.125f, 0.5f, 2.0f}; }
DefenseStats SecondDefense() { return {40.0f, 2.0f, 0.5f, 0.25f, 1.0f, 0.25f}; }

struct AttackRow {
  const char* field;
  // Picks the field to read, so one loop can check it in both joined records.
  float AttackStats::*member;
  float factors;  // joined as a record of factors
  float bonuses;  // joined as a record of bonuses
};

TEST(StatCombine, AttackFieldsAddOrMultiplyByTheSecondRecordsKind) {
  // damageMultiplier depends on the kind: 2 * 0.5 = 1 as factors, 2 + 0.5 = 2.5 as bonuses.
  // armorPenetration is 1 + 10 = 11 under both.
  const AttackRow rows[] = {
      {"armorPenetration", &AttackStats::armorPenetration, 11.0f, 11.0f},
      {"armorReduction", &AttackStats::armorReduction, 22.0f, 22.0f},
      {"piercing", &AttackStats::piercing, 33.0f, 33.0f},
      {"critChance", &AttackStats::critChance, 0.75f, 0.75f},
      {"critDamageMultiplier", &AttackStats::critDamageMultiplier, 4.5f, 4.5f},
      {"damageMultiplier", &AttackStats::damageMultiplier, 1.0f, 2.5f},
      {"additionalDamage", &AttackStats::additionalDamage, 77.0f, 77.0f},
  };
  const AttackStats factors = CombineStats(FirstAttack(), SecondAttack(), StatJoin::Factors);
  const AttackStats bonuses = CombineStats(FirstAttack(), SecondAttack(), StatJoin::Bonuses);
  for (const AttackRow& row : rows) {
    SCOPED_TRACE(row.field);
    EXPECT_FLOAT_EQ(factors.*row.member, row.factors);
    EXPECT_FLOAT_EQ(bonuses.*row.member, row.bonuses);
  }
  // 1.5 x 3 and 1.5 + 3 agree above; a second pair tells them apart.
  AttackStats crit = FirstAttack();
  crit.critDamageMultiplier = 2.0f;
  AttackStats more = SecondAttack();
  more.critDamageMultiplier = 4.0f;
  // 2 * 4 = 8 here, against 2 + 4 = 6 below.
  EXPECT_FLOAT_EQ(CombineStats(crit, more, StatJoin::Factors).critDamageMultiplier, 8.0f);
  EXPECT_FLOAT_EQ(CombineStats(crit, more, StatJoin::Bonuses).critDamageMultiplier, 6.0f);
}

TEST(StatCombine, AFlagSetOnEitherSideStaysSet) {
  const struct {
    bool first;
    bool second;
    bool joined;
  } rows[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
  // The kind must not matter to flags, so all four input pairs run under both.
  for (const StatJoin join : {StatJoin::Factors, StatJoin::Bonuses}) {
    for (const auto& row : rows) {
      AttackStats a;
      AttackStats b;
      a.ignoreArmor = a.ignoreDefense = row.first;
      b.ignoreArmor = b.ignoreDefense = row.second;
      const AttackStats c = CombineStats(a, b, join);
      EXPECT_EQ(c.ignoreArmor, row.joined) << row.first << row.second;
      EXPECT_EQ(c.ignoreDefense, row.joined) << row.first << row.second;
    }
  }
}

TEST(StatCombine, DefenseFieldsAddOrMultiplyByTheSecondRecordsKind) {
  // armorMultiplier gives 1.5 * 2 = 3 or 1.5 + 2 = 3.5, and damageReduction 2 * 0.25 = 0.5 or 2 +
  // 0.25 = 2.25. critDamageReduction adds under both kinds: 0.5 + 1 = 1.5.
  const struct {
    const char* field;
    float DefenseStats::*member;
    float factors;
    float bonuses;
  } rows[] = {
      {"armor", &DefenseStats::armor, 44.0f, 44.0f},
      {"armorMultiplier", &DefenseStats::armorMultiplier, 3.0f, 3.5f},
      {"piercingReduction", &DefenseStats::piercingReduction, 0.75f, 0.75f},
      {"critChanceReduction", &DefenseStats::critChanceReduction, 0.375f, 0.375f},
      {"critDamageReduction", &DefenseStats::critDamageReduction, 1.5f, 1.5f},
      {"damageReduction", &DefenseStats::damageReduction, 0.5f, 2.25f},
  };
  const DefenseStats factors = CombineStats(FirstDefense(), SecondDefense(), StatJoin::Factors);
  const DefenseStats bonuses = CombineStats(FirstDefense(), SecondDefense(), StatJoin::Bonuses);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.field);
    EXPECT_FLOAT_EQ(factors.*row.member, row.factors);
    EXPECT_FLOAT_EQ(bonuses.*row.member, row.bonuses);
  }
}

// The neutral records change nothing: a default record joined as factors, a
// zero record joined as bonuses.
TEST(StatCombine, NeutralRecordsChangeNothing) {
  const AttackStats a = FirstAttack();
  // Zeros are neutral only as bonuses; as factors they would turn the damageMultiplier of 2 into
  // 0. A default record is neutral as factors because its multipliers are 1, and as bonuses it
  // would raise that 2 to 3.
  const AttackStats zero{0, 0, 0, 0, 0, 0, 0, false, false};
  for (const AttackStats& c : {CombineStats(a, AttackStats{}, StatJoin::Factors),
                               CombineStats(a, zero, StatJoin::Bonuses)}) {
    EXPECT_FLOAT_EQ(c.armorPenetration, a.armorPenetration);
    EXPECT_FLOAT_EQ(c.critDamageMultiplier, a.critDamageMultiplier);
    EXPECT_FLOAT_EQ(c.damageMultiplier, a.damageMultiplier);
    EXPECT_FLOAT_EQ(c.additionalDamage, a.additionalDamage);
    EXPECT_EQ(c.ignoreDefense, a.ignoreDefense);
  }
}

}  // namespace
}  // namespace vantorq::statsystem
