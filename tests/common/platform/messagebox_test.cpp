// The error message box: a real box where a display can show it, closed by
// the player or with its program; standard error and the log alone without a
// display or in tests.

#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "childprocess.h"

// After gtest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace vantorq {
namespace {

using namespace std::chrono_literals;

const std::string kCaption = "Unable to start the message box probe";
const std::string kText = "the probe's reason";

// The names of the top-level windows, for a failure's message.
std::string TopLevelNames(Display* display) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::string names;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
    return "<no tree>";
  for (unsigned int i = 0; i < count; ++i) {
    XTextProperty title{};
    if (XGetWMName(display, children[i], &title) && title.value) {
      names += std::string(reinterpret_cast<const char*>(title.value), title.nitems) + "; ";
      XFree(title.value);
    } else {
      names += "<unnamed>; ";
    }
  }
  if (children) XFree(children);
  return names;
}

// A top-level window whose name is the caption, or None.
Window FindWindowNamed(Display* display, Window parent, const std::string& name) {
  Window root = 0, parentOut = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &parentOut, &children, &count)) return None;
  Window found = None;
  for (unsigned int i = 0; i < count && found == None; ++i) {
    // The name may be a UTF-8 text, which XFetchName does not return.
    XTextProperty title{};
    if (XGetWMName(display, children[i], &title) && title.value) {
      if (name == std::string(reinterpret_cast<const char*>(title.value), title.nitems))
        found = children[i];
      XFree(title.value);
    }
    if (found == None) found = FindWindowNamed(display, children[i], name);
  }
  if (children) XFree(children);
  return found;
}

void PressReturn(Display* display, Window window) {
  for (int type : {KeyPress, KeyRelease}) {
    XKeyEvent key{};
    key.type = type;
    key.display = display;
    key.window = window;
    key.root = DefaultRootWindow(display);
    key.same_screen = True;
    key.keycode = XKeysymToKeycode(display, XK_Return);
    XSendEvent(display, window, True, KeyPressMask | KeyReleaseMask,
               reinterpret_cast<XEvent*>(&key));
  }
  XFlush(display);
}

test::ChildProcess Probe(const std::string& text = kText) {
  return test::ChildProcess(VANTORQ_MESSAGEBOX_PROBE_PATH, {kCaption, text});
}

// Polls until the condition holds; false when the limit passed first.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// The probe's box once it is up, or None.
Window WaitForBox(Display* display) {
  Window box = None;
  WaitUntil([&] { return (box = FindWindowNamed(display, DefaultRootWindow(display), kCaption)); },
            30s);
  return box;
}

// Presses Return at the box until it has gone: a key sent before the box
// selects its input is lost.
void CloseWithReturn(Display* display, Window box) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline &&
         FindWindowNamed(display, DefaultRootWindow(display), kCaption) != None) {
    PressReturn(display, box);
    std::this_thread::sleep_for(500ms);
  }
}

// A window's place on the screen.
struct ScreenArea {
  int x = 0, y = 0, width = 0, height = 0;
  bool Within(const ScreenArea& screen) const {
    return x >= screen.x && y >= screen.y && x + width <= screen.x + screen.width &&
           y + height <= screen.y + screen.height;
  }
};

ScreenArea AreaOf(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return {};
  ScreenArea area{0, 0, attributes.width + 2 * attributes.border_width,
                  attributes.height + 2 * attributes.border_width};
  Window child = None;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), -attributes.border_width,
                        -attributes.border_width, &area.x, &area.y, &child);
  return area;
}

// A process as /proc tells it; its start time tells a reused pid apart.
struct ProcessEntry {
  pid_t pid = 0;
  pid_t parent = 0;
  char state = '?';
  unsigned long long start = 0;
  std::string name;
};

std::vector<ProcessEntry> AllProcesses() {
  std::vector<ProcessEntry> all;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream file(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    ProcessEntry process;
    process.pid = static_cast<pid_t>(std::atoi(text.c_str()));
    process.name = text.substr(open + 1, close - open - 1);
    std::istringstream fields(text.substr(close + 2));
    std::string skip;
    fields >> process.state >> process.parent;
    for (int field = 5; field < 22; ++field) fields >> skip;  // the start is field 22
    fields >> process.start;
    if (fields) all.push_back(process);
  }
  return all;
}

// Every process below root: children, their children and so on.
std::vector<ProcessEntry> Descendants(pid_t root) {
  const std::vector<ProcessEntry> all = AllProcesses();
  std::vector<ProcessEntry> found;
  std::vector<pid_t> parents{root};
  while (!parents.empty()) {
    const pid_t parent = parents.back();
    parents.pop_back();
    for (const ProcessEntry& process : all) {
      if (process.parent != parent) continue;
      found.push_back(process);
      parents.push_back(process.pid);
    }
  }
  return found;
}

// The names of those still running (a zombie has ended; a process with
// another start time is another one).
std::string StillRunning(const std::vector<ProcessEntry>& processes) {
  const std::vector<ProcessEntry> all = AllProcesses();
  std::string names;
  for (const ProcessEntry& was : processes) {
    for (const ProcessEntry& now : all) {
      if (now.pid == was.pid && now.start == was.start && now.state != 'Z') {
        names += now.name + " (" + std::to_string(now.pid) + ", parent " +
                 std::to_string(now.parent) + "); ";
      }
    }
  }
  return names;
}

TEST(MessageBoxTest, WithoutADisplayOrInTestsOnlyStandardErrorTellsAndNothingWaits) {
  const char* display = std::getenv("DISPLAY");
  struct Case {
    const char* name;
    std::string display;
    std::string noDialogs;
    std::string ci;
  } cases[] = {{"no display", "", "", ""},
               {"tests", display ? display : "", "1", ""},
               {"CI", display ? display : "", "", "true"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto probe = Probe();
    probe.Env("DISPLAY", c.display)
        .Env("WAYLAND_DISPLAY", "")
        .Env("VANTORQ_NO_DIALOGS", c.noDialogs)
        .Env("CI", c.ci);
    auto result = probe.Run(20s);
    ASSERT_FALSE(result.timedOut) << "the box waited";
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "returned\n");
    EXPECT_NE(result.err.find(kCaption + "\n" + kText + "\n"), std::string::npos) << result.err;
  }
}

// Windows of other tests come and go while the tree is walked: an error about
// one that has gone is no failure (Xlib's own handler would end the process).
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

using DisplayPtr = std::unique_ptr<Display, int (*)(Display*)>;

// The tests' X display, where errors about windows that have gone are
// ignored; null without one.
DisplayPtr OpenTestDisplay() {
  const char* name = std::getenv("DISPLAY");
  DisplayPtr display(name != nullptr ? XOpenDisplay(name) : nullptr, &XCloseDisplay);
  if (display) XSetErrorHandler(&IgnoreXError);
  return display;
}

TEST(MessageBoxTest, WithADisplayARealBoxWaitsUntilThePlayerClosesIt) {
  const DisplayPtr open = OpenTestDisplay();
  Display* display = open.get();
  ASSERT_NE(display, nullptr) << "no X display: run the tests under xvfb-run -a";
  auto probe = Probe();
  probe.Env("VANTORQ_NO_DIALOGS", "").Env("CI", "").Env("WAYLAND_DISPLAY", "");
  probe.Start();
  const Window box = WaitForBox(display);
  if (box == None) {
    const std::string names = TopLevelNames(display);
    probe.Terminate();
    auto result = probe.Wait(10s);
    FAIL() << "no box appeared; windows: " << names << "\nstdout:\n"
           << result.out << "\nstderr:\n"
           << result.err;
  }
  CloseWithReturn(display, box);
  auto result = probe.Wait(20s);
  ASSERT_FALSE(result.timedOut) << "the box did not close";
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "returned\n");
  EXPECT_NE(result.err.find(kText), std::string::npos);
}

// A long message (1,005 lines, the last one, the cause, of 5,000
// characters) still makes a box within the screen, so that its last line and
// its OK button can be seen; standard error and the log have the whole text.
TEST(MessageBoxTest, TheBoxOfALongMessageStaysWithinTheScreen) {
  const DisplayPtr open = OpenTestDisplay();
  Display* display = open.get();
  ASSERT_NE(display, nullptr) << "no X display: run the tests under xvfb-run -a";
  // Its two copies on standard error stay well below the 64 KB of the pipe,
  // which nobody reads before the probe has ended.
  std::string text;
  for (int i = 0; i < 1004; ++i) text += "spawner " + std::to_string(i) + "\n";
  text += "cause: " + std::string(5'000, 'c') + " [too deep]";
  auto probe = Probe(text);
  probe.Env("VANTORQ_NO_DIALOGS", "").Env("CI", "").Env("WAYLAND_DISPLAY", "");
  probe.Start();
  const Window box = WaitForBox(display);
  if (box == None) {
    probe.Terminate();
    FAIL() << "no box appeared; stderr:\n" << probe.Wait(40s).err;
  }
  const ScreenArea screen = AreaOf(display, DefaultRootWindow(display));
  // The box may be placed after it is named.
  ScreenArea area;
  WaitUntil([&] { return (area = AreaOf(display, box)).Within(screen); }, 3s);
  EXPECT_TRUE(area.Within(screen))
      << "box " << area.width << "x" << area.height << " at " << area.x << "," << area.y
      << " on a screen of " << screen.width << "x" << screen.height;
  CloseWithReturn(display, box);
  auto result = probe.Wait(20s);
  ASSERT_FALSE(result.timedOut) << "the box did not close";
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.err.find(kCaption + "\n" + text + "\n"), std::string::npos)
      << "standard error has the whole text";
  EXPECT_NE(result.err.find(kCaption + ": " + text + "\n"), std::string::npos)
      << "the log has the whole text";
}

// The box ends with the program that shows it. An end request closes it at
// once: the probe goes on and ends in order (not with 143 at the end of its
// grace period). A program killed outright takes it along. Either way no
// process of the box's and no box is left waiting for a click on a program
// that has gone.
TEST(MessageBoxTest, TheBoxEndsWithItsProgramAndLeavesNothingBehind) {
  const DisplayPtr open = OpenTestDisplay();
  Display* display = open.get();
  ASSERT_NE(display, nullptr) << "no X display: run the tests under xvfb-run -a";
  for (int signal : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    auto probe = Probe();
    probe.Env("VANTORQ_NO_DIALOGS", "").Env("CI", "").Env("WAYLAND_DISPLAY", "");
    probe.Start();
    if (WaitForBox(display) == None) {
      probe.Terminate();
      FAIL() << "no box appeared; stderr:\n" << probe.Wait(40s).err;
    }
    const std::vector<ProcessEntry> started = Descendants(probe.Pid());
    EXPECT_FALSE(started.empty()) << "the box is shown by a process of its own";

    ::kill(probe.Pid(), signal);
    auto result = probe.Wait(60s);
    // A process left behind holds the probe's output open as well.
    EXPECT_FALSE(result.timedOut) << "still running: " << StillRunning(started);
    if (signal == SIGTERM) {
      EXPECT_EQ(result.exitCode, 0) << result.err;
      EXPECT_EQ(result.out, "returned\n");
      EXPECT_EQ(result.err.find("did not end in time"), std::string::npos) << result.err;
      EXPECT_NE(result.err.find(kText), std::string::npos) << "standard error still tells";
    } else {
      EXPECT_EQ(result.signal, SIGKILL);
    }

    // An ended process may wait a moment for whoever collects it.
    std::string left;
    WaitUntil([&] { return (left = StillRunning(started)).empty(); }, 20s);
    EXPECT_EQ(left, "");
    EXPECT_TRUE(WaitUntil(
        [&] { return FindWindowNamed(display, DefaultRootWindow(display), kCaption) == None; },
        20s))
        << "the box is still up";
  }
}

}  // namespace
}  // namespace vantorq
