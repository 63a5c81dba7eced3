#pragma once
// The game's one window and the owner of its OpenGL context. Construction
// opens it from the configuration (throws RuntimeError when it cannot); the
// frame loop runs until the window should close; destruction saves the
// windowed geometry into the configuration.

#include <functional>
#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <vector>

#include "common/enums/windowmode.h"
#include "common/platform/platform.h"
#include "coreinterface/mainloopinterface.h"
#include "input/systemevent.h"
#include "window/cursorconfiner.h"
#include "window/cursorlist.h"
#include "window/gamepadpoller.h"
#include "window/windowinterface.h"

struct GLFWwindow;
struct GLFWmonitor;

namespace vantorq {

class OpenGLDebugHelper;

struct GlfwError {
  int code;
  std::string description;
};
// Every GLFW error reported since the process started, in order.
extern std::vector<GlfwError> GlfwErrors;

// Size of a Fullscreen window on a monitor mode: at most 1920 wide, keeping
// the aspect ratio.
glm::ivec2 FullscreenSize(int modeWidth, int modeHeight);
// Index into the monitor list, or -1 for the primary monitor.
int ChooseMonitorIndex(int requested, int monitorCount);
// Text of the "no window" failure.
std::string FormatNoWindowMessage(const std::vector<GlfwError>& errors);
const char* WindowModeName(WindowMode mode);
const char* WindowStateName(WindowState state);

class Window final : public WindowInterface {
 public:
  // Creates the main loop once the window and its context stand.
  using MainLoopFactory = std::function<std::unique_ptr<WindowMainLoop>(WindowInterface*)>;

  // Opens the window as the configuration says. Without a main loop factory
  // the window runs no game: its events go to the sink (tests).
  explicit Window(MainLoopFactory mainLoopFactory = {});
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void RunFrameLoop();
  // Applies one queued window event to the window and passes it on.
  void ProcessWindowEvent(SystemEvent& event);
  // Processes and empties the window-event queue.
  void ProcessWindowEvents();
  void PushWindowEvent(SystemEvent& event);
  const std::vector<SystemEvent>& GetQueuedWindowEvents() const { return windowEvents_; }

  // Receives every window event that is not dropped while the window has no
  // main loop.
  void SetSystemEventSink(std::function<void(SystemEvent&)> sink) { sink_ = std::move(sink); }

  GLFWmonitor* GetCurrentMonitor() const;
  GLFWwindow* GetGlfwWindow() const { return window_; }
  bool IsFocused() const { return focused_; }
  WindowMainLoop* GetMainLoop() const { return mainLoop_.get(); }
  CursorConfiner& GetCursorConfiner() { return cursorConfiner_; }
  // Replaces the joystick source (tests).
  void SetJoystickSource(std::unique_ptr<JoystickSource> source);
  const OpenGLDebugHelper& GetOpenGLDebugHelper() const { return *debugHelper_; }
  glm::ivec2 GetWindowedSize() const { return windowedSize_; }
  glm::ivec2 GetWindowedPosition() const { return windowedPosition_; }
  WindowState GetWindowedState() const { return windowedState_; }

  // WindowInterface
  void Close() override;
  void SwapBuffers() override;
  void SetVSync(bool on) override;
  bool GetVSync() const override { return vsync_; }
  int GetWidth() const override { return framebufferSize_.x; }
  int GetHeight() const override { return framebufferSize_.y; }
  void SetCursorMode(CursorMode mode) override;
  void SetWindowMode(WindowMode mode) override;
  void SetWindowState(WindowState state) override;
  void SetCursorPosition(glm::ivec2 position) override;
  void SetTitle(std::string title) override;
  glm::ivec2 GetSize() const override { return framebufferSize_; }
  glm::ivec2 GetPosition() const override { return position_; }
  CursorMode GetCursorMode() const override { return cursorMode_; }
  WindowMode GetWindowMode() const override { return mode_; }
  WindowState GetWindowState() const override { return state_; }
  std::string GetTitle() const override { return title_; }
  CursorList& GetCursorList() override { return cursorList_; }
  GamePadPoller& GetGamePadPoller() override { return *gamePadPoller_; }

  // GLFW callbacks; each finds its window through the user pointer.
  static void glfw_error_callback(int code, const char* description);
  static void CloseCallback(GLFWwindow* window);
  static void FocusCallback(GLFWwindow* window, int focused);
  static void PositionCallback(GLFWwindow* window, int x, int y);
  static void SizeCallback(GLFWwindow* window, int width, int height);
  static void IconifyCallback(GLFWwindow* window, int iconified);
  static void FramebufferSizeCallback(GLFWwindow* window, int width, int height);
  static void CharCallback(GLFWwindow* window, unsigned int codepoint);
  static void CursorPosCallback(GLFWwindow* window, double x, double y);
  static void MouseButtonCallback(GLFWwindow* window, int button, int action, int mods);
  static void ScrollCallback(GLFWwindow* window, double x, double y);
  static void CursorEnterCallback(GLFWwindow* window, int entered);
  static void KeyCallback(GLFWwindow* window, int key, int scancode, int action, int mods);

 private:
  void Create();
  void CreateWindow(glm::ivec2 position, glm::ivec2 size, WindowMode mode, WindowState state,
                    int monitor);
  void InitGlad();
  void CheckEntryPoints();
  // As soon as the context is current.
  void StartImGui_();
  // Ends the construction when the binding did not start.
  void CheckImGui_();
  void ReportHardwareInfo();
  void InstallCallbacks();
  void Teardown_();
  [[noreturn]] void FailNoWindow_();

  void ConfineCursor_();

  GLFWwindow* window_ = nullptr;
  bool glfwInitialised_ = false;
  bool focused_ = false;
  bool vsync_ = false;
  MainLoopFactory mainLoopFactory_;
  std::unique_ptr<WindowMainLoop> mainLoop_;
  std::unique_ptr<OpenGLDebugHelper> debugHelper_;
  std::string title_;
  WindowMode mode_ = WindowMode::Windowed;
  WindowState state_ = WindowState::Default;
  glm::ivec2 framebufferSize_{0, 0};
  glm::ivec2 position_{0, 0};
  glm::ivec2 windowedSize_{0, 0};
  glm::ivec2 windowedPosition_{0, 0};
  WindowState windowedState_ = WindowState::Default;
  CursorList cursorList_;
  CursorMode cursorMode_ = CursorMode::Normal;
  std::unique_ptr<GamePadPoller> gamePadPoller_;
  CursorConfiner cursorConfiner_;
  Stopwatch frameClock_;
  std::vector<SystemEvent> windowEvents_;
  std::vector<SystemEvent> processingEvents_;
  bool maximised_ = false;
  bool imguiStarted_ = false;  // its context exists
  bool imguiGlfwStarted_ = false;
  bool imguiOpenGLStarted_ = false;
  bool imguiFrameOpen_ = false;
  std::function<void(SystemEvent&)> sink_;
};

}  // namespace vantorq
