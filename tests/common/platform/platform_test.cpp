#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "common/platform/platform.h"
#include "common/platform/singleinstance.h"
#include "logcapture.h"

namespace vantorq {
namespace {

TEST(PlatformTest, WindowsKeyCodes) {
  struct Case {
    int glfw, windows;
  } cases[] = {{65, 65},  {32, 32},   {48, 48},   {93, 221},  {257, 13}, {335, 13},
               {348, 93}, {-1, -1},   {290, 112}, {313, 135}, {320, 96}, {329, 105},
               {39, 222}, {340, 160}, {347, 92},  {262, 39}};
  for (auto c : cases) EXPECT_EQ(platform::ToWindowsKeyCode(c.glfw), c.windows) << c.glfw;
}

TEST(PlatformTest, ThreadNamesAreRegisteredAndFallBackToTheId) {
  EXPECT_EQ(GetThreadName(7), "7<u>");
  RegisterThreadName(7, "telemetry");
  EXPECT_EQ(GetThreadName(7), "telemetry");
}

TEST(PlatformTest, StartedThreadsShowTheirFullName) {
  std::string seen;
  std::atomic<bool> named{false};
  std::thread worker([&] {
    while (!named) std::this_thread::yield();
    seen = GetCurrentThreadName();
  });
  SetThreadName(worker, "a rather long loader name");
  named = true;
  worker.join();
  EXPECT_EQ(seen, "a rather long loader name");

  std::string unnamed;
  std::thread other([&] { unnamed = GetCurrentThreadName(); });
  other.join();
  EXPECT_EQ(unnamed.substr(unnamed.size() - 3), "<u>");
}

TEST(PlatformTest, NvidiaVendorDecision) {
  EXPECT_TRUE(platform::IsNvidiaVendor("NVIDIA Corporation"));
  EXPECT_FALSE(platform::IsNvidiaVendor("ATI Technologies Inc."));
  EXPECT_FALSE(platform::IsNvidiaVendor("AMD NVIDIA"));  // "AMD" decides first
  EXPECT_FALSE(platform::IsNvidiaVendor("Mesa"));
}

TEST(PlatformTest, StopwatchStartsNearZeroAndNeverGoesBack) {
  Stopwatch watch;
  double first = watch.GetElapsedSeconds();
  EXPECT_GE(first, 0.0);
  EXPECT_LT(first, 0.5);
  EXPECT_GE(watch.GetElapsedSeconds(), first);
  EXPECT_GE(GetGlobalStopwatch().GetElapsedSeconds(), 0.0);
}

TEST(PlatformTest, ReentryGuardClearsOnlyWhatItSet) {
  volatile std::uint8_t flag = 0;
  {
    ReentryGuard outer(&flag);
    EXPECT_TRUE(outer.Entered());
    EXPECT_EQ(flag, 1);
    {
      ReentryGuard inner(&flag);
      EXPECT_FALSE(inner.Entered());
    }
    EXPECT_EQ(flag, 1);
  }
  EXPECT_EQ(flag, 0);
}

TEST(PlatformTest, SingleInstanceLockIsExclusiveAndReleased) {
  test::TempWorkdir dir;
  auto path = (dir.Path() / "instance.lock").string();
  {
    platform::SingleInstanceLock first(path);
    ASSERT_TRUE(first.Acquired());
    platform::SingleInstanceLock second(path);
    EXPECT_FALSE(second.Acquired());
    EXPECT_TRUE(second.HeldElsewhere());
  }
  platform::SingleInstanceLock again(path);
  EXPECT_TRUE(again.Acquired());
  // A folder that cannot hold the lock file does not count as another instance.
  platform::SingleInstanceLock nowhere((dir.Path() / "missing" / "x.lock").string());
  EXPECT_FALSE(nowhere.Acquired());
  EXPECT_FALSE(nowhere.HeldElsewhere());
}

TEST(PlatformTest, MessageBoxRejectsInvalidUtf8AndReportsToTheLog) {
  test::LogCapture capture;
  EXPECT_EQ(platform::ShowErrorMessageBox("text", "caption"), 0);
  EXPECT_TRUE(capture.Contains("caption: text"));
  EXPECT_ANY_THROW(platform::ShowErrorMessageBox("bad \xff", "caption"));
}

}  // namespace
}  // namespace vantorq
