#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "common/log/log.h"
#include "core/core.h"
#include "gamestate/globalgamestate.h"
#include "main/entry.h"
#include "mainloop/mainloop.h"
#include "window/window.h"

namespace {
// Announces that it runs, then waits until the test lets it end.
int WaitingMain(int, char*[]) {
  VANTORQ_LOG_DEBUG("[probe] running");
  std::ofstream("started") << "1";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!std::filesystem::exists("release") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

// The game's own main loop, ended early: once the main menu shows, the window
// is resized and moved as a player would do it, and the game quits once the
// window has taken its new place.
class ShortMainLoop : public vantorq::MainLoop {
 public:
  static constexpr glm::ivec2 kSize{900, 600};
  static constexpr glm::ivec2 kPosition{120, 80};

  using MainLoop::MainLoop;
  static std::unique_ptr<vantorq::WindowMainLoop> Create(vantorq::WindowInterface* window) {
    return std::make_unique<ShortMainLoop>(window);
  }

  void OnFrameEnd() override {
    MainLoop::OnFrameEnd();
    auto& window = static_cast<vantorq::Window&>(*GetWindow());
    if (!moved_) {
      if (GetCore().GetGlobalGameState().GetCurrentView() != "MAIN_MENU") return;
      glfwSetWindowSize(window.GetGlfwWindow(), kSize.x, kSize.y);
      glfwSetWindowPos(window.GetGlfwWindow(), kPosition.x, kPosition.y);
      moved_ = true;
      return;
    }
    // A window system that does not follow ends the run all the same.
    ++framesSinceMove_;
    const bool placed =
        window.GetWindowedSize() == kSize && window.GetWindowedPosition() == kPosition;
    if ((placed || framesSinceMove_ > 600) && !IsHaltRequested()) RequestHalt();
  }

 private:
  bool moved_ = false;
  int framesSinceMove_ = 0;
};

int ShortGame(int, char*[]) { return vantorq::RunGame(&ShortMainLoop::Create); }
}  // namespace

int main(int argc, char* argv[]) {
  const char* mode = std::getenv("VANTORQ_PROBE_MODE");
  if (mode == nullptr || std::string(mode) != "game") {
    return vantorq::RunEntry(argc, argv, &WaitingMain);
  }
  const int exitCode = vantorq::RunEntry(argc, argv, &ShortGame);
  // What comes after this line on standard error was written after the game's
  // entry had returned (by the process's exit).
  std::fputs("[probe] the entry returned\n", stderr);
  return exitCode;
}
