#pragma once
// The game window. Construction opens it (throws RuntimeError when it cannot);
// the frame loop runs until the window should close.

namespace vantorq {

class Window {
 public:
  Window();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void RunFrameLoop();
};

}  // namespace vantorq
