#pragma once
// Sits between the window and the core: forwards the frame points, filters
// the window's events, pauses the game while the window is out of focus (when
// configured to) and turns a halt request into the closing of the window.

#include <memory>

#include "coreinterface/mainloopinterface.h"

namespace vantorq {

class Core;
class WindowInterface;
namespace statsystem {
class TimeScaleOverride;
}

class MainLoop : public WindowMainLoop {
 public:
  explicit MainLoop(WindowInterface* window);
  ~MainLoop() override;
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  // The window's way of creating its main loop.
  static std::unique_ptr<WindowMainLoop> Create(WindowInterface* window);

  // MainLoopInterface
  void RequestHalt() override { haltRequested_ = true; }
  void RequestFailureHalt() override {
    failed_ = true;
    RequestHalt();
  }
  WindowInterface* GetWindow() override { return window_; }

  // MainLoopUpdateInterface
  void OnFrameBegin() override;
  void OnInputProcessed() override;
  void Step(float dt) override;
  void OnFrameEnd() override;

  void FilterSystemEvent(SystemEvent& event) override;
  // 1 after a failure halt, else 0.
  int GetExitStatus() const override { return failed_ ? 1 : 0; }

  Core& GetCore() { return *core_; }
  bool IsHaltRequested() const { return haltRequested_; }

 private:
  std::unique_ptr<Core> core_;
  WindowInterface* window_;
  bool haltRequested_ = false;
  bool failed_ = false;
  bool gamepadDisabled_ = false;
  std::unique_ptr<statsystem::TimeScaleOverride> focusPause_;
};

}  // namespace vantorq
