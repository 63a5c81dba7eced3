/*
 * Starts a private Xvfb server and feeds it synthetic keyboard and pointer input through the XTest
 * extension. VirtualDisplay launches the server and learns its display number over a pipe; that
 * name is what a Player connects to. Check Connected before other Player calls, as they use the
 * connection without a test. Each input call ends in XSync, so the server has processed the event
 * when it returns.
 */
#include "xsession.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace vantorq::test {

using namespace std::chrono_literals;

// Xvfb picks a free display and writes its number to the pipe once it is ready, so the read below
// doubles as the wait for startup.
VirtualDisplay::VirtualDisplay() {
  int fds[2];
  if (::pipe(fds) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(fds[0]);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 1);
    ::dup2(null, 2);
    const std::string fd = std::to_string(fds[1]);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  // The parent's write end is closed by now, so a child that exits without writing gives end of
  // file and an empty name instead of a hang.
  std::string number;
  char c = 0;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (!number.empty()) name_ = ":" + number;
}

// Without a child there is nothing to stop; a pid of -1 passed to kill would signal every process
// it may reach. The wait reaps the child.
VirtualDisplay::~VirtualDisplay() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

Player::Player(const std::string& display) : x_(::XOpenDisplay(display.c_str())) {}

Player::~Player() {
  if (x_ != nullptr) ::XCloseDisplay(x_);
}

bool Player::FocusGameWindow() {
  ::Window root = DefaultRootWindow(x_), parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (::XQueryTree(x_, root, &root, &parent, &children, &count) == 0) return false;
  ::Window best = 0;
  long bestArea = 0;
  XWindowAttributes a{};
  for (unsigned int i = 0; i < count; ++i) {
    if (::XGetWindowAttributes(x_, children[i], &a) == 0 || a.map_state != IsViewable) continue;
    const long area = static_cast<long>(a.width) * a.height;
    // Strictly greater: of equal windows the first listed wins, and best stays 0 if none is
    // viewable.
    if (area > bestArea) bestArea = area, best = children[i];
  }
  if (children != nullptr) ::XFree(children);
  if (best == 0) return false;
  ::XGetWindowAttributes(x_, best, &a);
  ::XWarpPointer(x_, 0, best, 0, 0, 0, 0, a.width / 2, a.height / 3);
  ::XSync(x_, False);
  return true;
}

void Player::Key(const char* keysym, bool down) {
  const KeyCode code = ::XKeysymToKeycode(x_, ::XStringToKeysym(keysym));
  ::XTestFakeKeyEvent(x_, code, down ? True : False, CurrentTime);
  ::XSync(x_, False);
}

// Blocks for about 200 ms: 80 ms held down, then 120 ms of rest that separates it from the next
// key.
void Player::Tap(const char* keysym) {
  Key(keysym, true);
  std::this_thread::sleep_for(80ms);
  Key(keysym, false);
  std::this_thread::sleep_for(120ms);
}

void Player::Click(unsigned int button) {
  Button(button, true);
  std::this_thread::sleep_for(60ms);
  Button(button, false);
}

void Player::Button(unsigned int button, bool down) {
  ::XTestFakeButtonEvent(x_, button, down ? True : False, CurrentTime);
  ::XSync(x_, False);
}

void Player::MovePointer(int x, int y) {
  ::XTestFakeMotionEvent(x_, -1, x, y, CurrentTime);
  ::XSync(x_, False);
}

}  // namespace vantorq::test
