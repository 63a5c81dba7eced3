// Worlds laid out over small generated maps whose lengths are whole hundreds
// of pixels (tiles of 100 px), from world descriptions written in each test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <pcg_random.hpp>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/log/log.h"
#include "errorchain.h"
#include "levelwriter.h"
#include "logcapture.h"
#include "scenebuilders/biotope/layouter/biotopelayouter.h"

namespace vantorq::biotope::layout {
namespace {

using Paths = std::vector<std::string>;
using parser::WorldDefinition;

class Layout : public ::testing::Test {
 protected:
  // `tiles` tiles of 100 px in a row, `rows` tiles high.
  void Map(const std::string& path, int tiles, int rows = 1, int tileSize = 100) const {
    test::TestMap map;
    map.width = tiles;
    map.height = rows;
    map.tileSize = tileSize;
    map.tilesetImage.clear();
    dir.WriteFile(path, test::MapText(map));
  }

  void Parse(const std::string& toml) {
    std::istringstream in(toml);
    parser = std::make_unique<BiotopeWorldParser>(in);
  }

  WorldDefinition Definition(const std::string& name) const {
    for (const auto& world : parser->GetWorldDefinitions()) {
      if (world.name == name) return world;
    }
    ADD_FAILURE() << "no world " << name;
    return {};
  }

  World Build(const WorldDefinition& definition) {
    BiotopeLayouter layouter(*parser, definition, store);
    return layouter.BuildWorld();
  }

  World Build(const std::string& toml, std::optional<std::uint64_t> seed = std::nullopt) {
    Parse(toml);
    WorldDefinition definition = Definition("w");
    if (seed) definition.seed = *seed;
    return Build(definition);
  }

  // The paths in play order; every offset checked against the lengths before.
  static Paths PathsOf(const World& world) {
    Paths paths;
    std::int32_t x = 0;
    std::int32_t height = 0;
    for (const WorldMap& entry : world.maps) {
      EXPECT_EQ(entry.offset, glm::ivec2(x, 0)) << entry.path;
      EXPECT_EQ(entry.map->path, entry.path);
      x += static_cast<std::int32_t>(MapLength(*entry.map));
      height = std::max(height, static_cast<std::int32_t>(MapHeight(*entry.map)));
      paths.push_back(entry.path);
    }
    EXPECT_EQ(world.length, x);
    EXPECT_EQ(world.height, height);
    return paths;
  }

  test::TempWorkdir dir;
  test::LogCapture log;
  std::unique_ptr<BiotopeWorldParser> parser;
  TmxStore store;
};

// Four maps of one random biotope, all taken (no target): the draws are the
// three picks among 4, 3 and 2 remaining maps.
constexpr const char* kShuffle = R"(
[[biotope]]
name = "pool"
group = "g"
type = "random"
maps = ["m/a.tmx", "m/b.tmx", "m/c.tmx", "m/d.tmx"]
[w]
seed = 7
merchantMinDist = 10
merchantMaxDist = 20
[[w.biotopes]]
biotope = "pool"
)";

TEST_F(Layout, GoldenShuffleOfOneRandomBiotope) {
  Map("m/a.tmx", 1, 1);
  Map("m/b.tmx", 2, 3);
  Map("m/c.tmx", 3, 2);
  Map("m/d.tmx", 4, 1);
  const World world = Build(kShuffle);
  const Paths golden = {"m/d.tmx", "m/a.tmx", "m/b.tmx", "m/c.tmx"};
  EXPECT_EQ(PathsOf(world), golden);
  EXPECT_EQ(world.length, 1000);
  EXPECT_EQ(world.height, 300);
  EXPECT_EQ(world.seed, 7u);
  EXPECT_EQ(world.name, "w");
  EXPECT_EQ(world.merchantMinDist, 10u);
  EXPECT_EQ(world.merchantMaxDist, 20u);

  // By hand: pcg32(7)'s outputs modulo 4, 3 and 2 pick from what is left.
  pcg32 engine(7);
  Paths left = {"m/a.tmx", "m/b.tmx", "m/c.tmx", "m/d.tmx"}, order;
  for (std::uint32_t n = 4; n >= 2; --n) {
    const std::uint32_t x = engine();
    ASSERT_NE(x, 0xFFFFFFFFu);  // the one output three would reject
    order.push_back(left[x % n]);
    left.erase(left.begin() + x % n);
  }
  order.push_back(left.front());
  EXPECT_EQ(order, golden);
}

// A run like the shipped worlds': a start, a filler of two random biotopes up
// to a boss, transitions between every two groups and at both ends.
constexpr const char* kRun = R"(
[[biotope]]
name = "start"
group = "s"
type = "linear"
maps = ["m/s.tmx"]
[[biotope]]
name = "factory"
group = "f"
type = "random"
maps = ["m/f1.tmx", "m/f2.tmx", "m/f3.tmx", "m/f4.tmx"]
[[biotope]]
name = "caverns"
group = "c"
type = "random"
maps = ["m/c1.tmx", "m/c2.tmx", "m/c3.tmx"]
[[biotope]]
name = "boss"
group = "b"
type = "linear"
maps = ["m/boss.tmx"]
[[transitions.list]]
from = ""
to = "s"
map = "m/in.tmx"
[[transitions.list]]
from = "s"
to = "f"
map = "m/sf.tmx"
[[transitions.list]]
from = "s"
to = "c"
map = "m/sc.tmx"
[[transitions.list]]
from = "f"
to = "c"
map = "m/fc.tmx"
[[transitions.list]]
from = "c"
to = "f"
map = "m/cf.tmx"
[[transitions.list]]
from = "f"
to = "b"
map = "m/fb.tmx"
[[transitions.list]]
from = "c"
to = "b"
map = "m/cb.tmx"
[[transitions.list]]
from = "s"
to = "b"
map = "m/sb.tmx"
[[transitions.list]]
from = "b"
to = ""
map = "m/out.tmx"
[w]
seed = 42
[[w.poi]]
biotope = "start"
position = 0
[[w.poi]]
biotope = "boss"
position = 1500
fill = ["fr", "cr"]
[[w.biotopes]]
biotope = "factory"
name = "fr"
minLength = 300
maxLength = 800
[[w.biotopes]]
biotope = "caverns"
name = "cr"
minLength = 200
maxLength = 600
)";

class RunLayout : public Layout {
 protected:
  RunLayout() {
    const std::pair<const char*, int> maps[] = {
        {"m/s.tmx", 2},  {"m/f1.tmx", 3}, {"m/f2.tmx", 4}, {"m/f3.tmx", 5},   {"m/f4.tmx", 6},
        {"m/c1.tmx", 2}, {"m/c2.tmx", 5}, {"m/c3.tmx", 7}, {"m/boss.tmx", 8}, {"m/in.tmx", 1},
        {"m/sf.tmx", 1}, {"m/sc.tmx", 1}, {"m/fc.tmx", 1}, {"m/cf.tmx", 1},   {"m/fb.tmx", 1},
        {"m/cb.tmx", 1}, {"m/sb.tmx", 1}, {"m/out.tmx", 1}};
    for (const auto& [path, tiles] : maps) Map(path, tiles);
  }
};

TEST_F(RunLayout, GoldenRunToTheBoss) {
  const World world = Build(kRun);
  const Paths golden = {"m/in.tmx", "m/s.tmx",  "m/sf.tmx", "m/f4.tmx",   "m/fc.tmx", "m/c2.tmx",
                        "m/cf.tmx", "m/f3.tmx", "m/fb.tmx", "m/boss.tmx", "m/out.tmx"};
  EXPECT_EQ(PathsOf(world), golden);

  // By hand, from pcg32(42)'s outputs: per filler attempt the pick between
  // the two references, the stretch's target and the index of its map.
  pcg32 engine(42);
  auto draw = [&](std::uint32_t n) {
    const std::uint32_t x = engine();
    EXPECT_LT(x / n, 0xFFFFFFFFu / n) << "no output of this run is rejected";
    return x % n;
  };
  EXPECT_EQ(draw(2), 0u);  // factory
  const std::uint32_t factory = 300 + draw(501);
  EXPECT_EQ(draw(4), 3u);    // f4, 600 px
  EXPECT_LT(factory, 600u);  // passed by one map
  EXPECT_EQ(draw(2), 1u);    // caverns: 600 of 1500
  const std::uint32_t caverns = 200 + draw(401);
  EXPECT_EQ(draw(3), 1u);  // c2, 500 px
  EXPECT_LT(caverns, 500u);
  EXPECT_EQ(draw(2), 0u);  // factory again: 1100 of 1500
  const std::uint32_t again = 300 + draw(501);
  EXPECT_EQ(draw(3), 2u);  // f3 of f1, f2, f3, 500 px
  EXPECT_LT(again, 500u);
  // 1600 is 100 past 1500, closer than the 400 before: kept, and the filler
  // is full. The boss is one linear map and takes no draw.
}

TEST_F(RunLayout, TheSameSeedGivesTheSameWorldAThousandTimesOver) {
  Parse(kRun);
  WorldDefinition definition = Definition("w");
  auto run = [&] {
    std::vector<Paths> layouts;
    for (std::uint64_t seed = 1; seed <= 1000; ++seed) {
      definition.seed = seed;
      const World world = Build(definition);
      Paths paths;
      for (const WorldMap& entry : world.maps) {
        paths.push_back(entry.path + "@" + std::to_string(entry.offset.x));
      }
      layouts.push_back(std::move(paths));
    }
    return layouts;
  };
  const auto first = run();
  const auto second = run();
  EXPECT_EQ(first, second);
  // And the seeds lead somewhere: many different runs.
  EXPECT_GT(std::set<Paths>(first.begin(), first.end()).size(), 20u);
}

TEST_F(RunLayout, SeedZeroDrawsASeedThatReproducesTheLayout) {
  const World drawn = Build(kRun, 0);
  EXPECT_NE(drawn.seed, 0u);
  EXPECT_EQ(drawn.seed >> 63, 0u);
  EXPECT_TRUE(
      log.Contains("[worldgen] generating world 'w' with seed: " + std::to_string(drawn.seed)));
  const World again = Build(kRun, drawn.seed);
  EXPECT_EQ(PathsOf(again), PathsOf(drawn));
  // Another load draws another seed.
  EXPECT_NE(Build(kRun, 0).seed, drawn.seed);
}

// Two linear biotopes of 600 px maps and one of 100 px.
constexpr const char* kLengths = R"(
[[biotope]]
name = "six"
group = "g"
type = "linear"
maps = ["m/6a.tmx", "m/6b.tmx", "m/6c.tmx"]
[[biotope]]
name = "shuffled"
group = "g"
type = "random"
maps = ["m/6a.tmx", "m/6b.tmx", "m/6c.tmx"]
[[transitions.list]]
from = ""
to = "g"
map = "m/in.tmx"
[[transitions.list]]
from = "g"
to = ""
map = "m/out.tmx"
[w]
seed = 3
[[w.biotopes]]
biotope = "six"
minLength = MIN
maxLength = MAX
[linear_all]
[[linear_all.biotopes]]
biotope = "six"
[random_all]
seed = 5
[[random_all.biotopes]]
biotope = "shuffled"
)";

std::string WithBounds(const std::string& text, const std::string& min, const std::string& max) {
  std::string out = text;
  out.replace(out.find("MIN"), 3, min);
  out.replace(out.find("MAX"), 3, max);
  return out;
}

class LengthLayout : public Layout {
 protected:
  LengthLayout() {
    for (const char* path : {"m/6a.tmx", "m/6b.tmx", "m/6c.tmx"}) Map(path, 6);
    Map("m/in.tmx", 1);
    Map("m/out.tmx", 1);
  }
};

TEST_F(LengthLayout, AStretchEndsWithTheMapThatCarriesItPastItsTarget) {
  // Target 1000 of 600 px maps: one map is not enough, two pass it.
  EXPECT_EQ(PathsOf(Build(WithBounds(kLengths, "1000", "1000"))), (Paths{"m/6a.tmx", "m/6b.tmx"}));
  // Exactly 1200 is no more than the target yet: a third map.
  EXPECT_EQ(PathsOf(Build(WithBounds(kLengths, "1200", "1200"))),
            (Paths{"m/6a.tmx", "m/6b.tmx", "m/6c.tmx"}));
  // A world without points of interest gets no start or end transition.
  EXPECT_EQ(log.MessagesAtLevel(logging::kWarn), std::vector<std::string>{});
}

TEST_F(LengthLayout, RunningOutOfMapsIsWarnedAboutAndKeepsTheShorterStretch) {
  EXPECT_EQ(PathsOf(Build(WithBounds(kLengths, "5000", "5000"))),
            (Paths{"m/6a.tmx", "m/6b.tmx", "m/6c.tmx"}));
  EXPECT_EQ(
      log.MessagesAtLevel(logging::kWarn),
      std::vector<std::string>{"unable to finish biotope, not enough maps for 'six' to reach 5000, "
                               "stopping at 1800"});
}

TEST_F(LengthLayout, NoBoundsTakeEveryMapLinearInFileOrderRandomInSomeOrder) {
  Parse(WithBounds(kLengths, "0", "0"));
  EXPECT_EQ(PathsOf(Build(Definition("linear_all"))), (Paths{"m/6a.tmx", "m/6b.tmx", "m/6c.tmx"}));
  Paths shuffled = PathsOf(Build(Definition("random_all")));
  std::sort(shuffled.begin(), shuffled.end());
  EXPECT_EQ(shuffled, (Paths{"m/6a.tmx", "m/6b.tmx", "m/6c.tmx"}));
}

// Points of interest a, b with a filler of r between them.
constexpr const char* kFiller = R"(
[[biotope]]
name = "a"
group = "A"
type = "linear"
maps = ["m/a.tmx"]
[[biotope]]
name = "b"
group = "B"
type = "linear"
maps = ["m/b.tmx"]
[[biotope]]
name = "r"
group = "R"
type = "linear"
maps = ["m/r1.tmx", "m/r2.tmx"]
[[transitions.list]]
from = ""
to = "A"
map = "m/in.tmx"
[[transitions.list]]
from = "A"
to = "B"
map = "m/ab.tmx"
[[transitions.list]]
from = "A"
to = "R"
map = "m/ar.tmx"
[[transitions.list]]
from = "R"
to = "B"
map = "m/rb.tmx"
[[transitions.list]]
from = "B"
to = ""
map = "m/out.tmx"
[w]
[[w.poi]]
biotope = "a"
position = 0
[[w.poi]]
biotope = "b"
position = GAP
fill = ["r"]
[[w.biotopes]]
biotope = "r"
minLength = 1
maxLength = 1
)";

class FillerLayout : public Layout {
 protected:
  FillerLayout() {
    for (const char* path :
         {"m/a.tmx", "m/b.tmx", "m/in.tmx", "m/ab.tmx", "m/ar.tmx", "m/rb.tmx", "m/out.tmx"}) {
      Map(path, 1);
    }
    Map("m/r1.tmx", 3);
    Map("m/r2.tmx", 3);
  }
  World WithGap(const std::string& gap) {
    std::string text = kFiller;
    text.replace(text.find("GAP"), 3, gap);
    return Build(text, 11);
  }
};

TEST_F(FillerLayout, AStretchOvershootingByTheWholeGapIsDroppedAndEndsTheFiller) {
  // Gap 100, stretch 300: 200 past the point is no closer than 100 before it.
  EXPECT_EQ(PathsOf(WithGap("100")),
            (Paths{"m/in.tmx", "m/a.tmx", "m/ab.tmx", "m/b.tmx", "m/out.tmx"}));
  // Gap 250: 50 past it is closer; then the filler is full.
  EXPECT_EQ(PathsOf(WithGap("250")), (Paths{"m/in.tmx", "m/a.tmx", "m/ar.tmx", "m/r1.tmx",
                                            "m/rb.tmx", "m/b.tmx", "m/out.tmx"}));
  // Gap 0: no filler at all, straight from a to b.
  EXPECT_EQ(PathsOf(WithGap("0")),
            (Paths{"m/in.tmx", "m/a.tmx", "m/ab.tmx", "m/b.tmx", "m/out.tmx"}));
}

TEST_F(FillerLayout, AFillerThatRunsDryIsWarnedAboutAndThePointFollows) {
  EXPECT_EQ(PathsOf(WithGap("1000")), (Paths{"m/in.tmx", "m/a.tmx", "m/ar.tmx", "m/r1.tmx",
                                             "m/r2.tmx", "m/rb.tmx", "m/b.tmx", "m/out.tmx"}));
  EXPECT_TRUE(log.Contains("poi 'b' has no biotope maps left for fill, placing 'b' at length 600"));
}

TEST_F(Layout, AStretchOfTheGroupBeforeItGetsNoTransition) {
  for (const char* path : {"m/a.tmx", "m/b.tmx", "m/in.tmx", "m/out.tmx", "m/gg.tmx"}) {
    Map(path, 1);
  }
  const World world = Build(R"(
[[biotope]]
name = "a"
group = "G"
type = "linear"
maps = ["m/a.tmx"]
[[biotope]]
name = "b"
group = "G"
type = "linear"
maps = ["m/b.tmx"]
[[transitions.list]]
from = ""
to = "G"
map = "m/in.tmx"
[[transitions.list]]
from = "G"
to = "G"
map = "m/gg.tmx"
[[transitions.list]]
from = "G"
to = ""
map = "m/out.tmx"
[w]
[[w.poi]]
biotope = "a"
position = 0
[[w.poi]]
biotope = "b"
position = 0
)");
  EXPECT_EQ(PathsOf(world), (Paths{"m/in.tmx", "m/a.tmx", "m/b.tmx", "m/out.tmx"}));
  EXPECT_FALSE(store.HasMap("m/gg.tmx"));
}

TEST_F(Layout, TwoReferencesToOneBiotopeCanPlaceAMapTwice) {
  for (const char* path : {"m/p.tmx", "m/e.tmx", "m/pe.tmx"}) Map(path, 1);
  const World world = Build(R"(
[[biotope]]
name = "p"
group = "P"
type = "linear"
maps = ["m/p.tmx"]
[[biotope]]
name = "e"
group = "E"
type = "linear"
maps = ["m/e.tmx"]
[[transitions.list]]
from = "P"
to = "E"
map = "m/pe.tmx"
[w]
seed = 9
[[w.poi]]
biotope = "e"
position = 300
fill = ["r1", "r2"]
[[w.biotopes]]
biotope = "p"
name = "r1"
[[w.biotopes]]
biotope = "p"
name = "r2"
)");
  EXPECT_EQ(PathsOf(world), (Paths{"m/p.tmx", "m/p.tmx", "m/pe.tmx", "m/e.tmx"}));
  EXPECT_TRUE(log.Contains("poi 'e' has no biotope maps left for fill, placing 'e' at length 200"));
  // No start or end transition defined: nothing placed, nothing said here.
  EXPECT_FALSE(log.Contains("missing transition from '"));
}

TEST_F(Layout, AWorldWithNothingToPickFromIsRefusedBeforeAnyMapIsRead) {
  Parse(R"(
[[biotope]]
name = "p"
group = "P"
type = "linear"
maps = ["m/missing.tmx"]
[w]
seed = 1
)");
  EXPECT_EQ(test::ErrorChainOf([&] { Build(Definition("w")); }),
            std::vector<std::string>{"unable to lay out world 'w', it has neither points of "
                                     "interest nor biotope references"});
  EXPECT_TRUE(store.GetMaps().empty());
}

// However many maps the file names, all are laid out; the merchant distances
// are handed on as written, however short they are against the world's
// length (a walk of one draw per pixel ends all the same).
TEST_F(Layout, EveryMapIsLaidOutAndAnyMerchantDistanceIsHandedOn) {
  Map("m/a.tmx", 1);
  Map("m/long.tmx", 1000, 1, 10000);  // 10,000,000 px
  std::string toml;
  for (int i = 0; i < 5; ++i) {
    std::string maps = "\"m/a.tmx\"";
    for (int j = 1; j < 1000; ++j) maps += ", \"m/a.tmx\"";
    toml += "[[biotope]]\nname = \"p" + std::to_string(i) +
            "\"\ngroup = \"g\"\ntype = \"linear\"\nmaps = [" + maps + "]\n";
  }
  toml +=
      "[[biotope]]\nname = \"long\"\ngroup = \"g\"\ntype = \"linear\"\n"
      "maps = [\"m/long.tmx\"]\n";
  toml += "[many]\nseed = 1\n";
  for (int i = 0; i < 5; ++i) {
    toml += "[[many.poi]]\nbiotope = \"p" + std::to_string(i) + "\"\nposition = 0\n";
  }
  for (const auto& [name, least, largest] :
       {std::tuple{"w1", 1, 100}, {"w10", 10, 100}, {"w0_1", 0, 1}, {"w0_100", 0, 100}}) {
    toml += std::string("[") + name + "]\nseed = 1\nmerchantMinDist = " + std::to_string(least) +
            "\nmerchantMaxDist = " + std::to_string(largest) + "\n[[" + name +
            ".biotopes]]\nbiotope = \"long\"\n";
  }
  Parse(toml);
  const World many = Build(Definition("many"));
  EXPECT_EQ(many.maps.size(), 5000u);
  EXPECT_EQ(many.maps.back().offset.x, 4999 * 100);
  EXPECT_EQ(many.length, 5000 * 100);
  for (const auto& [name, least, largest] :
       {std::tuple{"w1", 1u, 100u}, {"w10", 10u, 100u}, {"w0_1", 0u, 1u}, {"w0_100", 0u, 100u}}) {
    const World world = Build(Definition(name));
    EXPECT_EQ(world.length, 10000000) << name;
    EXPECT_EQ(world.merchantMinDist, least) << name;
    EXPECT_EQ(world.merchantMaxDist, largest) << name;
  }
}

TEST_F(Layout, AReferenceToAnUndefinedBiotopeIsRefused) {
  Parse("[w]\n");
  WorldDefinition definition = Definition("w");
  definition.biotopes.push_back({"ref", "nowhere", 0, 0});
  EXPECT_EQ(test::ErrorChainOf([&] { Build(definition); }),
            std::vector<std::string>{"invalid biotope reference, biotope not defined [world: 'w', "
                                     "biotope: 'nowhere']"});
}

TEST_F(Layout, AMapThatFailsToReadEndsTheLayoutWithItsError) {
  Parse(R"(
[[biotope]]
name = "p"
group = "P"
type = "linear"
maps = ["m/missing.tmx"]
[w]
[[w.biotopes]]
biotope = "p"
)");
  const auto chain = test::ErrorChainOf([&] { Build(Definition("w")); });
  ASSERT_FALSE(chain.empty());
  EXPECT_NE(chain.front().find("m/missing.tmx"), std::string::npos) << chain.front();
}

// A point of interest whose biotope has no maps places nothing: the groups
// on either side of it meet, through a transition no needed step foresaw.
TEST_F(Layout, AStretchThatPlacesNothingLoadsTheTransitionItsNeighboursNeed) {
  for (const char* path : {"m/s.tmx", "m/x.tmx", "m/se.tmx", "m/ex.tmx", "m/sx.tmx"}) {
    Map(path, 1);
  }
  const World world = Build(R"(
[[biotope]]
name = "s"
group = "S"
type = "linear"
maps = ["m/s.tmx"]
[[biotope]]
name = "empty"
group = "E"
type = "linear"
[[biotope]]
name = "x"
group = "X"
type = "linear"
maps = ["m/x.tmx"]
[[transitions.list]]
from = "S"
to = "E"
map = "m/se.tmx"
[[transitions.list]]
from = "E"
to = "X"
map = "m/ex.tmx"
[[transitions.list]]
from = "S"
to = "X"
map = "m/sx.tmx"
[w]
[[w.poi]]
biotope = "s"
position = 0
[[w.poi]]
biotope = "empty"
position = 0
[[w.poi]]
biotope = "x"
position = 0
)");
  EXPECT_EQ(PathsOf(world), (Paths{"m/s.tmx", "m/sx.tmx", "m/x.tmx"}));
  EXPECT_TRUE(log.Contains("no maps left in biotope 'empty'"));
}

// Lengths near the 32-bit limit: maps of two tiles of 10^9 px.
constexpr const char* kHuge = R"(
[[biotope]]
name = "h"
group = "H"
type = "linear"
maps = ["m/h1.tmx", "m/h2.tmx"]
[[biotope]]
name = "p"
group = "H"
type = "linear"
maps = ["m/p.tmx"]
[w]
[[w.poi]]
biotope = "p"
position = 2147483647
fill = ["h"]
[[w.biotopes]]
biotope = "h"
minLength = 1
maxLength = 1
[all]
[[all.biotopes]]
biotope = "h"
)";

TEST_F(Layout, FillerLengthsPastTheSigned32BitRangeAreComparedExactly) {
  Map("m/h1.tmx", 2, 1, 1000000000);
  Map("m/h2.tmx", 2, 1, 1000000000);
  Map("m/p.tmx", 1);
  // After 2 * 10^9, another 2 * 10^9 would overshoot by far more than the
  // 147483647 left: dropped, where a 32-bit sum would have wrapped.
  EXPECT_EQ(PathsOf(Build(kHuge)), (Paths{"m/h1.tmx", "m/p.tmx"}));
  // Both maps in one world are longer than any pixel offset can be.
  Parse(kHuge);
  EXPECT_EQ(test::ErrorChainOf([&] { Build(Definition("all")); }),
            std::vector<std::string>{"world too large [world: 'all', map: 'm/h2.tmx']"});
}

// A map of negative size would place the maps after it over the ones before
// it and give the world a negative length.
TEST_F(Layout, AMapOfNegativeSizeIsRefused) {
  Map("m/neg.tmx", 2, 1, -100);
  EXPECT_EQ(test::ErrorChainOf([&] {
              Build(R"(
[[biotope]]
name = "n"
group = "N"
type = "linear"
maps = ["m/neg.tmx"]
[w]
seed = 1
[[w.biotopes]]
biotope = "n"
)");
            }),
            std::vector<std::string>{"invalid map size [path: 'm/neg.tmx', width: 2, tilewidth: "
                                     "-100, height: 1, tileheight: -100]"});
}

}  // namespace
}  // namespace vantorq::biotope::layout
