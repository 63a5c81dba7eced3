/*
 * Checks the group lookup, GroupAccepts and the role name map against values written out by hand.
 * A group lists the roles that a filter lets through, and the empty one means no restriction, so a
 * misspelt group name widens a filter instead of blocking it.
 */
#include "physics/fixturegroups.h"

#include <gtest/gtest.h>

namespace vantorq::physics {
namespace {

TEST(FixtureGroups, HoldExactlyTheirMembers) {
  using F = FixtureID;
  const std::pair<const char*, FixtureGroup> table[] = {
      {"empty", {}},
      {"takesDamage", {F::ACTOR, F::NPC, F::DESTROYABLE_OBJECT, F::NPC_BULLET}},
      {"takesDamageNotActor", {F::NPC, F::DESTROYABLE_OBJECT, F::NPC_BULLET}},
      {"wall", {F::WALL}},
      {"sensor", {F::SENSOR_LEFT, F::SENSOR_TOP, F::SENSOR_RIGHT, F::SENSOR_BOTTOM}},
      {"someObjectType", {F::OBJECT, F::TRIGGER, F::JUMPER}},
      {"bullet", {F::BULLET, F::NPC_BULLET}},
      {"actor", {F::ACTOR}},
      {"knockbackAble", {F::ACTOR, F::NPC}},
      {"npc", {F::NPC}},
  };
  for (const auto& [name, members] : table) EXPECT_EQ(GetFixtureGroup(name), members) << name;
  // The addresses match, so the lookup hands out the shared group itself and not a copy.
  EXPECT_EQ(&GetFixtureGroup("wall"), &fixturegroups::wall);
  // Roles with similar names must stay outside these groups.
  EXPECT_FALSE(GroupAccepts(fixturegroups::sensor, F::SENSOR_LEFT_BOTTOM));
  EXPECT_FALSE(GroupAccepts(fixturegroups::someObjectType, F::OBJECT_SENSOR));
}

TEST(FixtureGroups, AnyOtherNameGivesTheEmptyGroupWhichAcceptsEverything) {
  for (const char* name : {"", "walls", "Wall", " wall", "wall ", "NPC", "unknown"}) {
    EXPECT_EQ(&GetFixtureGroup(name), &fixturegroups::empty) << "'" << name << "'";
  }
  for (const auto& [name, id] : FixtureIDNameMap()) {
    EXPECT_TRUE(GroupAccepts(GetFixtureGroup("nonsense"), id)) << name;
  }
}

TEST(FixtureIDNames, PairEveryRoleWithItsNumber) {
  const auto& names = FixtureIDNameMap();
  EXPECT_EQ(names.size(), 33u);
  EXPECT_EQ(names.at("UNUSED"), FixtureID::UNUSED);
  // The numbers are pinned as well as the names, so a new role that shifts these values fails
  // here.
  EXPECT_EQ(static_cast<int>(names.at("NPC_BULLET")), 7);
  EXPECT_EQ(static_cast<int>(names.at("SENSOR_BOTTOM_MIDDLE")), 31);
}

}  // namespace
}  // namespace vantorq::physics
