#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/filesystem/filewatcher.h"
#include "logcapture.h"

namespace vantorq {
namespace {

using namespace std::chrono_literals;
using test::LogCapture;
using test::TempWorkdir;

std::int64_t WriteTime(const std::filesystem::path& p) {
  return std::filesystem::last_write_time(p).time_since_epoch().count();
}

// Puts new content with a later time in place in one step, so the watcher
// never sees a half-done change; the time is moved ahead so that a change
// shows even on file systems with coarse clocks.
void Replace(const std::filesystem::path& p, const std::string& content,
             std::chrono::seconds ahead) {
  auto next = p;
  next += ".next";
  std::ofstream(next, std::ios::binary) << content;
  std::filesystem::last_write_time(next, std::filesystem::file_time_type::clock::now() + ahead);
  std::filesystem::rename(next, p);
}

template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit = 5000ms) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return condition();
}

TEST(FileWatcherTest, ReportsChangesRemovalsAndNewFiles) {
  TempWorkdir dir;
  dir.WriteFile("a.glsl", "one");
  dir.WriteFile("b.glsl", "two");
  const auto a = dir.Path() / "a.glsl";
  const auto b = dir.Path() / "b.glsl";
  LogCapture log;

  FileWatcher watcher;
  watcher.AddFile(a);
  watcher.AddFile(b);
  watcher.AddFile(dir.Path() / "missing.glsl");
  EXPECT_EQ(log.Count("unable to watch " + (dir.Path() / "missing.glsl").string()), 1u);
  watcher.Run();

  // A rewrite: one record with the time the file had before.
  const auto before = WriteTime(a);
  Replace(a, "changed", 10s);
  FileChange change;
  ASSERT_TRUE(WaitFor([&] { return watcher.PopChange(change); }));
  EXPECT_EQ(change.path, a);
  EXPECT_EQ(change.previousWriteTime, before);

  // Removed: warned about, no record.
  std::filesystem::remove(b);
  const std::string notOk = "file '" + b.string() + "' not ok, ignoring watch";
  ASSERT_TRUE(WaitFor([&] { return log.Count(notOk) >= 2; }));
  EXPECT_FALSE(watcher.PopChange(change));

  // A new file in its place: one record.
  Replace(b, "new", 20s);
  ASSERT_TRUE(WaitFor([&] { return watcher.PopChange(change); }));
  EXPECT_EQ(change.path, b);
  std::this_thread::sleep_for(1200ms);
  EXPECT_FALSE(watcher.PopChange(change));
  EXPECT_TRUE(log.Contains("file changed '" + b.string() + "' @ "));
}

}  // namespace
}  // namespace vantorq
