// The error message box: a real box where a display can show it, closed by
// the player; standard error and the log alone without a display or in tests.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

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

test::ChildProcess Probe() {
  return test::ChildProcess(VANTORQ_MESSAGEBOX_PROBE_PATH, {kCaption, kText});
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

TEST(MessageBoxTest, WithADisplayARealBoxWaitsUntilThePlayerClosesIt) {
  const char* name = std::getenv("DISPLAY");
  ASSERT_NE(name, nullptr) << "no X display: run the tests under xvfb-run -a";
  Display* display = XOpenDisplay(name);
  ASSERT_NE(display, nullptr);
  XSetErrorHandler(&IgnoreXError);
  auto probe = Probe();
  probe.Env("VANTORQ_NO_DIALOGS", "").Env("CI", "").Env("WAYLAND_DISPLAY", "");
  probe.Start();
  Window box = None;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (box == None && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
    box = FindWindowNamed(display, DefaultRootWindow(display), kCaption);
  }
  if (box == None) {
    const std::string names = TopLevelNames(display);
    probe.Terminate();
    XCloseDisplay(display);
    auto result = probe.Wait(10s);
    FAIL() << "no box appeared; windows: " << names << "\nstdout:\n"
           << result.out << "\nstderr:\n"
           << result.err;
  }
  // A key sent before the box selects its input is lost: press until it goes.
  const auto closeDeadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < closeDeadline &&
         FindWindowNamed(display, DefaultRootWindow(display), kCaption) != None) {
    PressReturn(display, box);
    std::this_thread::sleep_for(500ms);
  }
  auto result = probe.Wait(20s);
  XCloseDisplay(display);
  ASSERT_FALSE(result.timedOut) << "the box did not close";
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "returned\n");
  EXPECT_NE(result.err.find(kText), std::string::npos);
}

}  // namespace
}  // namespace vantorq
