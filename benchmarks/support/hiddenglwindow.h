#pragma once
// A hidden window with a current 3.3 core context, for benchmarks that draw
// (run them under a display: Xvfb + Mesa).

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <glad/gl.h>

#include <cstdio>

#include <glm/vec2.hpp>

#include "graphics/opengl/contextresources.h"

namespace vantorq::bench {

class HiddenGlWindow {
 public:
  HiddenGlWindow(glm::ivec2 size, const char* title) {
    if (glfwInit() != GLFW_TRUE) {
      std::fprintf(stderr, "%s: GLFW does not start (no display?)\n", title);
      return;
    }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    window_ = glfwCreateWindow(size.x, size.y, title, nullptr, nullptr);
    if (window_ == nullptr) {
      std::fprintf(stderr, "%s: no 3.3 core context\n", title);
      return;
    }
    glfwMakeContextCurrent(window_);
    ready_ = gladLoadGL(&glfwGetProcAddress) != 0;
    if (!ready_) std::fprintf(stderr, "%s: the GL functions do not load\n", title);
  }

  // The process-wide caches of GL objects go while the context still exists,
  // as the game's window does it; deleting them later, through a dead
  // context, crashes at exit.
  ~HiddenGlWindow() {
    if (window_ != nullptr) {
      if (ready_) sgl::ReleaseContextResources();
      glfwDestroyWindow(window_);
    }
    glfwTerminate();
  }

  HiddenGlWindow(const HiddenGlWindow&) = delete;
  HiddenGlWindow& operator=(const HiddenGlWindow&) = delete;

  bool Ready() const { return ready_; }

 private:
  GLFWwindow* window_ = nullptr;
  bool ready_ = false;
};

// For benchmarks that open their window on first use: one window for the
// whole program, made by the first call. It is never closed: statics of the
// benchmark and the caches of GL objects free their objects during static
// destruction, through its context, and the process exit takes it.
inline bool EnsureProgramGlWindow(glm::ivec2 size, const char* title) {
  static const HiddenGlWindow* const window = new HiddenGlWindow(size, title);
  return window->Ready();
}

}  // namespace vantorq::bench
