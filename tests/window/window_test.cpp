// The window under a real X server (Xvfb in CI) with Mesa's
// software OpenGL. Each test opens at most one window at a time.

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <glad/gl.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <thread>

#include "childprocess.h"
#include "common/log/log.h"
#include "common/platform/paths.h"
#include "common/platform/runtimeerror.h"
#include "config/configloader.h"
#include "config/defaultconfig.h"
#include "graphics/opengl/sgl.h"
#include "logcapture.h"
#include "telemetry/telemetrycollector.h"
#include "window/hardwareinfo.h"
#include "window/opengldebughelper.h"
#include "window/window.h"

namespace vantorq {
namespace {

namespace fs = std::filesystem;

// Opens real windows, and in some tests the whole game as a child process, and checks the outcome
// through getters, GLFW queries, captured log lines, exit codes and saved files. In most tests
// here the values go into the live configuration first, then a Window is constructed and reads
// them; its destructor writes the window keys back, so saved values are checked after the Window's
// scope has ended. Events take two steps: callbacks put records in the window's queue, and
// processing applies them and hands them to a sink. The configuration and the working directory
// are shared state, so the fixture prepares both before each test.
void CopyIcons(const fs::path& to) {
  fs::create_directories(to / "assets/common/icons");
  for (const auto& entry : fs::directory_iterator(test::SourceDir() / "assets/common/icons")) {
    // copy_file without options throws when the target exists, so the destination must not hold
    // these icons yet. A test that needs a second set copies it to a new folder and renames that
    // into place.
    fs::copy_file(entry.path(), to / "assets/common/icons" / entry.path().filename());
  }
}

// Runs the game in `dir` with its own runtime folder, so that its
// single-instance lock never meets another test's game. Its sound goes to
// OpenAL's null output: the sound library's complaints about a machine
// without a sound card would fill its standard error.
test::ChildResult RunGame(const fs::path& dir, const std::string& variable,
                          const std::string& value) {
  fs::create_directories(dir / "run");
  // Replacing the bits, rather than adding to them, removes whatever group and other access the
  // umask left. The XDG rules ask for a runtime folder that only its owner can use.
  fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
  test::ChildProcess game(test::BinaryDir() / "bin" / "vantorq", {});
  // The child gets its own working directory and variables; this process's environment stays as it
  // is, so a display or OpenGL override meant for the game doesn't reach later tests.
  game.WorkingDirectory(dir)
      .Env("XDG_RUNTIME_DIR", (dir / "run").string())
      .Env("ALSOFT_DRIVERS", "null")
      .Env(variable, value);
  // The limit is two minutes. Callers check timedOut before the exit code, so that a hang is told
  // apart from a wrong way of ending.
  return game.Run(std::chrono::seconds(120));
}

// Gives each test a temporary folder with the icons and a configuration at its defaults.
// GoogleTest builds a new fixture object per test, so nothing kept in its members carries over.
class WindowTest : public ::testing::Test {
 protected:
  // A failed ASSERT here makes GoogleTest skip the test body, so a missing display gives one clear
  // message instead of a failure inside the window's start.
  void SetUp() override {
    // Windows need a display; CI runs every test under xvfb-run.
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no X display: run the tests under xvfb-run -a";
    CopyIcons(workdir_.Path());
    // LiveConfig outlives a single test and a closing window writes its keys into it. Without the
    // reset a test would start from the geometry the one before it left.
    config::detail::ResetToDefaults(config::LiveConfig);
  }

  // Must run before the Window is constructed, since the window reads these keys while it opens.
  // It sets all five window keys, so a test doesn't depend on their defaults. Mode and state go
  // through FromValue and read back as names such as "Windowed".
  static void Configure(WindowMode mode, glm::ivec2 position, glm::ivec2 size,
                        WindowState state = WindowState::Default, int monitor = 0) {
    config::GetValue("window.pos") = DataValue(position);
    config::GetValue("window.size") = DataValue(size);
    config::GetValue("window.mode") = DataValue().FromValue(mode);
    config::GetValue("window.state") = DataValue().FromValue(state);
    config::GetValue("window.monitor") = DataValue(monitor);
  }

  // Polls until the condition holds or a generous limit passes.
  static bool PollUntil(Window& window, const std::function<bool()>& condition) {
    // A steady clock keeps the ten seconds right even if the system time is changed during the
    // wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      // Waits up to 20 ms but returns sooner when an event arrives. GLFW runs the callbacks inside
      // this call; ProcessWindowEvents then applies what they queued, so the condition is tested
      // after both steps.
      glfwWaitEventsTimeout(0.02);
      window.ProcessWindowEvents();
      if (condition()) return true;
    }
    return false;
  }

  // A fixture member, so it outlives any Window local to a test body and the icon folder is still
  // there while that window is open.
  test::TempWorkdir workdir_;
};

// The primary monitor's current mode: what fullscreen windows take.
glm::ivec2 MonitorSize() {
  // Call this only while GLFW is initialised, as the tests do by opening a Window first. GLFW owns
  // the returned mode, so the two sides are copied out; with no mode the result is 0 x 0, which no
  // opened window should match.
  const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
  return mode ? glm::ivec2(mode->width, mode->height) : glm::ivec2(0);
}

// One way of opening a window and the size it should get. When onMonitor is set, the expected size
// is read from the monitor at run time and expectedSize is ignored, so those rows leave it empty.
struct ModeCase {
  const char* name;
  WindowMode mode;
  glm::ivec2 configuredSize;
  glm::ivec2 expectedSize;
  bool onMonitor;
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the parameter in its
// output; without it a struct is printed as raw bytes.
void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class WindowModes : public WindowTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(WindowModes, OpenAtTheirSize) {
  const ModeCase c = GetParam();
  // Monitor 5 is used for each mode, so the windowed rows also show that a monitor index that
  // doesn't exist doesn't stop the window from opening.
  Configure(c.mode, {40, 50}, c.configuredSize, WindowState::Default, 5);
  Window window;
  ASSERT_NE(window.GetGlfwWindow(), nullptr);
  EXPECT_EQ(window.GetSize(), c.onMonitor ? MonitorSize() : c.expectedSize);
  EXPECT_EQ(window.GetWindowMode(), c.mode);
  // GLFW returns a monitor only for a fullscreen window. Borderless rows expect one as well, so
  // that mode is a fullscreen window on the monitor and not an undecorated window of the same
  // size.
  EXPECT_EQ(glfwGetWindowMonitor(window.GetGlfwWindow()) != nullptr, c.onMonitor);
  EXPECT_TRUE(window.IsFocused());
  EXPECT_EQ(glfwGetCurrentContext(), window.GetGlfwWindow());
  // The configured position is checked for windowed rows only; a fullscreen window lies where its
  // monitor is, whatever window.pos says.
  if (!c.onMonitor) {
    EXPECT_EQ(window.GetPosition(), glm::ivec2(40, 50));
  }
}

// An unusable side discards the whole configured size, not just that side: {-640, 480} opens as
// 1280 x 720, so the valid 480 is replaced too, and {640, -1} likewise loses its 640.
INSTANTIATE_TEST_SUITE_P(
    Modes, WindowModes,
    ::testing::Values(
        ModeCase{"Windowed", WindowMode::Windowed, {640, 480}, {640, 480}, false},
        ModeCase{"WindowedZeroWidth", WindowMode::Windowed, {0, 720}, {1280, 720}, false},
        ModeCase{"WindowedZeroHeight", WindowMode::Windowed, {1280, 0}, {1280, 720}, false},
        // No window has a negative side: the configured size is taken as unset.
        ModeCase{"WindowedNegativeWidth", WindowMode::Windowed, {-640, 480}, {1280, 720}, false},
        ModeCase{"WindowedNegativeHeight", WindowMode::Windowed, {640, -1}, {1280, 720}, false},
        // Fullscreen modes take the (primary) monitor's mode; index 5 is not a monitor.
        ModeCase{"Fullscreen", WindowMode::Fullscreen, {640, 480}, {}, true},
        ModeCase{"Borderless", WindowMode::BorderlessFullscreen, {640, 480}, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A windowed size larger than the monitor is the size the window gets.
TEST_F(WindowTest, AWindowedSizeBeyondTheMonitorIsKept) {
  // Starts before the window is constructed, because the warnings looked for would be logged while
  // it opens.
  test::LogCapture log;
  const glm::ivec2 size{4000, 2500};
  Configure(WindowMode::Windowed, {0, 0}, size, WindowState::Default, 0);
  Window window;
  ASSERT_NE(window.GetGlfwWindow(), nullptr);
  // Guards the premise: on a monitor 4000 or more pixels wide the test would prove nothing, so it
  // fails here instead of passing for the wrong reason.
  ASSERT_GT(size.x, MonitorSize().x);
  EXPECT_EQ(window.GetSize(), size);
  EXPECT_EQ(window.GetWindowedSize(), size);
  EXPECT_TRUE(log.AtLevel(logging::kWarn).empty());
}

// Far beyond any monitor the window system fails (a window of 100000 x 100000
// ends the process with an X error): a side above 16384 is cut to it, with a
// warning. The other side stays.
TEST_F(WindowTest, AWindowedSideBeyondTheLargestWindowIsCut) {
  test::LogCapture log;
  Configure(WindowMode::Windowed, {0, 0}, {40000, 600}, WindowState::Default, 0);
  Window window;
  ASSERT_NE(window.GetGlfwWindow(), nullptr);
  EXPECT_EQ(window.GetSize(), glm::ivec2(16384, 600));
  // Comparing the whole list also proves that nothing else was logged as a warning. Each side is
  // cut by itself: 40000 becomes 16384 while 600 stays, so the shape of the window changes.
  EXPECT_EQ(log.MessagesAtLevel(logging::kWarn),
            std::vector<std::string>{"[glfw] window size [x:40000, y:600] (window.size) exceeds "
                                     "the largest window [x:16384, y:16384], using [x:16384, "
                                     "y:600]"});
}

// A value that does not convert is reported once, where the window reads its
// key while it opens; closing writes the window keys back and reads none.
struct UnreadableKey {
  const char* key;
  const char* value;
  const char* after;   // the warning follows the first line that begins so ("": any)
  const char* before;  // and comes before the first line that begins so
  const char* saved;   // the key's text once the window is gone
};
void PrintTo(const UnreadableKey& c, std::ostream* out) { *out << c.key; }

class UnreadableKeys : public WindowTest, public ::testing::WithParamInterface<UnreadableKey> {};

TEST_P(UnreadableKeys, WarnOnceWhereTheWindowReadsThem) {
  const UnreadableKey& c = GetParam();
  Configure(WindowMode::Windowed, {0, 0}, {320, 240});
  // Overwrites one key after Configure has given the window keys readable values, so the row's key
  // is the one under test and a single warning can be expected.
  config::GetValue(c.key) = DataValue(c.value);
  test::LogCapture log;
  { Window window; }
  const std::string quoted = std::string("'") + c.value + "'";
  const auto records = log.Records();
  // Gives the index of the first matching record, or records.size() when none matches. The
  // comparisons below are between such indices, which stand for the order of logging.
  auto first = [&](const std::function<bool(const test::CapturedRecord&)>& match) {
    return std::find_if(records.begin(), records.end(), match) - records.begin();
  };
  auto beginning = [&](const char* text) {
    // rfind with start position 0 can match only at the beginning, so this is a prefix test that
    // doesn't search the rest of the message.
    return first([&](const auto& r) { return r.message.rfind(text, 0) == 0; });
  };
  // The quoted value ties the warning to this row's key; other warnings the machine may cause
  // while the window opens don't count.
  auto isWarning = [&](const auto& r) {
    return r.level == logging::kWarn && r.message.find(quoted) != std::string::npos;
  };
  EXPECT_EQ(std::count_if(records.begin(), records.end(), isWarning), 1);
  const auto warning = first(isWarning);
  if (*c.after != '\0') EXPECT_LT(beginning(c.after), warning);
  const auto bound = beginning(c.before);
  // Needed before the next check: a line that is missing has the index records.size(), and any
  // warning would count as coming before it.
  EXPECT_LT(bound, static_cast<std::ptrdiff_t>(records.size())) << "no line begins " << c.before;
  EXPECT_LT(warning, bound);
  // Read after the window is gone. The window keys now hold what the window really used, so "left
  // top" has become "0 0"; the opengl keys are not written back and keep their unreadable text.
  EXPECT_EQ(config::GetValue(c.key).GetText(), c.saved);
}

// Logged just before the window is created, so a warning ahead of it belongs to a key read before
// creation.
const char* const kTrying = "trying to create a Windowed window";

INSTANTIATE_TEST_SUITE_P(
    Keys, UnreadableKeys,
    ::testing::Values(UnreadableKey{"window.pos", "left top", "", kTrying, "0 0"},
                      UnreadableKey{"window.size", "wide high", "", kTrying, "1280 720"},
                      UnreadableKey{"window.mode", "Sideways", "", kTrying, "Windowed"},
                      UnreadableKey{"window.state", "Tall", "", kTrying, "Default"},
                      UnreadableKey{"window.monitor", "first", "", kTrying, "0"},
                      UnreadableKey{"opengl.debug_context", "sure", "", kTrying, "sure"},
                      UnreadableKey{"opengl.antialias", "many", "", kTrying, "many"},
                      // Only once the window stands and its context is current.
                      UnreadableKey{"opengl.vsync", "yes",
                                    "[glfw] window pos: ", "[imgui] Initialized", "yes"},
                      UnreadableKey{"opengl.enable_debug_log", "often", "[glad] Initialized",
                                    "[opengl] Context: ", "often"}),
    [](const auto& info) {
      std::string name = info.param.key;
      // GoogleTest allows only letters, digits and underscores in parameter names, so "window.pos"
      // becomes "window_pos".
      std::replace(name.begin(), name.end(), '.', '_');
      return name;
    });

// Walks one window through its modes and states, then lets it close. The inner scope matters: the
// saved keys are written by the window's destructor, and the checks after the scope read them.
TEST_F(WindowTest, SwitchesModeAndStateAndSavesTheWindowedGeometry) {
  Configure(WindowMode::Windowed, {40, 50}, {640, 480});
  {
    test::LogCapture log;
    Window window;
    GLFWwindow* handle = window.GetGlfwWindow();

    window.SetWindowMode(WindowMode::Fullscreen);
    EXPECT_EQ(window.GetWindowMode(), WindowMode::Fullscreen);
    EXPECT_NE(glfwGetWindowMonitor(handle), nullptr);
    // The window system reports the new size through events, so the size is polled for; the mode
    // and the GLFW monitor are checked at once because they are expected to hold as soon as the
    // call returns.
    EXPECT_TRUE(PollUntil(window, [&] { return window.GetSize() == MonitorSize(); }));

    window.SetWindowMode(WindowMode::BorderlessFullscreen);
    EXPECT_EQ(window.GetWindowMode(), WindowMode::BorderlessFullscreen);
    EXPECT_NE(glfwGetWindowMonitor(handle), nullptr);

    window.SetWindowMode(WindowMode::Windowed);
    EXPECT_EQ(glfwGetWindowMonitor(handle), nullptr);
    EXPECT_TRUE(PollUntil(window, [&] { return window.GetSize() == glm::ivec2(640, 480); }));
    // The fullscreen sizes never became the windowed geometry.
    EXPECT_EQ(window.GetWindowedSize(), glm::ivec2(640, 480));

    window.SetWindowState(WindowState::Minimized);
    EXPECT_EQ(window.GetWindowState(), WindowState::Minimized);
    window.SetWindowState(WindowState::Default);
    EXPECT_EQ(window.GetWindowState(), WindowState::Default);

    // The value 9 is refused for both. Each call logs one line, and the state saved at the end is
    // still "Default", so the refused value wasn't stored.
    window.SetWindowMode(static_cast<WindowMode>(9));
    window.SetWindowState(static_cast<WindowState>(9));
    EXPECT_EQ(log.Count("[glfw] invalid window mode"), 1u);
    EXPECT_EQ(log.Count("[glfw] invalid window state"), 1u);
    window.SetWindowMode(WindowMode::Windowed);
  }
  // These equal the geometry configured at the start: the fullscreen and borderless phases in
  // between must not leak the monitor's size or position into the saved keys.
  EXPECT_EQ(config::GetValue("window.pos").GetText(), "40 50");
  EXPECT_EQ(config::GetValue("window.size").GetText(), "640 480");
  EXPECT_EQ(config::GetValue("window.mode").GetText(), "Windowed");
  EXPECT_EQ(config::GetValue("window.state").GetText(), "Default");
  EXPECT_EQ(config::GetValue("window.monitor").GetText(), "0");
}

TEST_F(WindowTest, AFullscreenRunSavesTheGeometryItStartedFrom) {
  // The zero width makes the size unset, so 1280 x 720 is what gets saved, and not the monitor's
  // size the window really had. The monitor index -1 must not stop the start either.
  Configure(WindowMode::Fullscreen, {100, 100}, {0, 720}, WindowState::Default, -1);
  { Window window; }
  EXPECT_EQ(config::GetValue("window.size").GetText(), "1280 720");
  EXPECT_EQ(config::GetValue("window.pos").GetText(), "100 100");
  EXPECT_EQ(config::GetValue("window.mode").GetText(), "Fullscreen");
  EXPECT_EQ(config::GetValue("window.state").GetText(), "Default");
}

TEST_F(WindowTest, CallbacksBecomeQueuedSystemEvents) {
  Configure(WindowMode::Windowed, {0, 0}, {640, 480});
  Window window;
  // Empties the queue of what opening the window produced, so that the counts and indices below
  // cover only the callbacks called by hand.
  window.ProcessWindowEvents();
  GLFWwindow* h = window.GetGlfwWindow();

  // Key and button events carry the lock states (for the interface page).
  EXPECT_EQ(glfwGetInputMode(h, GLFW_LOCK_KEY_MODS), GLFW_TRUE);

  // Calls the callbacks directly, so the test doesn't depend on the X server delivering input.
  // Fractions are cut off: 30.2 and 40.8 arrive as 30 and 40.
  Window::CursorPosCallback(h, 10.9, 20.7);
  Window::MouseButtonCallback(h, 1, 1, 2);
  Window::CursorPosCallback(h, 30.2, 40.8);  // replaces the waiting cursor record
  Window::ScrollCallback(h, 0.5, -1.5);
  Window::CharCallback(h, 0x1F600);
  Window::KeyCallback(h, 65, 38, 2, 4);
  Window::FocusCallback(h, 0);
  Window::CursorEnterCallback(h, 1);
  Window::SizeCallback(h, 700, 500);
  Window::PositionCallback(h, 5, 6);
  Window::SizeCallback(h, 710, 510);
  Window::IconifyCallback(h, 1);
  Window::CloseCallback(h);

  const auto& q = window.GetQueuedWindowEvents();
  // Thirteen calls leave eleven records, because the second cursor position and the second size
  // each overwrite the waiting record of their kind. The overwritten record keeps its place in the
  // queue: the cursor stays at index 0 and the size at index 7, ahead of the position.
  ASSERT_EQ(q.size(), 11u);
  EXPECT_TRUE(q[0].Is(SystemEventType::CursorPos));
  EXPECT_EQ(q[0].x, 30);
  EXPECT_EQ(q[0].y, 40);
  EXPECT_TRUE(q[1].Is(SystemEventType::MouseButton));
  EXPECT_EQ(q[1].mouseButton, 1);
  EXPECT_EQ(q[1].mouseAction, 1);
  EXPECT_EQ(q[1].mouseMods, 2);
  EXPECT_TRUE(q[2].Is(SystemEventType::Scroll));
  EXPECT_EQ(q[2].x, 0);
  // Cut toward zero, not rounded down: -1.5 gives -1, and 0.5 above gives 0.
  EXPECT_EQ(q[2].y, -1);
  EXPECT_TRUE(q[3].Is(SystemEventType::Char));
  // A code point above 0xFFFF, so it must arrive whole; a 16-bit field would lose its upper part.
  EXPECT_EQ(q[3].codepoint, 0x1F600u);
  EXPECT_TRUE(q[4].Is(SystemEventType::Key));
  EXPECT_EQ(q[4].key, 65);
  EXPECT_EQ(q[4].scancode, 38);
  EXPECT_EQ(q[4].keyAction, 2);
  EXPECT_EQ(q[4].keyMods, 4);
  EXPECT_TRUE(q[5].Is(SystemEventType::Focus));
  EXPECT_FALSE(q[5].flag);
  EXPECT_TRUE(q[6].Is(SystemEventType::CursorEnter));
  EXPECT_TRUE(q[6].flag);
  EXPECT_TRUE(q[7].Is(SystemEventType::Size));
  EXPECT_EQ(q[7].x, 710);
  EXPECT_TRUE(q[8].Is(SystemEventType::Position));
  EXPECT_EQ(q[8].x, 5);
  EXPECT_TRUE(q[9].Is(SystemEventType::Iconify));
  EXPECT_TRUE(q[9].flag);
  EXPECT_TRUE(q[10].Is(SystemEventType::Close));
  for (const auto& event : q) {
    EXPECT_FALSE(event.consumed);
    EXPECT_FALSE(event.stop);
  }
  // Offsets beyond int's range are held at its ends, and not a number is 0:
  // the conversion itself would be undefined.
  Window::ScrollCallback(h, std::nan(""), -1e12);
  // The queue grows from 11 to 12: unlike cursor positions, a scroll doesn't replace the one
  // already waiting, so no wheel movement is lost.
  ASSERT_EQ(q.size(), 12u);
  EXPECT_EQ(q.back().x, 0);
  EXPECT_EQ(q.back().y, std::numeric_limits<int>::min());
}

TEST_F(WindowTest, InputStaysWithTheDebugInterfaceWhileItWantsTheMouse) {
  Configure(WindowMode::Windowed, {0, 0}, {640, 480});
  Window window;
  window.ProcessWindowEvents();
  GLFWwindow* h = window.GetGlfwWindow();
  ImGuiIO& io = ImGui::GetIO();
  // ImGui works this flag out again when it starts a frame. The test runs no frame after this
  // line, so the value set by hand holds for the callbacks below.
  io.WantCaptureMouse = true;
  // The wheel value adds up between frames, so the check below compares the difference and not the
  // total.
  const float wheel = io.MouseWheel;

  Window::ScrollCallback(h, 0.5, -1.5);
  Window::CharCallback(h, 'q');
  Window::KeyCallback(h, 81, 24, 1, 0);
  Window::MouseButtonCallback(h, 0, 1, 0);
  Window::CursorPosCallback(h, 3.0, 4.0);
  Window::FocusCallback(h, 1);
  Window::CursorEnterCallback(h, 0);

  // The binding saw the input first; the game sees only the window events.
  EXPECT_FLOAT_EQ(io.MouseWheel - wheel, -1.5f);
  EXPECT_EQ(io.InputQueueCharacters.Size, 1);
  const auto& q = window.GetQueuedWindowEvents();
  // Of seven callbacks, scroll, character, key, button and cursor position are held back; focus
  // and cursor-enter pass. The mouse flag alone holds back keyboard input as well.
  ASSERT_EQ(q.size(), 2u);
  EXPECT_TRUE(q[0].Is(SystemEventType::Focus));
  EXPECT_TRUE(q[1].Is(SystemEventType::CursorEnter));
  EXPECT_FALSE(q[1].flag);
  io.WantCaptureMouse = false;
}

TEST_F(WindowTest, FramebufferChangesReportALostMaximiseFirst) {
  // Created maximised; without a window manager GLFW reports it as not
  // maximised at the next framebuffer change.
  Configure(WindowMode::Windowed, {0, 0}, {640, 480}, WindowState::Maximized);
  Window window;
  window.ProcessWindowEvents();
  GLFWwindow* h = window.GetGlfwWindow();
  // The rest relies on this: the window was asked to be maximised but GLFW says it isn't, and that
  // difference is what the first callback has to report.
  ASSERT_EQ(glfwGetWindowAttrib(h, GLFW_MAXIMIZED), GLFW_FALSE);

  Window::FramebufferSizeCallback(h, 800, 600);
  Window::FramebufferSizeCallback(h, 810, 600);
  const auto& q = window.GetQueuedWindowEvents();
  // The first call queues the lost maximise and then the size. The second finds the state already
  // reported, so it adds no further Maximize record and only changes the waiting size from 800 to
  // 810.
  ASSERT_EQ(q.size(), 2u);
  EXPECT_TRUE(q[0].Is(SystemEventType::Maximize));
  EXPECT_FALSE(q[0].flag);
  EXPECT_TRUE(q[1].Is(SystemEventType::FramebufferSize));
  EXPECT_EQ(q[1].x, 810);
}

TEST_F(WindowTest, ProcessingAppliesWindowEventsAndDropsWhatChangesNothing) {
  Configure(WindowMode::Windowed, {0, 0}, {640, 480});
  Window window;
  window.ProcessWindowEvents();
  std::vector<SystemEvent> passed;
  // Set after the opening events have been processed, so that passed holds just what the test
  // posts.
  window.SetSystemEventSink([&](SystemEvent& event) { passed.push_back(event); });

  // Takes the event by value and returns it after processing, which lets a test read changes made
  // to the event itself, such as the flipped cursor row.
  auto post = [&](SystemEvent event) {
    window.ProcessWindowEvent(event);
    return event;
  };
  SystemEvent top(SystemEventType::CursorPos);
  top.y = 0;
  // The vertical axis is turned round with height - 1 - y: in a window 480 high, row 0 becomes 479
  // and row 479 becomes 0.
  EXPECT_EQ(post(top).y, 479);
  SystemEvent bottom(SystemEventType::CursorPos);
  bottom.y = 479;
  EXPECT_EQ(post(bottom).y, 0);

  SystemEvent same(SystemEventType::FramebufferSize);
  same.x = 640;
  same.y = 480;
  post(same);
  SystemEvent zero(SystemEventType::FramebufferSize);
  zero.x = 0;
  zero.y = 0;
  post(zero);
  // Still the two cursor events. A size equal to the current one and a size of 0 x 0 are both
  // dropped before they reach the sink.
  EXPECT_EQ(passed.size(), 2u);

  SystemEvent resized(SystemEventType::FramebufferSize);
  resized.x = 800;
  resized.y = 600;
  post(resized);
  EXPECT_EQ(window.GetSize(), glm::ivec2(800, 600));
  EXPECT_EQ(window.GetWindowedSize(), glm::ivec2(800, 600));
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  // GL_VIEWPORT returns x, y, width and height, so indices 2 and 3 are the size. Processing the
  // resize has to update the viewport too, or drawing would keep to the old area.
  EXPECT_EQ(viewport[2], 800);
  EXPECT_EQ(viewport[3], 600);

  SystemEvent moved(SystemEventType::Position);
  moved.x = 12;
  moved.y = 34;
  post(moved);
  EXPECT_EQ(window.GetPosition(), glm::ivec2(12, 34));
  EXPECT_EQ(window.GetWindowedPosition(), glm::ivec2(12, 34));

  SystemEvent maximize(SystemEventType::Maximize);
  maximize.flag = true;
  post(maximize);
  EXPECT_EQ(window.GetWindowState(), WindowState::Maximized);
  EXPECT_EQ(window.GetWindowedState(), WindowState::Maximized);
  // Remembered so that the second, identical maximise can be shown to add nothing to what the sink
  // received.
  const std::size_t before = passed.size();
  post(maximize);  // no change: dropped
  EXPECT_EQ(passed.size(), before);

  // While maximised, a resize does not become the windowed size.
  SystemEvent big(SystemEventType::FramebufferSize);
  big.x = 1000;
  big.y = 700;
  post(big);
  EXPECT_EQ(window.GetWindowedSize(), glm::ivec2(800, 600));

  SystemEvent focus(SystemEventType::Focus);
  focus.flag = false;
  post(focus);
  EXPECT_FALSE(window.IsFocused());

  // Once the window is closing, input such as a key no longer reaches the sink, but the Close
  // event still does, so a listener can react to the end.
  window.Close();
  passed.clear();
  post(SystemEvent(SystemEventType::Key));
  post(SystemEvent(SystemEventType::Close));
  ASSERT_EQ(passed.size(), 1u);
  EXPECT_TRUE(passed[0].Is(SystemEventType::Close));
}

// The key is queued before the loop starts, and its handler asks the window to close from inside
// event processing. The loop has to deliver the event, notice the request and return; if either
// step failed, the test would hang rather than report a mismatch.
TEST_F(WindowTest, FrameLoopRunsUntilTheWindowShouldClose) {
  Configure(WindowMode::Windowed, {0, 0}, {320, 240});
  Window window;
  int delivered = 0;
  window.SetSystemEventSink([&](SystemEvent& event) {
    if (event.Is(SystemEventType::Key)) {
      ++delivered;
      window.Close();
    }
  });
  Window::KeyCallback(window.GetGlfwWindow(), 65, 38, 1, 0);
  window.RunFrameLoop();
  EXPECT_EQ(delivered, 1);
  EXPECT_TRUE(window.GetQueuedWindowEvents().empty());
  EXPECT_EQ(glfwWindowShouldClose(window.GetGlfwWindow()), GLFW_TRUE);
  // Already closing: returns at once.
  window.RunFrameLoop();
}

TEST_F(WindowTest, EventsQueuedWhileProcessingWaitForTheNextFrame) {
  Configure(WindowMode::Windowed, {0, 0}, {320, 240});
  Window window;
  window.ProcessWindowEvents();
  GLFWwindow* h = window.GetGlfwWindow();
  std::vector<std::int32_t> seen;
  // The handler adds to the queue that is being processed. Growing a vector moves its elements, so
  // processing must not hold references into the old storage while the sink runs.
  window.SetSystemEventSink([&](SystemEvent& event) {
    seen.push_back(event.type);
    // Many records, so that the queue has to grow while it is processed.
    if (event.Is(SystemEventType::Key)) {
      for (int i = 0; i < 64; ++i) Window::CharCallback(h, 'a' + (i % 26));
    }
  });
  Window::KeyCallback(h, 65, 38, 1, 0);
  Window::CursorEnterCallback(h, 1);
  window.ProcessWindowEvents();
  // The key was queued first and cursor-enter second, so 13 is the key event's type and 12 the
  // cursor-enter one. None of the 64 characters is among them: they wait in the queue for the next
  // call.
  EXPECT_EQ(seen, (std::vector<std::int32_t>{13, 12}));
  EXPECT_EQ(window.GetQueuedWindowEvents().size(), 64u);
  seen.clear();
  window.ProcessWindowEvents();
  // Here the sink gets the 64 characters. They aren't key events, so the handler adds nothing more
  // and the queue ends up empty.
  EXPECT_EQ(seen.size(), 64u);
  EXPECT_TRUE(window.GetQueuedWindowEvents().empty());
}

TEST_F(WindowTest, WindowOperationsAreRemembered) {
  Configure(WindowMode::Windowed, {0, 0}, {320, 240});
  Window window;
  // Compares only the beginning, because the commit that follows differs from build to build.
  EXPECT_EQ(window.GetTitle().rfind(
                "Vantorq - Grelline - build: " + config::GetVersionString() + ", commit: ", 0),
            0u);
  window.SetTitle("other");
  EXPECT_EQ(window.GetTitle(), "other");
  window.SetCursorMode(static_cast<CursorMode>(3));
  // The value 3 is remembered as given, yet GLFW's own cursor mode stays normal, so the getter
  // alone doesn't tell what GLFW was set to.
  EXPECT_EQ(window.GetCursorMode(), static_cast<CursorMode>(3));
  EXPECT_EQ(glfwGetInputMode(window.GetGlfwWindow(), GLFW_CURSOR), GLFW_CURSOR_NORMAL);
  window.SetCursorMode(CursorMode::Hidden);
  EXPECT_EQ(glfwGetInputMode(window.GetGlfwWindow(), GLFW_CURSOR), GLFW_CURSOR_HIDDEN);
  window.SetVSync(true);
  EXPECT_TRUE(window.GetVSync());
  EXPECT_EQ(window.GetWidth(), 320);
  EXPECT_EQ(window.GetHeight(), 240);
}

// Covers what the window sets up while it opens: the debug context, the order of initialisation,
// the OpenGL limits and the hardware facts. After that it follows debug messages from the driver
// to the log.
TEST_F(WindowTest, DescribesTheContextAndRoutesDebugMessagesToTheLog) {
  test::LogCapture log;
  Configure(WindowMode::Windowed, {0, 0}, {320, 240});
  Window window;
  const OpenGLDebugHelper& gl = window.GetOpenGLDebugHelper();
  EXPECT_NE(gl.GetContext().find(" (debug)"), std::string::npos) << gl.GetContext();
  EXPECT_TRUE(gl.DebugOutputEnabled());
  EXPECT_FALSE(gl.GetExtensions().empty());
  EXPECT_TRUE(log.Contains("[opengl] Context: " + gl.GetContext()));
  EXPECT_TRUE(log.Contains("[opengl] Vendor: "));
  // The window, then the debug interface as soon as the context is current,
  // then the OpenGL functions.
  std::vector<std::string> order;
  for (const auto& record : log.Records()) {
    for (const char* step : {"[glfw] Window Created", "[imgui] Initialized", "[glad] Initialized"})
      if (record.message == step) order.push_back(step);
  }
  // Compares the full messages in the order they were logged, so a step that is missing, repeated
  // or out of place fails the test.
  EXPECT_EQ(order, (std::vector<std::string>{"[glfw] Window Created", "[imgui] Initialized",
                                             "[glad] Initialized"}));
  EXPECT_TRUE(
      log.Contains("[glfw] window pos: [x:0, y:0], size: [x:320, y:240], mode: Windowed, "
                   "state: Default"));
  // The one map every GL user reads.
  EXPECT_GT(sgl::GLLimits.at(sgl::kMaxTextureSizeKey), 0u);
  EXPECT_FALSE(platform::IsNvidiaGpu());
  EXPECT_EQ(VideoMemoryInUseAtStart, 0);
  // The search below needs a filled list, and the monitor's current mode has to be among the
  // resolutions found.
  ASSERT_FALSE(GlobalHardwareInfo.resolutions.empty());
  EXPECT_NE(std::find(GlobalHardwareInfo.resolutions.begin(), GlobalHardwareInfo.resolutions.end(),
                      MonitorSize()),
            GlobalHardwareInfo.resolutions.end());
  EXPECT_EQ(GlobalHardwareInfo.openglVersion, gl.GetContext());
  EXPECT_GT(GlobalHardwareInfo.ramSize, 0);

  log.Clear();
  glEnable(0xFFFF);  // an invalid enum: the driver reports an API error
  // Reading the error also clears the flag. It is still set even though the debug callback
  // received the same error: the two ways of reporting are independent.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
  bool reported = false;
  for (const auto& record : log.AtLevel(logging::kWarn)) {
    // The match stops before the severity's value, since the driver decides how severe it calls
    // the error.
    if (record.message.rfind("[opengl] source: API, type: ERROR, servity: ", 0) == 0)
      reported = true;
  }
  EXPECT_TRUE(reported);

  log.Clear();
  // Length -1 goes with a text that ends at its terminating zero. The spaces in front and the line
  // break at the end are trimmed from the logged message.
  gl.OpenGLError(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_OTHER, 7, GL_DEBUG_SEVERITY_LOW, -1,
                 "  spaced text\n");
  OpenGLDebugHelper::DebugMessageCallback(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_OTHER, 131185,
                                          GL_DEBUG_SEVERITY_NOTIFICATION, 4, "hint", &gl);
  OpenGLDebugHelper::DebugMessageCallback(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_OTHER, 131185,
                                          GL_DEBUG_SEVERITY_HIGH, 4, "hint", &gl);
  const auto warnings = log.AtLevel(logging::kWarn);
  // Three messages give two warnings. The two hints have the same id and text and differ only in
  // severity: the notification is kept out of the warnings while the high one is logged.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].message,
            "[opengl] source: APPLICATION, type: OTHER, servity: LOW, id: 7, msg: spaced text");
  EXPECT_EQ(warnings[1].message,
            "[opengl] source: API, type: OTHER, servity: HIGH, id: 131185, msg: hint");
}

TEST_F(WindowTest, CursorsAreCreatedAndSwitchedById) {
  test::LogCapture log;
  Configure(WindowMode::Windowed, {0, 0}, {320, 240});
  Window window;
  CursorList& cursors = window.GetCursorList();
  EXPECT_EQ(cursors.Count(), 12u);
  // Ids run from 0 to 11 without gaps, and each must have a real GLFW cursor behind it.
  for (int id = 0; id < 12; ++id) {
    EXPECT_NE(cursors.GetHandle(static_cast<CursorID>(id)), nullptr) << id;
  }
  EXPECT_EQ(cursors.GetCurrent(), CursorID::Default);
  cursors.SetCursor(CursorID::Aim3);
  EXPECT_EQ(cursors.GetCurrent(), CursorID::Aim3);
  cursors.SetCursor(CursorID::Aim3);  // setting the current one again is fine
  // 12 is the first id past the end and -1 lies just before the start. Both are logged and
  // refused, and the current cursor remains Aim3.
  cursors.SetCursor(static_cast<CursorID>(12));
  cursors.SetCursor(static_cast<CursorID>(-1));
  EXPECT_TRUE(log.Contains("invalid cursor id [id: 12]"));
  EXPECT_TRUE(log.Contains("invalid cursor id [id: -1]"));
  EXPECT_EQ(cursors.GetCurrent(), CursorID::Aim3);
  cursors.SetCursor(CursorID::Menu5);
  EXPECT_EQ(cursors.GetCurrent(), CursorID::Menu5);
}

TEST_F(WindowTest, ABrokenCursorImageStopsTheWindowAndNamesTheFile) {
  struct Case {
    const char* file;
    bool remove;
  };
  // Two ways to fail: the first case deletes the file, the second leaves it in place with text
  // that isn't an image. Both must give the same kind of message with the file's path.
  for (const Case& c : {Case{"menu_3.png", true}, Case{"aim_2.png", false}}) {
    // Each case starts from a complete set of icons, so the damage of the case before it can't
    // cause the failure. The set is built beside the old one because the copy refuses files that
    // already exist.
    CopyIcons(fs::path("fresh"));
    fs::remove_all("assets");
    fs::rename("fresh/assets", "assets");
    const fs::path path = fs::path("assets/common/icons") / c.file;
    if (c.remove) {
      fs::remove(path);
    } else {
      workdir_.WriteFile(path, "not an image");
    }
    Configure(WindowMode::Windowed, {0, 0}, {320, 240});
    try {
      Window window;
      // Reached only if the constructor didn't throw, which would mean the broken image went
      // unnoticed.
      ADD_FAILURE() << "window opened without " << c.file;
    } catch (const RuntimeError& error) {
      // The reason after the prefix comes from the image loading and differs between the cases, so
      // it isn't compared.
      EXPECT_EQ(
          error.GetMessage().rfind("can't load image [path: '" + path.string() + "', reason: '", 0),
          0u)
          << error.GetMessage();
    }
  }
  // Nothing of the failed windows is left: a new one opens.
  CopyIcons(fs::path("again"));
  fs::remove_all("assets");
  fs::rename("again/assets", "assets");
  Window window;
  EXPECT_NE(window.GetGlfwWindow(), nullptr);
}

// GLFW refuses the window: a context version asked for before the window
// sets its own hints, which name none, is no version GLFW knows.
TEST_F(WindowTest, AWindowGlfwRefusesEndsTheStartAndListsTheGlfwErrors) {
  test::LogCapture log;
  // The callback is static and can be called before there is any window. Both errors must be
  // remembered and later listed in this order, ahead of GLFW's own.
  Window::glfw_error_callback(65544, "first problem");
  Window::glfw_error_callback(65543, "second problem");
  EXPECT_TRUE(log.Contains("[glfw] error, code: 65544, desc: first problem"));
  Configure(WindowMode::Windowed, {0, 0}, {320, 240});
  // Hints can be set only after GLFW is initialised. A second glfwInit returns at once and leaves
  // the hints alone, so the version asked for here is still in force when the window is created.
  ASSERT_EQ(glfwInit(), GLFW_TRUE);
  // OpenGL 2.x ends at 2.1, so GLFW rejects 2.9 by itself, whatever the driver can do.
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 9);
  try {
    Window window;
    ADD_FAILURE() << "a window opened for OpenGL 2.9";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.GetMessage(), "invalid window mode/state, no window created");
  }
  EXPECT_TRUE(
      log.Contains("glfw: 65544 first problem\nglfw: 65543 second problem\nglfw: 65540 Invalid "
                   "OpenGL version 2.9\n\nError code: 2\n\nPlease try to reinstall your Graphics "
                   "Drivers"));
  // The failure went to telemetry with the box's text: the collector's save
  // holds it.
  telemetry::TelemetryCollector::Get().Shutdown_();
  bool reported = false;
  for (const auto& record : telemetry::ReadRecordsFile(telemetry::UnsentFilePath())) {
    // A record can be one of several types; get_if gives null for the others, which are skipped.
    if (const auto* info = std::get_if<telemetry::data::GameInfoEvent>(&record)) {
      reported |= info->data.rfind("Unable to create window\n\ninfo:\nglfw: 65544", 0) == 0;
    }
  }
  EXPECT_TRUE(reported);
}

// What the game cannot start with. Each ends the game with its message and
// exit code 1, not through the crash handler (255) or an abort (a signal).
struct StartFailure {
  const char* name;
  const char* variable;  // set for the game
  // Passed to the child's environment alone. The shader rows change files instead and use this
  // slot to turn the game's dialogs off.
  const char* value;
  // Changes the folder before the game starts; may be null when the variable by itself causes the
  // failure.
  std::function<void(const fs::path& dir)> prepare;
  const char* stderrText;  // shown to the player; empty: none expected
  const char* logText;     // in the game's log; empty: none expected
};
void PrintTo(const StartFailure& c, std::ostream* out) { *out << c.name; }

class StartFailures : public WindowTest, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(StartFailures, EndTheGameWithTheirMessageAndExitCodeOne) {
  const StartFailure& c = GetParam();
  if (c.prepare) c.prepare(workdir_.Path());
  const test::ChildResult result = RunGame(workdir_.Path(), c.variable, c.value);
  // Must come first: a game that had to be stopped after the time limit says nothing useful
  // through its signal or exit code.
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
  // An empty expectation is strict here: the game must write nothing at all to standard error.
  if (*c.stderrText == '\0') {
    EXPECT_EQ(result.err, "");
  } else {
    EXPECT_NE(result.err.find(c.stderrText), std::string::npos) << result.err;
  }
  std::string log;
  // Joins the text of the log files, since their names aren't known here. Without a logs folder
  // the text stays empty, so a row that expects a log line fails with a message instead of an
  // exception from the iterator.
  if (fs::is_directory(workdir_.Path() / "logs")) {
    for (const auto& entry : fs::directory_iterator(workdir_.Path() / "logs")) {
      log += test::ReadWholeFile(entry.path());
    }
  }
  EXPECT_NE(log.find(c.logText), std::string::npos) << log;
}

// Relative on purpose: the rows join it to the game's folder to prepare the file, while the game
// runs inside that folder and logs the path in this short form.
const char* const kShaderFile = "assets/common/shader/default.glsl";

// The missing function follows from the version: glBindFramebuffer came with OpenGL 3.0 and
// glBindSampler with 3.3, so a 2.1 context already lacks the first while a 3.0 context has it and
// lacks the second.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartFailures,
    ::testing::Values(
        // The entry points are checked before the version: what an old
        // context lacks is listed as missing.
        StartFailure{"OpenGL30", "MESA_GL_VERSION_OVERRIDE", "3.0", nullptr,
                     "Unable to start Vantorq - Morvath\nUnable to initialize OpenGL functions "
                     "properly\n\ninfo:\nmissing: glBindSampler\n",
                     "unable to inizialize all opengl function pointers"},
        StartFailure{"OpenGL21", "MESA_GL_VERSION_OVERRIDE", "2.1", nullptr,
                     "Unable to start Vantorq - Morvath\nUnable to initialize OpenGL functions "
                     "properly\n\ninfo:\nmissing: glBindFramebuffer\n",
                     "unable to inizialize all opengl function pointers"},
        StartFailure{"ShaderFolder", "VANTORQ_NO_DIALOGS", "1",
                     [](const fs::path& dir) { fs::create_directories(dir / kShaderFile); }, "",
                     "FATAL unable to open file for reading 'assets/common/shader/default.glsl'"},
        StartFailure{"ShaderFifo", "VANTORQ_NO_DIALOGS", "1",
                     [](const fs::path& dir) {
                       fs::create_directories((dir / kShaderFile).parent_path());
                       // Opening a fifo for reading normally blocks until someone writes to it. A
                       // game that did so would hang until the time limit, so this row shows that
                       // it refuses anything but a regular file quickly.
                       ASSERT_EQ(::mkfifo((dir / kShaderFile).c_str(), 0600), 0);
                     },
                     "",
                     "FATAL unable to open file for reading 'assets/common/shader/default.glsl'"},
        StartFailure{"EmptyShader", "VANTORQ_NO_DIALOGS", "1",
                     [](const fs::path& dir) {
                       fs::create_directories((dir / kShaderFile).parent_path());
                       // The temporary stream creates the file and closes it at the end of the
                       // statement, leaving it empty: it opens without error but has no shader
                       // stage in it.
                       std::ofstream(dir / kShaderFile);
                     },
                     "", "FATAL no shader stage in the text"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantorq

namespace vantorq {
namespace {

// A plain TEST rather than one on the fixture: only the child tries to open a window, so this
// process needs no display and skips the fixture's check for one.
TEST(WindowStart, NoDisplayEndsTheGameWithAFailureCode) {
  test::TempWorkdir workdir;
  CopyIcons(workdir.Path());
  const test::ChildResult result = RunGame(workdir.Path(), "DISPLAY", "");
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
  bool fatal = false;
  // Iterating a missing folder would throw, so its absence is reported as a failure first. The
  // game has to set up its log before it tries to initialise GLFW.
  ASSERT_TRUE(fs::is_directory(workdir.Path() / "logs"));
  for (const auto& entry : fs::directory_iterator(workdir.Path() / "logs")) {
    const std::string text = test::ReadWholeFile(entry.path());
    if (text.find("FATAL unable to initialize glfw") != std::string::npos) fatal = true;
  }
  EXPECT_TRUE(fatal);
}

}  // namespace
}  // namespace vantorq
