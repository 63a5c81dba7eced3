#pragma once
// How the core reaches its owner, and how the window drives the main loop.

#include "input/systemevent.h"

namespace vantorq {

class WindowInterface;

// Never deleted through this interface.
class MainLoopInterface {
 public:
  virtual void RequestHalt() = 0;
  // Ends the run like RequestHalt, and the process with a non-zero exit
  // status: the game could not go on (a world that cannot be loaded).
  virtual void RequestFailureHalt() { RequestHalt(); }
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
  // The process's exit status once the frame loop has ended.
  virtual int GetExitStatus() const { return 0; }
};

}  // namespace vantorq
