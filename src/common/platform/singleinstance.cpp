/*
 * Holds a non-blocking exclusive flock while the object lives: the open descriptor in fd_ carries
 * the lock, and the destructor gives it up.
 */
#include "common/platform/singleinstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "common/platform/platform.h"

namespace vantorq::platform {

std::string SingleInstanceLock::DefaultLockFilePath() {
  std::error_code ec;
  // When the real path can't be resolved, the key comes from the fixed text "vantorq", so such
  // copies share one lock file.
  auto exe = std::filesystem::canonical("/proc/self/exe", ec);
  auto key = std::hash<std::string>{}(ec ? std::string("vantorq") : exe.string());
  char name[64];
  std::snprintf(name, sizeof name, "vantorq-%016zx.lock", key);
  return (std::filesystem::path(GetUserRuntimeDirectory()) / name).string();
}

SingleInstanceLock::SingleInstanceLock(const std::string& lockFilePath) {
  int fd = ::open(lockFilePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  // Test and set in one step: the kernel grants the lock to one process only.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is read before close, which may overwrite it.
    heldElsewhere_ = (errno == EWOULDBLOCK);
    ::close(fd);
    return;
  }
  fd_ = fd;
}

SingleInstanceLock::~SingleInstanceLock() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
}

}  // namespace vantorq::platform
