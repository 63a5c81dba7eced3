#pragma once
// How the core reaches its owner, and how the window drives the main loop.

#include "input/systemevent.h"

namespace vantorq {

class WindowInterface;

// Never deleted through this interface.
class MainLoopInterface {
 public:
  virtual void RequestHalt() = 0;
  // A halt because the game cannot start (its interface cannot be shown):
  // the run ends with exit code 1.
  virtual void RequestStartFailureHalt() = 0;
  virtual WindowInterface* GetWindow() = 0;

 protected:
  ~MainLoopInterface() = default;
};

// The fixed points of every frame. Never deleted through this interface.
class MainLoopUpdateInterface {
 public:
  virtual void OnFrameBegin() = 0;
  virtual void OnInputProcessed() = 0;
  virtual void Step(float dt) = 0;
  virtual void OnFrameEnd() = 0;

 protected:
  ~MainLoopUpdateInterface() = default;
};

// What the window owns: the main loop, which also filters its events.
class WindowMainLoop : public MainLoopInterface, public MainLoopUpdateInterface {
 public:
  virtual ~WindowMainLoop() = default;
  virtual void FilterSystemEvent(SystemEvent& event) = 0;
  // Whether the run ended through RequestStartFailureHalt.
  virtual bool StartFailed() const = 0;
};

}  // namespace vantorq
