/*
 * Creates the game window with its OpenGL context, runs the frame loop and takes everything down
 * again. The constructor starts GLFW and calls Create, which makes the window, loads and checks
 * OpenGL, builds the main loop and installs the callbacks last. Each frame of RunFrameLoop polls
 * GLFW, handles the queued window events, steps the main loop and draws the debug interface on
 * top. ProcessWindowEvent updates the tracked geometry, state and focus before it passes an event
 * on. Teardown_ serves both the destructor and a failed construction, so it checks what was really
 * started.
 */
#include "window/window.h"

#include "common/platform/platform.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <glad/gl.h>
#include <imgui.h>

#include <glm/common.hpp>

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <map>
#include <sstream>

#include "common/log/log.h"
#include "common/platform/paths.h"
#include "common/platform/runtimeerror.h"
#include "common/profiler/profiler.h"
#include "config/configloader.h"
#include "eventsystem/eventqueue.h"
#include "graphics/opengl/contextresources.h"
#include "graphics/opengl/sgl.h"
#include "gui/cef/cef.h"
#include "sound/engine/soundengine.h"
#include "util/datastore/enumtables.h"
#include "window/hardwareinfo.h"
#include "window/keptgldrivers.h"
#include "window/opengldebughelper.h"

namespace {

// Marks the Mesa libraries that are to stay loaded never to unload.
void KeepGLDriverLoaded() {
  // Goes through the libraries loaded at this moment, so it has to run before glfwTerminate lets
  // go of them.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name != nullptr && vantorq::window::IsKeptGLDriver(info->dlpi_name)) {
          // Takes one more reference and marks the library never to unload.
          ::dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
        // Zero continues with the next library; any other value would end the walk.
        return 0;
      },
      nullptr);
}

}  // namespace

namespace vantorq {

// FailNoWindow_ puts these errors into the message shown to the player.
std::vector<GlfwError> GlfwErrors;

namespace {
using platform::kStartErrorCaption;
constexpr const char* kReinstallDrivers = "Please try to reinstall your Graphics Drivers";
// The largest side of a windowed window, the usual bound of a framebuffer.
constexpr int kLargestWindowSide = 16384;

std::string MakeTitle() {
  std::ostringstream title;
  title << "Vantorq - Grelline - build: " << config::GetVersionString()
        << ", commit: " << config::GetBuildCommit() << ", branch: " << config::GetBuildBranch()
        << " (" << config::GetBuildDate() << ")";
  return title.str();
}

std::string FormatIvec2(glm::ivec2 v) {
  std::ostringstream text;
  text << "[x:" << v.x << ", y:" << v.y << "]";
  return text.str();
}

// Shows the start-up failure to the player, tells telemetry when asked to,
// and ends the construction.
[[noreturn]] void FailStart(const std::string& boxText, bool toTelemetry,
                            const std::string& errorMessage, const char* file, int line,
                            const char* function) {
  // The box comes before the throw, which leaves the function. Player and telemetry get the same
  // long text, while the exception carries the shorter errorMessage.
  platform::ShowErrorMessageBox(boxText, kStartErrorCaption);
  if (toTelemetry) PushGameInfoEventToTelemetry(boxText);
  throw RuntimeError(errorMessage, file, line, function);
}
}  // namespace

// Limits the width to 1920 and scales the height by the same factor, cutting off the fraction.
// 2560x1440 gives 0.75 and so 1920x1080; 3440x1440 gives 1920x803; 1366x768 stays as it is.
glm::ivec2 FullscreenSize(int modeWidth, int modeHeight) {
  if (modeWidth > 1920) {
    modeHeight = static_cast<int>((1920.0f / static_cast<float>(modeWidth)) *
                                  static_cast<float>(modeHeight));
    modeWidth = 1920;
  }
  return {modeWidth, modeHeight};
}

// With two monitors, 0 and 1 are kept, while 2 or -3 give -1, which CreateWindow takes as the
// primary monitor.
int ChooseMonitorIndex(int requested, int monitorCount) {
  return (requested >= 0 && requested < monitorCount) ? requested : -1;
}

std::string FormatNoWindowMessage(const std::vector<GlfwError>& errors) {
  std::ostringstream text;
  text << "Unable to create window\n\n";
  if (!errors.empty()) {
    text << "info:\n";
    for (const auto& error : errors)
      text << "glfw: " << error.code << " " << error.description << "\n";
    text << "\n";
  }
  text << "Error code: 2\n\n" << kReinstallDrivers;
  return text.str();
}

// The configuration's name of a mode or state; empty for a value it lacks.
template <typename E>
std::string NameIn(const std::map<E, std::string>& names, E value) {
  auto it = names.find(value);
  return it == names.end() ? std::string() : it->second;
}

Window::Window(MainLoopFactory mainLoopFactory)
    : mainLoopFactory_(std::move(mainLoopFactory)),
      title_(MakeTitle()),
      gamePadPoller_(
          std::make_unique<GamePadPoller>([this](SystemEvent& event) { PushWindowEvent(event); },
                                          std::make_unique<GlfwJoystickSource>())) {
  // GLFW allows this before glfwInit, and only in this order do errors from glfwInit itself reach
  // the callback.
  glfwSetErrorCallback(&Window::glfw_error_callback);
  if (glfwInit() != GLFW_TRUE) VANTORQ_THROW("unable to initialize glfw");
  glfwInitialised_ = true;
  try {
    // C++ runs no destructor for an object whose constructor threw, so the handler below has to do
    // the work of ~Window.
    Create();
  } catch (...) {
    // Nothing of a half-built window outlives the failure.
    Teardown_();
    throw;
  }
}

Window::~Window() {
  if (window_ != nullptr) {
    // The geometry the window tracked itself: the configuration is written,
    // not read, so a value that never converted is not reported again.
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    GLFWmonitor* current = GetCurrentMonitor();
    // Saved as an index into GLFW's list, the form in which CreateWindow reads it at the next
    // start. It stays 0 if no entry matches.
    int monitor = 0;
    for (int i = 0; i < count; ++i) {
      if (monitors[i] == current) monitor = i;
    }
    // The windowed values are saved rather than the current ones, so a session that ends in
    // fullscreen does not overwrite the player's window geometry with that of the screen.
    config::GetValue("window.pos") = DataValue(windowedPosition_);
    config::GetValue("window.size") = DataValue(windowedSize_);
    config::GetValue("window.state") = DataValue().FromValue(windowedState_);
    config::GetValue("window.mode") = DataValue().FromValue(mode_);
    config::GetValue("window.monitor") = DataValue(monitor);
  }
  Teardown_();
}

// The new poller starts with empty slots, so devices that are already connected are announced
// again at the next poll.
void Window::SetJoystickSource(std::unique_ptr<JoystickSource> source) {
  gamePadPoller_ = std::make_unique<GamePadPoller>(
      [this](SystemEvent& event) { PushWindowEvent(event); }, std::move(source));
}

void Window::Teardown_() {
  // The main loop and the core (with the resource lists) go while the context
  // still exists, then the process-wide caches of GL objects.
  mainLoop_.reset();
  if (window_ != nullptr) sgl::ReleaseContextResources();
  if (window_ != nullptr) {
    // Released while the window and GLFW's X11 display still exist. The null window then keeps the
    // confiner from reaching a destroyed one.
    cursorConfiner_.Release();
    cursorConfiner_.SetWindow(nullptr);
    // The list's own destructor runs only after glfwTerminate, too late to free cursors; it then
    // finds the map empty.
    cursorList_.DestroyCursors();
    if (imguiStarted_) {
      // An exception thrown out of RunFrameLoop can leave a frame open, and it is ended before the
      // backends go.
      if (imguiFrameOpen_) ImGui::EndFrame();
      // Each backend's shutdown asserts that its start succeeded.
      if (imguiOpenGLStarted_) ImGui_ImplOpenGL3_Shutdown();
      if (imguiGlfwStarted_) ImGui_ImplGlfw_Shutdown();
      ImGui::DestroyContext();
      imguiStarted_ = imguiGlfwStarted_ = imguiOpenGLStarted_ = false;
      imguiFrameOpen_ = false;
    }
    // The driver holds a pointer to the helper, so the callback is removed while the context still
    // exists and before the helper is freed below.
    if (debugHelper_ && debugHelper_->DebugOutputEnabled()) {
      glDebugMessageCallback(nullptr, nullptr);
    }
    glfwDestroyWindow(window_);
    window_ = nullptr;
  }
  debugHelper_.reset();
  if (glfwInitialised_) {
    KeepGLDriverLoaded();
    glfwTerminate();
    glfwInitialised_ = false;
  }
}

void Window::Create() {
  const auto position = config::GetValue("window.pos").as<glm::ivec2>();
  // Replaced below when unusable: 800x0 becomes 1280x720 as a whole, while a windowed 20000x900 is
  // cut to 16384x900. The fullscreen modes skip the cut, as they take their size from the monitor.
  auto size = config::GetValue("window.size").as<glm::ivec2>();
  const auto mode = config::GetValue("window.mode").as<WindowMode>();
  const auto state = config::GetValue("window.state").as<WindowState>();
  const int monitor = config::GetValue("window.monitor").as<int>();

  // A negative side, like a side of 0, is no size a window can have.
  if (size.x <= 0 || size.y <= 0) size = {1280, 720};
  if (mode == WindowMode::Windowed &&
      (size.x > kLargestWindowSide || size.y > kLargestWindowSide)) {
    // Far beyond this the window system ends the process with an error that
    // nothing reports, or the driver overruns its image of the window.
    const glm::ivec2 cut = glm::min(size, glm::ivec2(kLargestWindowSide));
    VANTORQ_LOG_WARN("[glfw] window size "
                     << FormatIvec2(size) << " (window.size) exceeds the largest window "
                     << FormatIvec2(glm::ivec2(kLargestWindowSide)) << ", using "
                     << FormatIvec2(cut));
    size = cut;
  }
  // Makes the new context current, which InitGlad needs to load the OpenGL functions.
  CreateWindow(position, size, mode, state, monitor);
  InitGlad();

  std::string version;
  if (!OpenGLDebugHelper::CheckVersion(version)) {
    FailStart("Invalid OpenGL version: " + version +
                  "\n\nRequiring at least 3.3\n\nError code: 3\n\n" + kReinstallDrivers,
              true, "[opengl] Version 3.3 or higher required", __FILE__, __LINE__,
              VANTORQ_FUNCTION_NAME);
  }
  // After the checks of the context: a driver too old for the binding too is
  // told what it lacks.
  CheckImGui_();

  VideoMemoryInUseAtStart = 0;
  if (platform::IsNvidiaGpu()) {
    GLint dedicated = 0;
    GLint available = 0;
    glGetIntegerv(0x9047, &dedicated);
    glGetIntegerv(0x9049, &available);
    // Memory in use is the total less what is free: 8000000 and 7400000 give 600000. Both
    // variables start at 0 because a failed query leaves them untouched.
    VideoMemoryInUseAtStart = dedicated - available;
  }

  // The helper queries OpenGL in its constructor, so it follows InitGlad, and it precedes
  // ReportHardwareInfo, which reads its texts.
  debugHelper_ = std::make_unique<OpenGLDebugHelper>();
  ReportHardwareInfo();

  glViewport(0, 0, framebufferSize_.x, framebufferSize_.y);
  // Rows of pixels start at multiples of 4 bytes in both directions: a row of five RGB pixels has
  // 15 bytes and takes up 16.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

  // The factory receives a window whose context, cursors and debug interface are ready. Without a
  // factory the window runs on its own and RunFrameLoop only clears the screen.
  if (mainLoopFactory_) mainLoop_ = mainLoopFactory_(this);
  // Only now: no input reaches a game that does not exist yet.
  InstallCallbacks();
}

void Window::CreateWindow(glm::ivec2 position, glm::ivec2 size, WindowMode mode, WindowState state,
                          int monitorIndex) {
  const bool debugContext = config::GetValue("opengl.debug_context").as<bool>();
  const int antialias = config::GetValue("opengl.antialias").as<int>();

  // The wished values are stored first. The windowed copies keep them for a later return from
  // fullscreen, while framebufferSize_ and position_ are overwritten below with what the window
  // really got.
  framebufferSize_ = windowedSize_ = size;
  position_ = windowedPosition_ = position;
  state_ = windowedState_ = state;
  mode_ = mode;

  // Hints affect only windows created afterwards, so they have to be set before glfwCreateWindow.
  glfwWindowHint(GLFW_OPENGL_DEBUG_CONTEXT, debugContext ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_SAMPLES, antialias);
  glfwWindowHint(GLFW_DEPTH_BITS, 24);
  glfwWindowHint(GLFW_STENCIL_BITS, 8);
  glfwWindowHint(GLFW_SRGB_CAPABLE, GLFW_FALSE);
  glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
  glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_NATIVE_CONTEXT_API);

  if (mode == WindowMode::Windowed) {
    // The window stays hidden until it is placed and maximised, so it does not flash up at another
    // position first.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    VANTORQ_LOG_DEBUG("trying to create a Windowed window, width:" << size.x
                                                                   << ", height:" << size.y);
    window_ = glfwCreateWindow(size.x, size.y, title_.c_str(), nullptr, nullptr);
    if (window_ != nullptr) {
      glfwSetWindowPos(window_, position.x, position.y);
      if (state == WindowState::Maximized) {
        glfwMaximizeWindow(window_);
        maximised_ = true;
      }
      glfwShowWindow(window_);
    }
  } else if (mode == WindowMode::Fullscreen || mode == WindowMode::BorderlessFullscreen) {
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    const int index = ChooseMonitorIndex(monitorIndex, count);
    GLFWmonitor* monitor = index >= 0 ? monitors[index] : glfwGetPrimaryMonitor();
    // With no monitor or no video mode window_ stays null, and the check after the branches
    // reports the failure.
    const GLFWvidmode* vm = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
    if (vm != nullptr && mode == WindowMode::BorderlessFullscreen) {
      // Asking for exactly the monitor's current mode lets GLFW cover the screen without switching
      // the video mode.
      glfwWindowHint(GLFW_RED_BITS, vm->redBits);
      glfwWindowHint(GLFW_GREEN_BITS, vm->greenBits);
      glfwWindowHint(GLFW_BLUE_BITS, vm->blueBits);
      glfwWindowHint(GLFW_REFRESH_RATE, vm->refreshRate);
      VANTORQ_LOG_DEBUG("trying to create a BorderlessFullscreen window, width: "
                        << vm->width << ", height: " << vm->height << ", rr: " << vm->refreshRate
                        << ", red: " << vm->redBits << ", green: " << vm->greenBits
                        << ", blue: " << vm->blueBits);
      window_ = glfwCreateWindow(vm->width, vm->height, title_.c_str(), monitor, nullptr);
    } else if (vm != nullptr) {
      const glm::ivec2 fullscreen = FullscreenSize(vm->width, vm->height);
      VANTORQ_LOG_DEBUG("trying to create a Fullscreen window, width:" << fullscreen.x << ", height"
                                                                       << fullscreen.y);
      window_ = glfwCreateWindow(fullscreen.x, fullscreen.y, title_.c_str(), monitor, nullptr);
    }
  }

  // Also reached for a mode that neither branch above handles. FailNoWindow_ throws, so window_ is
  // valid from here on.
  if (window_ == nullptr) FailNoWindow_();

  // The window system may grant another size or place than requested, and the framebuffer is
  // measured in pixels, which can differ from window units.
  glfwGetFramebufferSize(window_, &framebufferSize_.x, &framebufferSize_.y);
  glfwGetWindowPos(window_, &position_.x, &position_.y);
  focused_ = true;
  VANTORQ_LOG_INFO("[glfw] Window Created");
  VANTORQ_LOG_DEBUG("[glfw] window pos: "
                    << FormatIvec2(position_) << ", size: " << FormatIvec2(framebufferSize_)
                    << ", mode: " << NameIn(WindowModeToStringMap(), mode_)
                    << ", state: " << NameIn(WindowStateToStringMap(), state_));

  // The swap interval and the debug interface's backend both work on the current context, so this
  // comes before SetVSync and StartImGui_.
  glfwMakeContextCurrent(window_);
  glfwSetWindowUserPointer(window_, this);
  SetVSync(config::GetValue("opengl.vsync").as<bool>());
  StartImGui_();

  cursorList_.SetWindow(window_);
  cursorList_.CreateCursors();
  cursorConfiner_.SetWindow(window_);
}

void Window::StartImGui_() {
  VANTORQ_LOG_DEBUG("[imgui] Initialized");
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  // Set before the backends start, so Teardown_ destroys the ImGui context even when one of them
  // fails.
  imguiStarted_ = true;
  // The binding loads its OpenGL functions itself; its own callbacks are not
  // installed, the window's forward input to it.
  imguiGlfwStarted_ = ImGui_ImplGlfw_InitForOpenGL(window_, false);
  // The OpenGL backend is tried only after the GLFW one succeeded. A failure is just recorded
  // here; CheckImGui_ reports it once the driver checks have passed.
  imguiOpenGLStarted_ = imguiGlfwStarted_ && ImGui_ImplOpenGL3_Init();
}

void Window::CheckImGui_() {
  if (imguiOpenGLStarted_) return;
  // Every frame would draw through a binding that is not there.
  FailStart(std::string("Unable to start the debug interface on this OpenGL context\n\n") +
                kReinstallDrivers,
            true, "[imgui] unable to initialize its glfw or opengl backend", __FILE__, __LINE__,
            VANTORQ_FUNCTION_NAME);
}

void Window::FailNoWindow_() {
  FailStart(FormatNoWindowMessage(GlfwErrors), true, "invalid window mode/state, no window created",
            __FILE__, __LINE__, VANTORQ_FUNCTION_NAME);
}

void Window::InitGlad() {
  const int version = gladLoadGL(&glfwGetProcAddress);
  // Zero means that glad could load nothing; otherwise the number holds both the major and the
  // minor version.
  if (version == 0) VANTORQ_THROW("Failed to initialize glad");
  OpenGLDebugHelper::SetLoadedVersion(GLAD_VERSION_MAJOR(version), GLAD_VERSION_MINOR(version));
  VANTORQ_LOG_INFO("[glad] Initialized");
  // Runs before the version check in Create, so a driver that lacks functions stops with error
  // code 4 even if its version is too old as well.
  CheckEntryPoints();
}

void Window::CheckEntryPoints() {
  const std::vector<std::string> missing = OpenGLDebugHelper::GetMissingFunctions();
  if (missing.empty()) {
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    // The limit is raised to 0 before the cast, since a negative value would turn into a huge
    // unsigned one.
    sgl::GLLimits[sgl::kMaxTextureSizeKey] =
        static_cast<std::uint32_t>(std::max(maxTextureSize, 0));
    return;
  }
  std::ostringstream text;
  text << "Unable to initialize OpenGL functions properly\n\ninfo:\n";
  for (const auto& name : missing) text << "missing: " << name << "\n";
  text << "\nError code: 4\n\n" << kReinstallDrivers;
  // The false keeps this failure out of telemetry, unlike the other start-up failures that go
  // through FailStart.
  FailStart(text.str(), false, "unable to inizialize all opengl function pointers", __FILE__,
            __LINE__, VANTORQ_FUNCTION_NAME);
}

void Window::ReportHardwareInfo() {
  telemetry::data::HardwareInfo report(telemetry::data::kNewRecord);
  report.openglVersion = debugHelper_->GetContext();
  report.openglVendor = debugHelper_->GetVendor();
  report.openglRenderer = debugHelper_->GetRenderer();
  report.openglGlslVersion = debugHelper_->GetGlslVersion();
  report.openglExtensions = debugHelper_->GetExtensions();
  report.cpuName = platform::CpuBrand;
  report.ramSize = static_cast<std::int64_t>(platform::InstalledMemoryMiB());
  int count = 0;
  GLFWmonitor** monitors = glfwGetMonitors(&count);
  for (int i = 0; i < count; ++i) {
    // A monitor whose video mode cannot be read is left out of the list.
    if (const GLFWvidmode* vm = glfwGetVideoMode(monitors[i])) {
      report.resolutions.emplace_back(vm->width, vm->height);
    }
  }
  PushHardwareInfoToTelemetry(report);
  GlobalHardwareInfo = report;
}

// Takes the first monitor whose horizontal span holds the window's left edge. With two monitors
// 1920 wide at x 0 and 1920, an edge at 2000 picks the second; one at -5 lies in neither and gives
// the primary monitor.
GLFWmonitor* Window::GetCurrentMonitor() const {
  int count = 0;
  GLFWmonitor** monitors = glfwGetMonitors(&count);
  for (int i = 0; i < count; ++i) {
    int x = 0;
    int y = 0;
    glfwGetMonitorPos(monitors[i], &x, &y);
    const GLFWvidmode* vm = glfwGetVideoMode(monitors[i]);
    if (vm != nullptr && position_.x >= x && position_.x < x + vm->width) return monitors[i];
  }
  return glfwGetPrimaryMonitor();
}

// Only sets GLFW's flag; the window stays until RunFrameLoop sees the flag and ends.
void Window::Close() { glfwSetWindowShouldClose(window_, GLFW_TRUE); }

void Window::SwapBuffers() { glfwSwapBuffers(window_); }

void Window::SetVSync(bool on) {
  // An interval of 1 makes SwapBuffers wait for the next screen refresh, 0 does not wait. It
  // applies to the context that is current.
  glfwSwapInterval(on ? 1 : 0);
  vsync_ = on;
}

void Window::SetCursorMode(CursorMode mode) {
  cursorMode_ = mode;
  switch (mode) {
    case CursorMode::Normal:
      glfwSetInputMode(window_, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
      break;
    case CursorMode::Hidden:
      glfwSetInputMode(window_, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
      break;
    case CursorMode::Disabled:
      glfwSetInputMode(window_, GLFW_CURSOR, GLFW_CURSOR_DISABLED);
      break;
    default:
      break;
  }
}

void Window::SetWindowMode(WindowMode mode) {
  mode_ = mode;
  switch (mode) {
    case WindowMode::Windowed:
      // Leaves fullscreen with the geometry remembered from windowed use; GLFW ignores the refresh
      // rate of 0 when no monitor is given.
      glfwSetWindowMonitor(window_, nullptr, windowedPosition_.x, windowedPosition_.y,
                           windowedSize_.x, windowedSize_.y, 0);
      if (windowedState_ == WindowState::Maximized) glfwMaximizeWindow(window_);
      break;
    case WindowMode::BorderlessFullscreen: {
      GLFWmonitor* monitor = GetCurrentMonitor();
      const GLFWvidmode* vm = glfwGetVideoMode(monitor);
      if (vm != nullptr) {
        glfwSetWindowMonitor(window_, monitor, 0, 0, vm->width, vm->height, vm->refreshRate);
      }
      break;
    }
    case WindowMode::Fullscreen: {
      GLFWmonitor* monitor = GetCurrentMonitor();
      const GLFWvidmode* vm = glfwGetVideoMode(monitor);
      if (vm != nullptr) {
        const glm::ivec2 size = FullscreenSize(vm->width, vm->height);
        // The refresh rate is left to GLFW here, while borderless mode above keeps the one the
        // monitor is running at.
        glfwSetWindowMonitor(window_, monitor, 0, 0, size.x, size.y, GLFW_DONT_CARE);
      }
      break;
    }
    default:
      VANTORQ_LOG_WARN("[glfw] invalid window mode");
      break;
  }
}

void Window::SetWindowState(WindowState state) {
  state_ = state;
  switch (state) {
    case WindowState::Default:
      glfwRestoreWindow(window_);
      break;
    case WindowState::Maximized:
      glfwMaximizeWindow(window_);
      break;
    case WindowState::Minimized:
      glfwIconifyWindow(window_);
      break;
    default:
      VANTORQ_LOG_WARN("[glfw] invalid window state");
      break;
  }
}

void Window::SetCursorPosition(glm::ivec2 position) {
  glfwSetCursorPos(window_, static_cast<double>(position.x),
                   static_cast<double>(framebufferSize_.y - position.y));
}

void Window::SetTitle(std::string title) {
  title_ = std::move(title);
  glfwSetWindowTitle(window_, title_.c_str());
}

void Window::RunFrameLoop() {
  // Restarted here so that the time spent on loading does not count towards the first frame.
  frameClock_.Restart();
  while (glfwWindowShouldClose(window_) == GLFW_FALSE) {
    VANTORQ_PROFILE_BLOCK("Frame", 0xFFFFC107);
    const auto dt = static_cast<float>(frameClock_.GetElapsedSeconds());
    frameClock_.Restart();
    if (mainLoop_) mainLoop_->OnFrameBegin();

    VANTORQ_PROFILE_BLOCK("Input", 0xFFFFC107);
    glfwPollEvents();
    // Turns a termination request to the process into an ordinary close, so the loop ends by its
    // usual path.
    if (platform::TerminationRequested()) glfwSetWindowShouldClose(window_, GLFW_TRUE);
    ProcessWindowEvents();
    // Its events wait in the queue for the next frame.
    gamePadPoller_->Poll();

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    imguiFrameOpen_ = true;

    cef::DoMessageLoopWork();
    soundengine::GetBackend().RenderAudio(true);

    // Leaves before the game is stepped again. The ImGui frame is still open at this point and is
    // ended after the loop.
    if (glfwWindowShouldClose(window_) != GLFW_FALSE) break;

    // Runs after the window events, so it works with the focus, position and size of this frame.
    ConfineCursor_();

    VANTORQ_PROFILE_BLOCK("process global events", 0xFF9C27B0);
    eventsystem::GlobalEventQueue::DispatchQueuedEvents();

    if (mainLoop_) {
      mainLoop_->OnInputProcessed();
      // A stall of 0.2 seconds reaches the game as 0.05, so it advances less than real time
      // instead of taking one huge step.
      mainLoop_->Step(ClampFrameTime(dt));
    } else {
      glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    VANTORQ_PROFILE_BLOCK("imgui render", 0xFF9C27B0);
    // Render also ends the ImGui frame, so the flag is cleared and no second EndFrame follows.
    ImGui::Render();
    imguiFrameOpen_ = false;
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

    VANTORQ_PROFILE_BLOCK("swap buffers", 0xFF9C27B0);
    SwapBuffers();
    if (mainLoop_) mainLoop_->OnFrameEnd();
  }
  if (imguiFrameOpen_) {
    ImGui::EndFrame();
    imguiFrameOpen_ = false;
  }
}

// Called every frame, so a change of mode, focus or setting takes effect in the next one. Windowed
// and borderless modes leave the pointer free.
void Window::ConfineCursor_() {
  const bool lock = config::GetValue("game.cvar.lock_cursor").as<bool>();
  if (mode_ == WindowMode::Fullscreen && focused_ && lock) {
    cursorConfiner_.Confine(position_, framebufferSize_);
  } else {
    cursorConfiner_.Release();
  }
}

void Window::ProcessWindowEvents() {
  // Events pushed while these are handled wait for the next frame; both
  // buffers keep their storage.
  std::swap(windowEvents_, processingEvents_);
  for (auto& event : processingEvents_) ProcessWindowEvent(event);
  // Emptied before the next swap, which makes this buffer the one that new events are pushed into.
  processingEvents_.clear();
}

// Brings the window's own state up to date and then forwards the event. A return drops the event,
// either because it changes nothing or because the window is closing; a break passes it on.
void Window::ProcessWindowEvent(SystemEvent& event) {
  if (glfwWindowShouldClose(window_) != GLFW_FALSE && !event.Is(SystemEventType::Close)) return;

  switch (event.Type()) {
    case SystemEventType::CursorPos:
      // GLFW counts y from the top, the game from the bottom: at a height of 720, y 0 becomes 719
      // and 719 becomes 0.
      event.y = framebufferSize_.y - 1 - event.y;
      break;
    case SystemEventType::FramebufferSize: {
      const glm::ivec2 size{event.x, event.y};
      // A minimised window can report a size of 0, so such a size is dropped and the last usable
      // one stays.
      if (size == framebufferSize_ || size.x == 0 || size.y == 0) return;
      if (mode_ == WindowMode::Windowed && state_ == WindowState::Default) windowedSize_ = size;
      framebufferSize_ = size;
      glViewport(0, 0, size.x, size.y);
      break;
    }
    case SystemEventType::Position: {
      const glm::ivec2 position{event.x, event.y};
      if (position == position_) return;
      // GLFW is asked directly because state_ changes only when its own event is handled, which
      // may still be waiting behind this one. Otherwise the place of a maximised window could be
      // saved as the windowed position.
      const bool maximised = glfwGetWindowAttrib(window_, GLFW_MAXIMIZED) != 0;
      const bool iconified = glfwGetWindowAttrib(window_, GLFW_ICONIFIED) != 0;
      if (mode_ == WindowMode::Windowed && !maximised && !iconified) windowedPosition_ = position;
      position_ = position;
      break;
    }
    case SystemEventType::Maximize:
    case SystemEventType::Iconify: {
      WindowState newState = WindowState::Default;
      if (event.flag) {
        // A cleared flag means that the window left that state, which gives Default for both event
        // types.
        newState =
            event.Is(SystemEventType::Maximize) ? WindowState::Maximized : WindowState::Minimized;
      }
      if (newState == state_) return;
      if (mode_ == WindowMode::Windowed) windowedState_ = newState;
      state_ = newState;
      break;
    }
    case SystemEventType::Focus:
      focused_ = event.flag;
      break;
    default:
      break;
  }
  // The event goes to one receiver: the main loop if there is one, otherwise the sink if it is
  // set.
  if (mainLoop_)
    mainLoop_->FilterSystemEvent(event);
  else if (sink_)
    sink_(event);
}

}  // namespace vantorq
