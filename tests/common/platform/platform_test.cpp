/*
 * Exercises the process-level helpers: ending on a signal, key codes, thread names, timing, the
 * reentry guard, the instance lock and the error box. The termination tests run in death-test
 * children, since they install signal handlers and end their process; the exit code carries the
 * verdict back. The other tests run in the test process itself, so thread names registered there
 * outlast the test that set them.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

#include <filesystem>
#include <thread>

#include "common/platform/platform.h"
#include "common/platform/singleinstance.h"
#include "logcapture.h"

namespace vantorq {
namespace {

// A termination request interrupts a call that waits, so that the frame loop
// sees it, instead of the call starting over.
TEST(TerminationDeathTest, ARequestInterruptsAWaitingCall) {
  // The threadsafe style runs the test binary afresh for the child instead of going on from a bare
  // fork, which matters because the statement starts threads of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::InstallTerminationHandler();
        int ends[2];
        if (::pipe(ends) != 0) ::_exit(2);
        const pthread_t waiting = ::pthread_self();
        std::thread requester([waiting] {
          // Gives the main thread time to enter read. A signal handled before that would set the
          // request but interrupt nothing, and the read would go on waiting.
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          ::pthread_kill(waiting, SIGTERM);
        });
        char byte = 0;
        // Nobody writes: only the request ends the wait.
        const ssize_t got = ::read(ends[0], &byte, 1);
        const int error = errno;
        requester.join();
        ::_exit(got < 0 && error == EINTR && platform::TerminationRequested() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A thread blocked in the kernel (a loader reading a file that never
// answers) keeps the orderly end waiting for ever in its join: the process
// ends by itself after the grace time, saying so.
TEST(TerminationDeathTest, TheProcessEndsWhenTheOrderlyEndHangs) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::InstallTerminationHandler(1);
        int ends[2];
        if (::pipe(ends) != 0) ::_exit(2);
        std::thread loader([&ends] {
          char byte = 0;
          // Both pipe ends stay open in this process, so read never reports the end of input. An
          // interrupted read returns -1, which is not 0 either, so the signal cannot free this
          // thread.
          while (::read(ends[0], &byte, 1) != 0) {
          }
        });
        std::raise(SIGTERM);
        loader.join();  // never returns by itself
        ::_exit(3);
      },
      ::testing::ExitedWithCode(128 + SIGTERM),
      "the game did not end in time after the termination request; it ends now");
}

TEST(PlatformTest, WindowsKeyCodes) {
  struct Case {
    // Ranges are checked at both ends: 290 and 313 each lie 178 above their result, 320 and 329
    // each 224 above. 257 and 335 share the result 13, so the mapping cannot be reversed, and -1
    // comes back unchanged.
    int glfw, windows;
  } cases[] = {{65, 65},  {32, 32},   {48, 48},   {93, 221},  {257, 13}, {335, 13},
               {348, 93}, {-1, -1},   {290, 112}, {313, 135}, {320, 96}, {329, 105},
               {39, 222}, {340, 160}, {347, 92},  {262, 39}};
  for (auto c : cases) EXPECT_EQ(platform::ToWindowsKeyCode(c.glfw), c.windows) << c.glfw;
}

TEST(PlatformTest, ThreadNamesAreRegisteredAndFallBackToTheId) {
  // The fallback has to be read before the name is registered, as id 7 answers with the name from
  // then on.
  EXPECT_EQ(GetThreadName(7), "7<u>");
  RegisterThreadName(7, "telemetry");
  EXPECT_EQ(GetThreadName(7), "telemetry");
}

TEST(PlatformTest, StartedThreadsShowTheirFullName) {
  std::string seen;
  // Holds the worker back until SetThreadName has run, which needs the thread to exist already.
  // Without it the worker could read its name too early.
  std::atomic<bool> named{false};
  std::thread worker([&] {
    while (!named) std::this_thread::yield();
    seen = GetCurrentThreadName();
  });
  // At 25 characters the name is longer than the 15 Linux keeps for a thread, so a name read back
  // from the kernel would arrive cut.
  SetThreadName(worker, "a rather long loader name");
  named = true;
  worker.join();
  EXPECT_EQ(seen, "a rather long loader name");

  std::string unnamed;
  std::thread other([&] { unnamed = GetCurrentThreadName(); });
  other.join();
  // Only the ending is compared, because the id before it differs from run to run.
  EXPECT_EQ(unnamed.substr(unnamed.size() - 3), "<u>");
}

TEST(PlatformTest, NvidiaVendorDecision) {
  EXPECT_TRUE(platform::IsNvidiaVendor("NVIDIA Corporation"));
  EXPECT_FALSE(platform::IsNvidiaVendor("ATI Technologies Inc."));
  EXPECT_FALSE(platform::IsNvidiaVendor("AMD NVIDIA"));  // "AMD" decides first
  EXPECT_FALSE(platform::IsNvidiaVendor("Mesa"));
}

// The inspector's variables are told by their name, with or without a value.
TEST(PlatformTest, InspectorVariablesAreToldByName) {
  const struct {
    const char* entry;
    bool inspector;
  } cases[] = {
      {"WEBKIT_INSPECTOR_SERVER=127.0.0.1:9222", true},
      {"WEBKIT_INSPECTOR_HTTP_SERVER=0.0.0.0:9350", true},
      {"WEBKIT_INSPECTOR_SERVER", true},
      {"WEBKIT_INSPECTOR=", true},
      {"WEBKIT_INSPECTO=R", false},
      {"MY_WEBKIT_INSPECTOR_SERVER=1", false},
      {"PATH=/usr/bin:WEBKIT_INSPECTOR", false},
      {"webkit_inspector_server=1", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::IsInspectorVariable(c.entry), c.inspector) << c.entry;
  }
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
    // The outer guard turns the flag from 0 to 1. The inner one finds 1, does not enter and must
    // leave the flag alone when destroyed, or the outer section would look free while still
    // running.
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
    // The second lock is refused although it belongs to the same process, so exclusion works per
    // lock object. The scope's end releases the first one for the attempt below.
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
  // The byte 0xff never occurs in UTF-8, so this text cannot be converted and the call throws.
  EXPECT_ANY_THROW(platform::ShowErrorMessageBox("bad \xff", "caption"));
}

}  // namespace
}  // namespace vantorq
