#include "gamestate/systemopener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "common/log/log.h"

extern char** environ;

namespace vantorq {

namespace {

constexpr const char* kOpener = "xdg-open";

// Openers started before: ended ones are reaped at the next start, so none
// stays behind as a zombie for long.
std::mutex startedMutex;
std::vector<pid_t> started;

void ReapEnded() {
  std::erase_if(started, [](pid_t pid) {
    int status = 0;
    const pid_t result = waitpid(pid, &status, WNOHANG);
    return result == pid || (result < 0 && errno == ECHILD);
  });
}

}  // namespace

bool OpenWithSystemOpener(const std::string& address) {
  std::lock_guard lock(startedMutex);
  ReapEnded();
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
  started.push_back(pid);
  VANTORQ_LOG_DEBUG("[gamestate] opening '" << address << "'");
  return true;
}

}  // namespace vantorq
