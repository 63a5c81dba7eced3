// Shows the game's error message box with the caption and text it is given
// and says when the box has returned (with SDL's last error, if any). Like the
// game, it takes SIGTERM, SIGINT and SIGHUP as a request to end. Its log goes
// to standard error.

#include <SDL_error.h>
#include <log4cplus/consoleappender.h>
#include <log4cplus/logger.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "common/log/log.h"
#include "common/platform/platform.h"

namespace {
// The box is shown by a forked process. The logging library starts its
// worker threads on first use; as in the game, they must be settled before
// the fork, or the sanitizer's allocator may be locked in the child for good.
void WaitUntilOtherThreadsSleep() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    bool allSleeping = true;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      if (task.path().filename() == std::to_string(::gettid())) continue;
      std::ifstream stat(task.path() / "stat");
      std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
      auto state = text.rfind(") ");
      if (state == std::string::npos || text[state + 2] != 'S') allSleeping = false;
    }
    if (allSleeping) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}
}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) return 2;
  vantorq::platform::InstallTerminationHandler();
  log4cplus::Logger::getRoot().addAppender(
      log4cplus::SharedAppenderPtr(new log4cplus::ConsoleAppender(true)));
  VANTORQ_LOG_DEBUG("[probe] starting");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  WaitUntilOtherThreadsSleep();
  vantorq::platform::ShowErrorMessageBox(argv[2], argv[1]);
  std::cout << "returned" << std::endl;
  std::cerr << "sdl: " << SDL_GetError() << std::endl;
  return 0;
}
