// Lines that outside input can repeat at will: the first of a period are
// logged, the rest counted and the count reported.

#include "common/log/logthrottle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "common/log/log.h"
#include "logcapture.h"

namespace vantorq {
namespace {

struct ThrottleStep {
  int atMs;
  bool admitted;
  std::uint64_t heldBack;  // reported with this line
};

TEST(LogThrottle, LetsTheFirstLinesOfAPeriodThroughAndCountsTheRest) {
  // Two lines per second.
  LogThrottle throttle(2, std::chrono::seconds(1));
  const std::vector<ThrottleStep> steps = {
      {0, true, 0},    {10, true, 0},    {20, false, 0},  {999, false, 0},
      {1000, true, 2},  // a new period: the count of the last one comes first
      {1001, true, 0}, {1500, false, 0}, {5000, true, 1}, {5001, true, 0},
  };
  const auto start = LogThrottle::Clock::time_point{} + std::chrono::hours(1);
  for (const ThrottleStep& step : steps) {
    std::uint64_t heldBack = 99;
    EXPECT_EQ(throttle.Admit(start + std::chrono::milliseconds(step.atMs), heldBack), step.admitted)
        << step.atMs;
    EXPECT_EQ(heldBack, step.heldBack) << step.atMs;
  }
  EXPECT_EQ(throttle.HeldBack(), 0u);
}

// The held-back count comes at the line's level before the next line let
// through, and once more for what is left when asked or when it goes.
TEST(ThrottledLog, ReportsWhatItHeldBackAtItsLevel) {
  test::LogCapture log;
  const auto start = ThrottledLog::Clock::time_point{} + std::chrono::hours(1);
  const auto at = [&](int ms) { return start + std::chrono::milliseconds(ms); };
  {
    ThrottledLog throttled(logging::kDebug, "[test] ", "lines of a kind", 2,
                           std::chrono::seconds(1));
    EXPECT_EQ(throttled.Level(), logging::kDebug);
    for (int ms : {0, 1, 2, 3, 4}) EXPECT_EQ(throttled.Admit(at(ms)), ms < 2) << ms;
    EXPECT_TRUE(log.Records().empty());
    EXPECT_TRUE(throttled.Admit(at(1000)));
    EXPECT_TRUE(throttled.Admit(at(1001)));
    EXPECT_FALSE(throttled.Admit(at(1002)));
    throttled.ReportHeldBack();
    throttled.ReportHeldBack();
    EXPECT_FALSE(throttled.Admit(at(1003)));
  }
  std::vector<std::string> messages;
  for (const auto& record : log.Records()) {
    EXPECT_EQ(record.level, logging::kDebug) << record.message;
    messages.push_back(record.message);
  }
  EXPECT_EQ(messages, (std::vector<std::string>{"[test] 3 more lines of a kind not logged",
                                                "[test] 1 more lines of a kind not logged",
                                                "[test] 1 more lines of a kind not logged"}));
}

}  // namespace
}  // namespace vantorq
