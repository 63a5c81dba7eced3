/*
 * Checks how a semicolon-separated table becomes one bit mask per collision layer, and how fixture
 * role and group names are looked up. The tests build CollisionFilters straight from text, then
 * read the masks back with GetMask for one layer or Masks for the whole map. A table whose shape
 * is wrong throws from the constructor, while a layer the table leaves out gets mask 0.
 */
#include "physics/collisionlayers.h"

#include <gtest/gtest.h>

#include <string>

#include "common/platform/runtimeerror.h"
#include "logcapture.h"
#include "physics/fixturegroups.h"
#include "physics/fixtureid.h"

namespace vantorq {
namespace {

std::uint32_t Bit(CollisionLayers layer) { return static_cast<std::uint32_t>(layer); }

// A mask holds the bits of the layers that its owner meets. Wall is 1 and Actor is 4, so an x
// where they cross gives Wall 4 and Actor 1, while an x in both diagonal cells gives Wall 1 and
// Actor 4.
struct TableCase {
  const char* name;
  std::string text;
  std::uint32_t wallMask;
  std::uint32_t actorMask;
};

class CollisionTableTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(CollisionTableTest, MasksComeFromEitherTriangle) {
  CollisionFilters filters(GetParam().text);
  EXPECT_EQ(filters.GetMask(CollisionLayers::Wall), GetParam().wallMask);
  EXPECT_EQ(filters.GetMask(CollisionLayers::Actor), GetParam().actorMask);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, CollisionTableTest,
    ::testing::Values(TableCase{"example", ";Wall;Actor\nWall;;x\nActor;;", 4, 1},
                      TableCase{"crlf", ";Wall;Actor\r\nWall;;x\r\nActor;;\r\n", 4, 1},
                      TableCase{"lowerTriangle", ";Wall;Actor\nWall;;\nActor;x;\n", 4, 1},
                      TableCase{"upperCaseX", ";Wall;Actor\nWall;;X\nActor;;", 0, 0},
                      TableCase{"blankBesideX", ";Wall;Actor\nWall;;x \nActor;;", 0, 0},
                      TableCase{"selfCollision", ";Wall;Actor\nWall;x;\nActor;;x", 1, 4},
                      TableCase{"unknownHeader", ";Wall;Nope\nWall;;x\nNope;;", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CollisionTable, RaggedTablesFailWithTheTableError) {
  // The first text has a row of four cells under a header of three; the second has two layer rows
  // under a header naming one.
  for (const std::string text : {";Wall;Actor\nWall;;x;\nActor;;", ";Wall\nWall;\nActor;;"}) {
    try {
      CollisionFilters filters(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const RuntimeError& error) {
      EXPECT_STREQ(error.what(), "invalid collision file, row and columns must match");
    }
  }
}

TEST(CollisionTable, ShortTableWarnsAndAMissingLayerNeverCollides) {
  test::LogCapture log;
  CollisionFilters filters(";Wall\nWall;x");
  EXPECT_TRUE(log.Contains("possible corruption of collision file, check size [lines: 2]"));
  EXPECT_EQ(filters.GetMask(CollisionLayers::Wall), 1u);
  EXPECT_EQ(filters.GetMask(CollisionLayers::Shells), 0u);
  // The layer has an entry of its own, so the 0 above is a stored mask and not just a failed
  // lookup.
  EXPECT_EQ(filters.Masks().count(Bit(CollisionLayers::Shells)), 1u);
}

TEST(CollisionTable, TheShippedTableNamesEveryLayerSymmetrically) {
  const std::string text =
      test::ReadWholeFile(test::SourceDir() / "assets/config/collisiontable.csv");
  CollisionFilters filters(text);
  for (const auto& [name, layer] : CollisionLayersNameMap()) {
    if (layer == CollisionLayers::Unused) continue;
    EXPECT_EQ(filters.Masks().count(Bit(layer)), 1u) << name;
    for (const auto& [otherName, other] : CollisionLayersNameMap()) {
      // Unused is skipped in the outer loop only, so it still takes part here as a partner.
      const bool ab = (filters.GetMask(layer) & Bit(other)) != 0;
      const bool ba = (filters.GetMask(other) & Bit(layer)) != 0;
      EXPECT_EQ(ab, ba) << name << " / " << otherName;
    }
  }
}

TEST(FixtureNames, UnknownRoleIsSilentlyWallAndGroupsAreExact) {
  test::LogCapture log;
  EXPECT_EQ(FixtureIDFromText("Bullet"), FixtureID::WALL);
  EXPECT_TRUE(log.Records().empty());
  EXPECT_EQ(FixtureIDFromText("BULLET"), FixtureID::BULLET);
  // One letter in the wrong case is enough to get the empty group.
  EXPECT_TRUE(physics::GetFixtureGroup("takesdamage").empty());
  EXPECT_EQ(physics::GetFixtureGroup("takesDamage").size(), 4u);
}

}  // namespace
}  // namespace vantorq
