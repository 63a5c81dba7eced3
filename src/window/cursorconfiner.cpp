#include "window/cursorconfiner.h"

// Last: the X11 headers define macros (None, Status, ...) that clash with others.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

namespace vantorq {

float ClampFrameTime(float dt) {
  if (!(dt > 0.0f)) return 0.0f;
  if (dt < 0.05f) return dt;
  return 0.05f;
}

CursorConfiner::~CursorConfiner() { Release(); }

void CursorConfiner::Confine(glm::ivec2 position, glm::ivec2 size) {
  if (size == glm::ivec2(0, 0)) {
    Release();
    return;
  }
  Apply_(true, position, size);
}

void CursorConfiner::Release() { Apply_(false, {0, 0}, {0, 0}); }

void CursorConfiner::Apply_(bool confine, glm::ivec2 position, glm::ivec2 size) {
  if (confine == confined_ && (!confine || (position == position_ && size == size_))) return;
  confined_ = confine;
  position_ = position;
  size_ = size;
  if (window_ == nullptr) return;
  Display* display = glfwGetX11Display();
  if (display == nullptr) return;  // not on X11
  ++serverCalls_;
  if (confine) {
    // The grab confines the pointer to the window, which is the rectangle.
    const ::Window x11Window = glfwGetX11Window(window_);
    XGrabPointer(display, x11Window, True, 0, GrabModeAsync, GrabModeAsync, x11Window, None,
                 CurrentTime);
  } else {
    XUngrabPointer(display, CurrentTime);
  }
  XFlush(display);
}

}  // namespace vantorq
