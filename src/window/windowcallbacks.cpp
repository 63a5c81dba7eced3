// GLFW's reports turned into queued system events. GLFW calls all of these on
// the main thread, from inside glfwPollEvents (the error callback from inside
// whichever call failed).

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <imgui.h>

#include <cmath>
#include <limits>

#include "common/log/log.h"
#include "window/window.h"

namespace vantorq {

namespace {
// Gives null until the window's user pointer is set, so each callback that uses this checks the
// result and returns without queuing anything.
Window* FromGlfw(GLFWwindow* window) {
  return static_cast<Window*>(glfwGetWindowUserPointer(window));
}

// Truncation toward zero, kept inside int (a NaN gives 0).
int TruncateToInt(double value) {
  // NaN compares false with both limits below, so without this test it would reach the cast, which
  // is undefined for a value int can't hold.
  if (std::isnan(value)) return 0;
  // A double holds both int limits exactly, so the comparisons below are exact. For example, 1e12
  // gives the highest int, -3.7 gives -3 and 10.9 gives 10.
  constexpr double lowest = std::numeric_limits<int>::min();
  constexpr double highest = std::numeric_limits<int>::max();
  if (value <= lowest) return std::numeric_limits<int>::min();
  if (value >= highest) return std::numeric_limits<int>::max();
  return static_cast<int>(value);
}

// Pointer, buttons, wheel and keyboard input stay with the debug interface
// while it wants the mouse.
bool ImGuiWantsMouse() {
  // The context test must come first, because ImGui::GetIO needs a current context. Without one
  // the answer is false and input goes to the game.
  return ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().WantCaptureMouse;
}

bool ImGuiRunning() { return ImGui::GetCurrentContext() != nullptr; }
}  // namespace

// Copies the event into the queue, so callers may pass a local. Sizes and positions describe a
// state where only the latest value counts, so at most one of each such type waits. Other types
// are appended, which keeps a press and its release within one poll as two events in order.
void Window::PushWindowEvent(SystemEvent& event) {
  switch (event.Type()) {
    case SystemEventType::Size:
    case SystemEventType::Position:
    case SystemEventType::CursorPos:
    case SystemEventType::FramebufferSize:
      for (auto& waiting : windowEvents_) {
        if (waiting.type == event.type) {
          // The newer values take over the older event's place in the queue. Size 800x600, Key,
          // Size 1024x768 becomes Size 1024x768, Key, so a merged event can come ahead of events
          // that were reported before it.
          waiting = event;
          return;
        }
      }
      break;
    default:
      break;
  }
  windowEvents_.push_back(event);
}

void Window::glfw_error_callback(int code, const char* description) {
  // Building a std::string from a null pointer is undefined, so a missing description becomes
  // empty text.
  const std::string text = description != nullptr ? description : "";
  VANTORQ_LOG_WARN("[glfw] error, code: " << code << ", desc: " << text);
  // GLFW passes no window to this callback, so the error goes into the process-wide list instead
  // of a window's queue.
  GlfwErrors.push_back({code, text});
}

void Window::CloseCallback(GLFWwindow* glfwWindow) {
  Window* self = FromGlfw(glfwWindow);
  if (self == nullptr) return;
  SystemEvent event(SystemEventType::Close);
  self->PushWindowEvent(event);
}

void Window::FocusCallback(GLFWwindow* glfwWindow, int focused) {
  Window* self = FromGlfw(glfwWindow);
  if (self == nullptr) return;
  SystemEvent event(SystemEventType::Focus);
  event.flag = focused != 0;
  self->PushWindowEvent(event);
}

void Window::PositionCallback(GLFWwindow* glfwWindow, int x, int y) {
  Window* self = FromGlfw(glfwWindow);
  if (self == nullptr) return;
  SystemEvent event(SystemEventType::Position);
  event.x = x;
  event.y = y;
  self->PushWindowEvent(event);
}

// GLFW gives this size in screen coordinates, while FramebufferSizeCallback gets pixels. The two
// can differ on scaled displays, so they travel as separate event types and never overwrite each
// other.
void Window::SizeCallback(GLFWwindow* glfwWindow, int width, int height) {
  Window* self = FromGlfw(glfwWindow);
  if (self == nullptr) return;
  SystemEvent event(SystemEventType::Size);
  event.x = width;
  event.y = height;
  self->PushWindowEvent(event);
}

void Window::IconifyCallback(GLFWwindow* glfwWindow, int iconified) {
  Window* self = FromGlfw(glfwWindow);
  if (self == nullptr) return;
  SystemEvent event(SystemEventType::Iconify);
  event.flag = iconified != 0;
  self->PushWindowEvent(event);
}

void Window::FramebufferSizeCallback(GLFWwindow* glfwWindow, int width, int height) {
  Window* self = FromGlfw(glfwWindow);
  if (self == nullptr) return;
  // GLFW 3.3 reports maximising through the size change; notice it here.
  const bool maximised = glfwGetWindowAttrib(glfwWindow, GLFW_MAXIMIZED) != 0;
  // maximised_ holds the last state seen here, so an ordinary resize queues no Maximize event;
  // only a change does.
  if (maximised != self->maximised_) {
    self->maximised_ = maximised;
    SystemEvent maximize(SystemEventType::Maximize);
    maximize.flag = maximised;
    // Pushed before the framebuffer size, yet it isn't sure to be handled first: a FramebufferSize
    // event already waiting keeps its earlier place and only takes the new values.
    self->PushWindowEvent(maximize);
  }
  SystemEvent event(SystemEventType::FramebufferSize);
  event.x = width;
  event.y = height;
  self->PushWindowEvent(event);
}

void Window::CharCallback(GLFWwindow* glfwWindow, unsigned int codepoint) {
  Window* self = FromGlfw(glfwWindow);
  if (self == nullptr) return;
  // ImGui gets the character before the capture test, so its own text fields still receive input
  // that is withheld from the game. The mouse button, scroll and key callbacks keep the same
  // order.
  if (ImGuiRunning()) ImGui_ImplGlfw_CharCallback(glfwWindow, codepoint);
  if (ImGuiWantsMouse()) return;
  SystemEvent event(SystemEventType::Char);
  event.codepoint = codepoint;
  self->PushWindowEvent(event);
}

void Window::CursorPosCallback(GLFWwindow* glfwWindow, double x, double y) {
  Window* self = FromGlfw(glfwWindow);
  // A captured move is dropped, not delayed, so the last queued position stays as it was until the
  // pointer moves again outside ImGui's control.
  if (self == nullptr || ImGuiWantsMouse()) return;
  SystemEvent event(SystemEventType::CursorPos);
  event.x = TruncateToInt(x);
  event.y = TruncateToInt(y);
  self->PushWindowEvent(event);
}

void Window::MouseButtonCallback(GLFWwindow* glfwWindow, int button, int action, int mods) {
  Window* self = FromGlfw(glfwWindow);
  if (self == nullptr) return;
  if (ImGuiRunning()) ImGui_ImplGlfw_MouseButtonCallback(glfwWindow, button, action, mods);
  if (ImGuiWantsMouse()) return;
  SystemEvent event(SystemEventType::MouseButton);
  event.mouseButton = button;
  event.mouseAction = action;
  event.mouseMods = mods;
  self->PushWindowEvent(event);
}

// Scroll events are relative steps, so PushWindowEvent appends them; merging them as it does
// cursor positions would lose wheel movement.
void Window::ScrollCallback(GLFWwindow* glfwWindow, double x, double y) {
  Window* self = FromGlfw(glfwWindow);
  if (self == nullptr) return;
  if (ImGuiRunning()) ImGui_ImplGlfw_ScrollCallback(glfwWindow, x, y);
  if (ImGuiWantsMouse()) return;
  SystemEvent event(SystemEventType::Scroll);
  event.x = TruncateToInt(x);
  event.y = TruncateToInt(y);
  self->PushWindowEvent(event);
}

void Window::CursorEnterCallback(GLFWwindow* glfwWindow, int entered) {
  Window* self = FromGlfw(glfwWindow);
  if (self == nullptr) return;
  SystemEvent event(SystemEventType::CursorEnter);
  event.flag = entered == 1;
  self->PushWindowEvent(event);
}

void Window::KeyCallback(GLFWwindow* glfwWindow, int key, int scancode, int action, int mods) {
  Window* self = FromGlfw(glfwWindow);
  if (self == nullptr) return;
  if (ImGuiRunning()) ImGui_ImplGlfw_KeyCallback(glfwWindow, key, scancode, action, mods);
  if (ImGuiWantsMouse()) return;
  SystemEvent event(SystemEventType::Key);
  event.key = key;
  // GLFW reports keys it has no name for as GLFW_KEY_UNKNOWN; the scancode still tells those
  // apart.
  event.scancode = scancode;
  event.keyAction = action;
  event.keyMods = mods;
  self->PushWindowEvent(event);
}

// GLFW keeps one callback of each kind per window, and these take those places. That is why the
// input callbacks above pass events on to ImGui by hand. window_ must already exist; the error
// callback belongs to no window and isn't set here.
void Window::InstallCallbacks() {
  // Key and mouse-button events carry the Caps Lock and Num Lock states.
  glfwSetInputMode(window_, GLFW_LOCK_KEY_MODS, GLFW_TRUE);
  glfwSetWindowCloseCallback(window_, &Window::CloseCallback);
  glfwSetWindowFocusCallback(window_, &Window::FocusCallback);
  glfwSetWindowPosCallback(window_, &Window::PositionCallback);
  glfwSetWindowSizeCallback(window_, &Window::SizeCallback);
  glfwSetWindowIconifyCallback(window_, &Window::IconifyCallback);
  glfwSetFramebufferSizeCallback(window_, &Window::FramebufferSizeCallback);
  glfwSetCharCallback(window_, &Window::CharCallback);
  glfwSetCursorPosCallback(window_, &Window::CursorPosCallback);
  glfwSetMouseButtonCallback(window_, &Window::MouseButtonCallback);
  glfwSetScrollCallback(window_, &Window::ScrollCallback);
  glfwSetCursorEnterCallback(window_, &Window::CursorEnterCallback);
  glfwSetKeyCallback(window_, &Window::KeyCallback);
}

}  // namespace vantorq
