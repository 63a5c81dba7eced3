#include "common/filesystem/filewatcher.h"

#include <chrono>

#include "common/log/log.h"
#include "common/platform/platform.h"

namespace vantorq {

namespace {
constexpr auto kPollInterval = std::chrono::milliseconds(500);

std::int64_t WriteTimeOf(const std::filesystem::path& path, std::error_code& ec) {
  return std::filesystem::last_write_time(path, ec).time_since_epoch().count();
}
}  // namespace

FileWatcher::FileWatcher() = default;

FileWatcher::~FileWatcher() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void FileWatcher::AddFile(const std::filesystem::path& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) {
    std::int64_t time = WriteTimeOf(path, ec);
    if (!ec) {
      files_[path] = time;
      return;
    }
  }
  VANTORQ_LOG_WARN("unable to watch " << path.string());
}

void FileWatcher::Run() {
  // The thread waits for the lock until it has its name, so that its first
  // log records already carry it.
  std::lock_guard<std::mutex> lock(mutex_);
  thread_ = std::thread([this] { Poll(); });
  SetThreadName(thread_, "file watcher");
}

bool FileWatcher::PopChange(FileChange& change) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (changes_.empty()) return false;
  change = std::move(changes_.front());
  changes_.pop_front();
  return true;
}

void FileWatcher::Poll() {
  { std::lock_guard<std::mutex> named(mutex_); }
  while (running_) {
    // The list is only added to before the thread starts, so it is walked
    // without the lock; the lock guards the queue.
    for (auto& [path, storedTime] : files_) {
      std::error_code ec;
      bool ok = std::filesystem::is_regular_file(path, ec);
      std::int64_t time = ok ? WriteTimeOf(path, ec) : 0;
      if (!ok || ec) {
        VANTORQ_LOG_WARN("file '" << path.string() << "' not ok, ignoring watch");
        continue;
      }
      if (time == storedTime) continue;

      std::lock_guard<std::mutex> lock(mutex_);
      if (changes_.size() >= kMaxQueuedChanges) {
        // The stored time stays, so this change is found again next time.
        VANTORQ_LOG_WARN(
            "file watcher queue too large, loosing change events. poll more regulary.");
        continue;
      }
      changes_.push_back({path, storedTime});
      storedTime = time;
      VANTORQ_LOG_DEBUG("file changed '" << path.string() << "' @ " << time);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait_for(lock, kPollInterval, [this] { return !running_; });
  }
}

}  // namespace vantorq
