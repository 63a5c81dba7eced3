// A virtual X server of the caller's own and input made through the X
// server's test extension, for runs of the real game binary.
#pragma once

#include <sys/types.h>

#include <string>

// Xlib's own type, declared so that its macros (None, Bool, Status) stay out
// of the files that include this one.
struct _XDisplay;

namespace vantorq::test {

// A virtual X server on a free display number; stopped with the object.
class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // ":N", or empty when the server did not start.
  const std::string& Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// Presses keys and buttons in the game's window as the X server's own input.
class Player {
 public:
  explicit Player(const std::string& display);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  bool Connected() const { return x_ != nullptr; }

  // Puts the pointer over the largest mapped window, which has the keyboard
  // then (there is no window manager to give it away); false when there is
  // none. Taking the focus outright would make the full-screen window
  // minimise itself once it lost it again.
  bool FocusGameWindow();

  // Keys by their X name ("d", "space", "Return").
  void Key(const char* keysym, bool down);
  void Tap(const char* keysym);
  void Click(unsigned int button);
  // Presses or lets go of a pointer button (1 is the left one).
  void Button(unsigned int button, bool down);
  // Moves the pointer to the place on the screen, in pixels from its top left.
  void MovePointer(int x, int y);

 private:
  _XDisplay* x_;
};

}  // namespace vantorq::test
