/*
 * Checks what the Steam start-up code and its debug text hook write to the log, reading the
 * records back through a LogCapture.
 */
#include "game/steam/steaminit.h"

#include <gtest/gtest.h>

#include "common/log/log.h"
#include "logcapture.h"

namespace vantorq::steam {
namespace {

TEST(InitSteamTest, WithoutAClientWarnsOnceAndReturns) {
  test::LogCapture log;
  InitSteam();
  auto records = log.Records();
  // Stops the test here on a wrong count, since records[0] is read next.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, logging::kWarn);
  EXPECT_EQ(records[0].message, "[steam] unable to initialize steam");
}

TEST(SteamAPIDebugTextHookTest, LogsTheTextUnchangedAtWarn) {
  test::LogCapture log;
  SteamAPIDebugTextHook(1, "[S_API WARN] something odd\n");
  // A null text must still give a record, with an empty message.
  SteamAPIDebugTextHook(0, nullptr);
  auto records = log.Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].level, logging::kWarn);
  EXPECT_EQ(records[0].message, "[S_API WARN] something odd\n");
  EXPECT_EQ(records[1].message, "");
}

}  // namespace
}  // namespace vantorq::steam
