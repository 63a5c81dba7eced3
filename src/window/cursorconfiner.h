#pragma once
// Keeps the mouse pointer inside the window while asked to. The frame loop
// states its wish every frame; the X server is only told when it changes.

#include <glm/vec2.hpp>

struct GLFWwindow;

namespace vantorq {

class CursorConfiner {
 public:
  explicit CursorConfiner(GLFWwindow* window = nullptr) : window_(window) {}
  ~CursorConfiner();
  CursorConfiner(const CursorConfiner&) = delete;
  CursorConfiner& operator=(const CursorConfiner&) = delete;

  void SetWindow(GLFWwindow* window) { window_ = window; }
  // Confines the pointer to the rectangle from `position` of size `size`;
  // a size of (0, 0) releases it.
  void Confine(glm::ivec2 position, glm::ivec2 size);
  void Release();

  bool IsConfined() const { return confined_; }
  // How often the X server was told (grab or release).
  int GetServerCalls() const { return serverCalls_; }

 private:
  void Apply_(bool confine, glm::ivec2 position, glm::ivec2 size);

  GLFWwindow* window_;
  bool confined_ = false;
  glm::ivec2 position_{0, 0};
  glm::ivec2 size_{0, 0};
  int serverCalls_ = 0;
};

// The frame time as the game is stepped with: between 0 and 0.05 seconds, 0
// for a clock that did not advance (or is not a number).
float ClampFrameTime(float dt);

}  // namespace vantorq
