#include "gamestate/systemopener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "common/log/log.h"
#include "common/log/outsidetext.h"
#include "common/platform/platform.h"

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

// Only web addresses reach the opener: a text beginning with "-" would be one
// of its options, and other schemes open local files or programs.
bool IsWebAddress(const std::string& address) {
  const bool web = address.rfind("https://", 0) == 0 || address.rfind("http://", 0) == 0;
  const bool plain = std::none_of(address.begin(), address.end(),
                                  [](unsigned char c) { return c < 0x20 || c == 0x7F; });
  return web && plain && address.find("://") + 3 < address.size();
}

// The game's environment without what is meant for the game's own browser
// (its remote inspector): the opener starts the user's browser.
std::vector<std::string> OpenerEnvironment() {
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (!platform::IsInspectorVariable(*entry)) environment.emplace_back(*entry);
  }
  return environment;
}

// Starts the opener with no descriptor of the game but standard output and
// error (its input is /dev/null); an error number of posix_spawn.
int SpawnOpener(pid_t& pid, const std::string& address) {
  std::string program = kOpener;
  std::vector<char*> argv{program.data(), const_cast<char*>(address.c_str()), nullptr};
  std::vector<std::string> environment = OpenerEnvironment();
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  const int error = posix_spawnp(&pid, kOpener, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

}  // namespace

bool OpenWithSystemOpener(const std::string& address) {
  // A setting: the player's file may hold any text.
  const std::string shown = logging::OutsideText(address);
  if (!IsWebAddress(address)) {
    VANTORQ_LOG_WARN("[gamestate] not opening '" << shown
                                                 << "': only http and https addresses are opened");
    return false;
  }
  pid_t pid = 0;
  const int error = SpawnOpener(pid, address);
  if (error == ENOENT) {
    VANTORQ_LOG_WARN("[gamestate] unable to open '" << shown << "': the system opener '" << kOpener
                                                    << "' is not installed");
    return false;
  }
  if (error != 0) {
    VANTORQ_LOG_WARN("[gamestate] unable to open '" << shown << "': starting '" << kOpener
                                                    << "' failed: " << std::strerror(error));
    return false;
  }
  ReapWhenEnded(pid);
  return true;
}

}  // namespace vantorq
