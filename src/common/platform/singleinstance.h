#pragma once
// One running copy per executable: an exclusive lock on a file in the user's
// runtime folder, named after the executable's real path. The kernel drops the
// lock on every exit, a kill included, so a crash never leaves it set.

#include <string>

namespace vantorq::platform {

class SingleInstanceLock {
 public:
  // Tries to take the lock at once (never waits).
  explicit SingleInstanceLock(const std::string& lockFilePath = DefaultLockFilePath());
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  bool Acquired() const { return fd_ >= 0; }
  // True only when another process holds the lock; a lock file that cannot be
  // opened at all does not stop the game from starting.
  bool HeldElsewhere() const { return heldElsewhere_; }
  static std::string DefaultLockFilePath();

 private:
  int fd_ = -1;
  bool heldElsewhere_ = false;
};

}  // namespace vantorq::platform
