#include "game/mechanics/fightsystem/dmgsolver.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "logcapture.h"
#include "util/random/easyrandom.h"

namespace vantorq::statsystem {
namespace {

// The crit roll of every case comes from a reseeded engine: a threshold of 1
// always crits, one of 0 only on a draw of exactly 0, which this seed's first
// output is not.
void ReseedRoll() { random::GetThreadEngine().seed(42); }

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct SolverCase {
  const char* name;
  float damage;
  AttackStats attack;
  DefenseStats defense;
  DamageResult expected;
};

AttackStats Attack(std::initializer_list<std::pair<float AttackStats::*, float>> fields,
                   bool ignoreArmor = false, bool ignoreDefense = false) {
  AttackStats stats;
  for (auto [field, value] : fields) stats.*field = value;
  stats.ignoreArmor = ignoreArmor;
  stats.ignoreDefense = ignoreDefense;
  return stats;
}

DefenseStats Defense(std::initializer_list<std::pair<float DefenseStats::*, float>> fields) {
  DefenseStats stats;
  for (auto [field, value] : fields) stats.*field = value;
  return stats;
}

// {base, crit, armor, piercing, attackMultiplier, defenseMultiplier, additional, damage}
const SolverCase kCases[] = {
    {"neutral, crit part of a zero chance is 0", 10, {}, {}, {10, 0, 0, 0, 0, 0, 0, 10}},
    {"crit with reduced crit damage",
     10,
     Attack({{&AttackStats::critChance, 1}, {&AttackStats::critDamageMultiplier, 2}}),
     Defense({{&DefenseStats::critDamageReduction, 0.5f}}),
     {10, 5, 0, 0, 0, 0, 0, 15}},
    {"crit chance fully reduced",
     10,
     Attack({{&AttackStats::critChance, 1}, {&AttackStats::critDamageMultiplier, 2}}),
     Defense({{&DefenseStats::critChanceReduction, 1}}),
     {10, 0, 0, 0, 0, 0, 0, 10}},
    {"100 armour halves",
     10,
     {},
     Defense({{&DefenseStats::armor, 100}}),
     {10, 0, -5, 0, 0, 0, 0, 5}},
    {"full piercing gives the loss back",
     10,
     Attack({{&AttackStats::piercing, 1}}),
     Defense({{&DefenseStats::armor, 100}}),
     {10, 0, -5, 5, 0, 0, 0, 10}},
    {"piercing reduction cancels piercing",
     10,
     Attack({{&AttackStats::piercing, 1}}),
     Defense({{&DefenseStats::armor, 100}, {&DefenseStats::piercingReduction, 1}}),
     {10, 0, -5, 0, 0, 0, 0, 5}},
    {"penetration above the armour",
     10,
     Attack({{&AttackStats::armorPenetration, 150}}),
     Defense({{&DefenseStats::armor, 100}}),
     {10, 0, 0, 0, 0, 0, 0, 10}},
    {"negative armour raises nothing",
     10,
     {},
     Defense({{&DefenseStats::armor, -50}}),
     {10, 0, 0, 0, 0, 0, 0, 10}},
    {"armour reduction and multiplier",
     10,
     Attack({{&AttackStats::armorReduction, 0.5f}}),
     Defense({{&DefenseStats::armor, 100}, {&DefenseStats::armorMultiplier, 2}}),
     {10, 0, -5, 0, 0, 0, 0, 5}},
    {"ignore armour keeps the defender's factor",
     10,
     Attack({{&AttackStats::piercing, 1}}, true),
     Defense({{&DefenseStats::armor, 100}, {&DefenseStats::damageReduction, 0.5f}}),
     {10, 0, 0, 0, 0, -5, 0, 5}},
    {"ignore defence skips the defender's factor",
     10,
     Attack({}, false, true),
     Defense({{&DefenseStats::armor, 100}, {&DefenseStats::damageReduction, 0.5f}}),
     {10, 0, 0, 0, 0, 0, 0, 10}},
    {"both multipliers taken on the damage after piercing",
     10,
     Attack({{&AttackStats::damageMultiplier, 2}}),
     Defense({{&DefenseStats::damageReduction, 0.5f}}),
     {10, 0, 0, 0, 10, -5, 0, 10}},
    {"zero damage reduction",
     10,
     Attack({{&AttackStats::damageMultiplier, 3}, {&AttackStats::additionalDamage, 5}}),
     Defense({{&DefenseStats::damageReduction, 0}}),
     {10, 0, 0, 0, 30, -15, 5, 0}},
    {"additional damage on zero",
     0,
     Attack({{&AttackStats::additionalDamage, 4}}),
     {},
     {0, 0, 0, 0, 0, 0, 4, 4}},
    {"crit chance above 1 is clamped",
     10,
     Attack({{&AttackStats::critChance, 3}, {&AttackStats::critDamageMultiplier, 2}}),
     {},
     {10, 10, 0, 0, 0, 0, 0, 20}},
    {"negative crit chance is clamped",
     10,
     Attack({{&AttackStats::critChance, -1}, {&AttackStats::critDamageMultiplier, 2}}),
     {},
     {10, 0, 0, 0, 0, 0, 0, 10}},
    {"NaN stats go to their low bound",
     10,
     Attack({{&AttackStats::damageMultiplier, kNaN}, {&AttackStats::piercing, kNaN}}),
     Defense({{&DefenseStats::armorMultiplier, kNaN}, {&DefenseStats::armor, 100}}),
     {10, 0, 0, 0, -10, 0, 0, 0}},
    {"infinite armour takes everything",
     10,
     {},
     Defense({{&DefenseStats::armor, kInf}}),
     {10, 0, -10, 0, 0, 0, 0, 0}},
    // Refused: the whole result is 0.
    {"NaN damage", kNaN, {}, {}, {}},
    {"infinite damage", kInf, {}, {}, {}},
    {"NaN additional damage", 10, Attack({{&AttackStats::additionalDamage, kNaN}}), {}, {}},
    {"overflowing multiplier", 1e30f, Attack({{&AttackStats::damageMultiplier, kInf}}), {}, {}},
};

TEST(SolveDamage, WorkedCases) {
  for (const auto& c : kCases) {
    ReseedRoll();
    const DamageResult r = SolveDamage(c.damage, c.attack, c.defense);
    const float got[] = {r.baseDamage,
                         r.critDamage,
                         r.armorDamage,
                         r.piercingDamage,
                         r.attackMultiplierDamage,
                         r.defenseMultiplierDamage,
                         r.additionalDamage,
                         r.damage};
    const float want[] = {c.expected.baseDamage,
                          c.expected.critDamage,
                          c.expected.armorDamage,
                          c.expected.piercingDamage,
                          c.expected.attackMultiplierDamage,
                          c.expected.defenseMultiplierDamage,
                          c.expected.additionalDamage,
                          c.expected.damage};
    for (int i = 0; i < 8; ++i) {
      EXPECT_FLOAT_EQ(got[i], want[i]) << c.name << ", field " << i;
    }
  }
}

TEST(SolveDamage, TheCritRollComparesTheThresholdWithOneDraw) {
  const AttackStats attack =
      Attack({{&AttackStats::critChance, 0.5f}, {&AttackStats::critDamageMultiplier, 3}});
  random::GetThreadEngine().seed(1234);
  int crits = 0;
  constexpr int kRolls = 20000;
  for (int i = 0; i < kRolls; ++i) {
    if (SolveDamage(10, attack, {}).critDamage > 0) ++crits;
  }
  // Half of the hits, within five standard deviations (~354).
  EXPECT_NEAR(crits, kRolls / 2, 354);
  // The same seed gives the same hits.
  random::GetThreadEngine().seed(99);
  std::vector<float> first;
  for (int i = 0; i < 50; ++i) first.push_back(SolveDamage(10, attack, {}).damage);
  random::GetThreadEngine().seed(99);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(SolveDamage(10, attack, {}).damage, first[i]);
}

TEST(SolveDamage, ReportsACritMultiplierBelowOneAndGoesOn) {
  test::LogCapture log;
  ReseedRoll();
  const auto result = SolveDamage(
      10, Attack({{&AttackStats::critChance, 1}, {&AttackStats::critDamageMultiplier, 0.5f}}), {});
  EXPECT_FLOAT_EQ(result.critDamage, -5.0f);
  EXPECT_FLOAT_EQ(result.damage, 5.0f);
  EXPECT_TRUE(log.Contains("Assertion 'attack.critDamageMultiplier >= 1' failed in "));
  EXPECT_TRUE(log.Contains(": invalid crit damage multiplier"));
  EXPECT_EQ(log.Count("Assertion"), 1u);  // the clamps keep every other check quiet
}

TEST(SolveDamage, RefusedHitsAreReported) {
  test::LogCapture log;
  SolveDamage(kNaN, {}, {});
  EXPECT_TRUE(log.Contains("[damage] refusing a hit with non-finite values"));
}

TEST(SolveDamage, IsNormalizedIncludesBothEnds) {
  EXPECT_TRUE(detail::IsNormalized(0.0f));
  EXPECT_TRUE(detail::IsNormalized(1.0f));
  EXPECT_FALSE(detail::IsNormalized(-0.001f));
  EXPECT_FALSE(detail::IsNormalized(1.001f));
  EXPECT_FALSE(detail::IsNormalized(kNaN));
}

}  // namespace
}  // namespace vantorq::statsystem
