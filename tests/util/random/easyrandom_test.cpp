/*
 * Tests the random helpers by statistics over many draws, by exact replay on a copied engine and
 * by the errors they log. Draws go through the calling thread's engine, except where a fixed seed
 * or a second engine is needed. Log captures are set up before the call under test, so that its
 * reports land in them. The statistical limits are wide enough that chance practically cannot
 * break them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/log/log.h"
#include "logcapture.h"
#include "util/random/easyrandom.h"

namespace vantorq::random {
namespace {

constexpr int kDraws = 4000;

// The lowest and the highest of kDraws draws of the range.
std::pair<float, float> DrawnExtent(const Range<float>& range, Engine& engine) {
  // Starting from the opposite extremes lets the first draw replace both values. lowest() is
  // needed for the high side, because min() of a float is the smallest positive normal value and
  // would hide negative draws.
  float low = std::numeric_limits<float>::max();
  float high = std::numeric_limits<float>::lowest();
  for (int i = 0; i < kDraws; ++i) {
    const float v = range(engine);
    low = std::min(low, v);
    high = std::max(high, v);
  }
  return {low, high};
}

TEST(RandomTest, ChanceBounds) {
  Engine& engine = GetThreadEngine();
  int zero = 0, one = 0, half = 0;
  for (int i = 0; i < kDraws; ++i) {
    zero += Chance(0.0f, engine);
    one += Chance(1.0f, engine);
    half += Chance(0.5f, engine);
  }
  EXPECT_EQ(zero, 0);
  EXPECT_EQ(one, kDraws);
  // Binomial(4000, 0.5) has a standard deviation of about 32; 8 sigma of slack.
  EXPECT_NEAR(half, kDraws / 2, 256);
}

TEST(RandomTest, RangeDrawsStayWithinInclusiveBounds) {
  Engine& engine = GetThreadEngine();
  struct Case {
    unsigned min, max;
  };
  // The cases are a single value, two values, a small range and the full range, whose 2^32 values
  // are one more than a 32-bit unsigned can count.
  for (Case c :
       {Case{3, 3}, Case{0, 1}, Case{5, 9}, Case{0, std::numeric_limits<unsigned>::max()}}) {
    SCOPED_TRACE(::testing::Message() << c.min << ".." << c.max);
    Range<unsigned> range(c.min, c.max);
    std::set<unsigned> seen;
    for (int i = 0; i < kDraws; ++i) {
      const unsigned v = range(engine);
      ASSERT_GE(v, c.min);
      ASSERT_LE(v, c.max);
      seen.insert(v);
    }
    // Coverage is asked of small ranges: 5..9 must show 5 distinct values. The full range cannot
    // show all its values in 4000 draws, and its max - min + 1 would wrap to 0.
    if (c.max - c.min < 16) {
      EXPECT_EQ(seen.size(), c.max - c.min + 1) << "every value occurs";
    }
  }
  Range<int> negative(-2, 2);
  std::set<int> seen;
  for (int i = 0; i < kDraws; ++i) seen.insert(negative(engine));
  EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));

  const auto [low, high] = DrawnExtent(Range<float>(-1.5f, 2.5f), engine);
  EXPECT_GE(low, -1.5f);
  EXPECT_LE(high, 2.5f);
  // Half a unit at either end is an eighth of the 4-wide range, so 4000 draws are sure to reach it
  // in practice.
  EXPECT_LT(low, -1.0f);
  EXPECT_GT(high, 2.0f);
}

TEST(RandomTest, RandomIndexCoversTheSequence) {
  Engine& engine = GetThreadEngine();
  EXPECT_EQ(RandomIndex(std::vector<std::string>{"idle"}, engine), 0u);
  const std::vector<std::string> animations{"a", "b", "c"};
  std::set<std::size_t> seen;
  for (int i = 0; i < kDraws; ++i) seen.insert(RandomIndex(animations, engine));
  EXPECT_EQ(seen, (std::set<std::size_t>{0, 1, 2}));
}

// Bad data is reported and still gives a defined answer between the bounds.
TEST(RandomTest, FailedPreconditionsAreReportedAndGiveDefinedValues) {
  Engine& engine = GetThreadEngine();
  struct Case {
    const char* message;
    std::function<void()> draw;
  };
  const std::vector<Case> cases = {
      {"empty sequence is invalid",
       [&] { EXPECT_EQ(RandomIndex(std::vector<int>{}, engine), 0u); }},
      {"invalid random, min > max",
       [&] {
         // The range is built inside the lambda, while the capture is active. Building it and
         // drawing a hundred times may log one error in total, and the reversed bounds 7 and 2
         // give the first bound on each draw.
         Range<unsigned> range(7, 2);
         for (int i = 0; i < 100; ++i) EXPECT_EQ(range(engine), 7u);
       }},
      {"invalid random, min > max",
       [&] {
         // Reversed float bounds still draw: min + u * (max - min) lies between them.
         const auto [low, high] = DrawnExtent(Range<float>(1.0f, -1.0f), engine);
         EXPECT_GE(low, -1.0f);
         EXPECT_LE(high, 1.0f);
         EXPECT_LT(low, -0.5f);
         EXPECT_GT(high, 0.5f);
       }},
      {"invalid random, min.x >= max.x",
       [&] {
         // Just the x bounds are reversed here and just the y bounds in the case below, so that
         // one error is logged and it names the axis.
         const glm::vec2 p = RandomInRange2D({2.0f, 0.0f}, {-2.0f, 1.0f}, engine);
         EXPECT_GE(p.x, -2.0f);
         EXPECT_LE(p.x, 2.0f);
       }},
      {"invalid random, min.y >= max.y",
       [&] {
         const glm::vec2 p = RandomInRange2D({0.0f, 2.0f}, {1.0f, -2.0f}, engine);
         EXPECT_GE(p.y, -2.0f);
         EXPECT_LE(p.y, 2.0f);
       }},
      {"invalid probability value", [&] { EXPECT_TRUE(Chance(1.5f, engine)); }},
      {"invalid probability value", [&] { EXPECT_FALSE(Chance(-0.5f, engine)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // A fresh capture per case keeps the errors of earlier cases out of the count below.
    test::LogCapture capture;
    c.draw();
    const auto errors = capture.AtLevel(logging::kError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << errors[0].message;
  }
}

// y comes from the first draw and x from the second; equal bounds are no
// failure and give the bound.
TEST(RandomTest, RandomInRange2DDrawsYFirst) {
  Engine engine(11u);
  // The copy has the same state and therefore yields the same outputs, which lets the test predict
  // the draws. The two replay lines must keep their order, since swapping them would give x the
  // output meant for y.
  Engine replay = engine;
  test::LogCapture capture;
  const glm::vec2 p = RandomInRange2D({-4.0f, 10.0f}, {4.0f, 30.0f}, engine);
  const float y = 10.0f + UnitDraw(replay) * 20.0f;
  const float x = -4.0f + UnitDraw(replay) * 8.0f;
  EXPECT_EQ(p, glm::vec2(x, y));
  EXPECT_EQ(RandomInRange2D({3.0f, -5.0f}, {3.0f, -5.0f}, engine), glm::vec2(3.0f, -5.0f));
  EXPECT_TRUE(capture.AtLevel(logging::kError).empty());
}

TEST(RandomTest, EachThreadHasItsOwnSeededEngine) {
  Engine* mainEngine = &GetThreadEngine();
  Engine* otherEngine = nullptr;
  std::uint32_t otherFirst = 0;
  // The join makes the values written by the thread visible here. Afterwards the other engine's
  // pointer is compared but not followed, since an engine that belongs to a thread may end with
  // it.
  std::thread([&] {
    otherEngine = &GetThreadEngine();
    otherFirst = (*otherEngine)();
  }).join();
  EXPECT_NE(mainEngine, otherEngine);
  Engine a = CreateSeededEngine();
  Engine b = CreateSeededEngine();
  EXPECT_NE(a(), b()) << "engines are not seeded with a fixed value";
  (void)otherFirst;
}

}  // namespace
}  // namespace vantorq::random
