#include "window/window.h"

#include "common/log/log.h"

namespace vantorq {
Window::Window() { VANTORQ_LOG_DEBUG("[window] no window in this build"); }
Window::~Window() = default;
void Window::RunFrameLoop() {}
}  // namespace vantorq
