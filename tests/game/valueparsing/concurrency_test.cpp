#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "game/valueparsing/enumtables.h"
#include "game/valueparsing/valueconverter.h"

namespace vantorq {
namespace {

// Conversions share no state: threads that convert at the same time, and
// build the name tables on first use together, all get the right values.
TEST(ValueParsingThreads, ConvertIndependently) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&wrong, t] {
      for (int i = 0; i < 200; ++i) {
        const float expected = static_cast<float>(t * 1000 + i);
        const auto text = "<" + std::to_string(t * 1000 + i) + ", 2.5>";
        const auto values = ValueConverter<std::vector<float>>::Convert(text);
        if (values != std::vector<float>{expected, 2.5f}) ++wrong;
        if (stdNumericConversionWrapper<float>("0.5") != 0.5f) ++wrong;
        if (LookupName(TweenEquationNameMap(), "none") != TweenEquation::none) ++wrong;
        if (ValueConverter<PathFollowMode>::Convert("ForwardLoop") != PathFollowMode::ForwardLoop) {
          ++wrong;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace vantorq
