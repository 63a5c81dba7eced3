#pragma once
// Notices when watched files are rewritten. A thread named "file watcher"
// polls their last-write times twice a second and queues one record per
// change; the owner takes the records on its own thread with PopChange.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

namespace vantorq {

struct FileChange {
  std::filesystem::path path;
  std::int64_t previousWriteTime = 0;  // the time stored before this change
};

class FileWatcher {
 public:
  static constexpr std::size_t kMaxQueuedChanges = 100;

  FileWatcher();
  ~FileWatcher();
  FileWatcher(const FileWatcher&) = delete;
  FileWatcher& operator=(const FileWatcher&) = delete;

  // Regular files only, and only before Run; anything else is reported once.
  void AddFile(const std::filesystem::path& path);
  // Starts the polling thread; called once.
  void Run();
  // Moves the oldest queued change out; false when there is none.
  bool PopChange(FileChange& change);

 private:
  void Poll();

  std::atomic<bool> running_{true};
  std::thread thread_;
  std::mutex mutex_;
  // Only for waking the thread early when the watcher goes away.
  std::condition_variable wake_;
  std::map<std::filesystem::path, std::int64_t> files_;
  std::deque<FileChange> changes_;
};

}  // namespace vantorq
