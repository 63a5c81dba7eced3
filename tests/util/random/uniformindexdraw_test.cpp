// The level generator's uniform draw against an engine that hands out
// scripted outputs, so that every branch of the rejection rule is seen.

#include <gtest/gtest.h>

#include <cstdint>
#include <pcg_random.hpp>
#include <stdexcept>
#include <vector>

#include "util/random/uniformindexdraw.h"

namespace vantorq::random {
namespace {

class ScriptedEngine {
 public:
  explicit ScriptedEngine(std::vector<std::uint32_t> outputs) : outputs_(std::move(outputs)) {}
  std::uint32_t operator()() {
    if (taken_ == outputs_.size()) throw std::logic_error("script exhausted");
    return outputs_[taken_++];
  }
  std::size_t Taken() const { return taken_; }

 private:
  std::vector<std::uint32_t> outputs_;
  std::size_t taken_ = 0;
};

struct DrawCase {
  const char* what;
  std::uint32_t lo, hi;
  std::vector<std::uint32_t> outputs;
  std::uint32_t expected;
  std::size_t taken;
};

TEST(UniformIndexDraw, TakesOutputsAsTheRejectionRuleSays) {
  constexpr std::uint32_t kMax = 0xFFFFFFFFu;
  const DrawCase cases[] = {
      {"equal bounds take nothing", 7, 7, {}, 7, 0},
      {"the full range takes one output as it is", 0, kMax, {kMax - 1}, kMax - 1, 1},
      // n = 3: 0xFFFFFFFF / 3 = 1431655765 exactly, so only 0xFFFFFFFF lies
      // beyond the last whole set of three.
      {"three: the top output is rejected", 10, 12, {kMax, 7}, 10 + 7 % 3, 2},
      {"three: the one below is kept", 10, 12, {kMax - 1}, 10 + (kMax - 1) % 3, 1},
      // n = 2^31 + 1: only outputs below n are kept.
      {"just above half the range", 0, 0x80000000u, {0x80000001u, kMax, 5}, 5, 3},
      {"just above half: the last kept output", 0, 0x80000000u, {0x80000000u}, 0x80000000u, 1},
      // A power of two divides 2^32: every output is kept.
      {"four: even the top output", 1, 4, {kMax}, 1 + 3, 1},
      {"two", 0, 1, {kMax}, 1, 1},
      {"a list of five", 0, 4, {1234567}, 1234567 % 5, 1},
  };
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedEngine engine(c.outputs);
    EXPECT_EQ(UniformIndexDraw(engine, c.lo, c.hi), c.expected);
    EXPECT_EQ(engine.Taken(), c.taken);
  }
}

TEST(UniformIndexDraw, StaysInItsBoundsOverTheLevelEngine) {
  pcg32 engine(99);
  std::vector<int> seen(6, 0);
  for (int i = 0; i < 6000; ++i) {
    const std::uint32_t value = UniformIndexDraw(engine, 3, 8);
    ASSERT_GE(value, 3u);
    ASSERT_LE(value, 8u);
    ++seen[value - 3];
  }
  // 1000 expected each; a standard deviation of about 29.
  for (int count : seen) EXPECT_NEAR(count, 1000, 200);
}

}  // namespace
}  // namespace vantorq::random
