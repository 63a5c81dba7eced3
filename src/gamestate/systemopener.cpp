#include "gamestate/systemopener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "common/log/log.h"

extern char** environ;

namespace vantorq {

namespace {

constexpr const char* kOpener = "xdg-open";

// Reaps the opener as soon as it ends, so that none stays behind as a zombie,
// without the caller waiting for it: a thread of its own waits for exactly
// this process (the browser's processes are the browser's to wait for).
void ReapWhenEnded(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace

bool OpenWithSystemOpener(const std::string& address) {
  std::string program = kOpener;
  std::vector<char*> argv{program.data(), const_cast<char*>(address.c_str()), nullptr};
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, kOpener, nullptr, nullptr, argv.data(), environ);
  if (error == ENOENT) {
    VANTORQ_LOG_WARN("[gamestate] unable to open '" << address << "': the system opener '"
                                                    << kOpener << "' is not installed");
    return false;
  }
  if (error != 0) {
    VANTORQ_LOG_WARN("[gamestate] unable to open '" << address << "': starting '" << kOpener
                                                    << "' failed: " << std::strerror(error));
    return false;
  }
  ReapWhenEnded(pid);
  VANTORQ_LOG_DEBUG("[gamestate] opening '" << address << "'");
  return true;
}

}  // namespace vantorq
