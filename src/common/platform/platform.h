#pragma once
// Small services over the operating system: thread names, the process clock,
// the processor's brand text, key-code translation and the error message box.

#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

namespace vantorq {

using ThreadId = std::uint32_t;

// The kernel's id of the calling thread.
ThreadId CurrentThreadId();

// Names a started thread: registers the name for logs and tells the OS.
void SetThreadName(std::thread& thread, const std::string& name);
void RegisterThreadName(ThreadId id, const std::string& name);
// id == ThreadId(-1) means the calling thread. The OS keeps at most 15 bytes.
void SetDebuggerThreadName(ThreadId id, const std::string& name);
// The registered name, or the id in decimal followed by "<u>".
std::string GetThreadName(ThreadId id);
// The calling thread's name as the log layouts print it.
std::string GetCurrentThreadName();

class Stopwatch {
 public:
  Stopwatch();
  double GetElapsedSeconds() const;
  void Restart();

 private:
  std::int64_t start_;  // nanoseconds of the monotonic clock
};

// The process clock: started at the first call, never restarted.
const Stopwatch& GetGlobalStopwatch();

// Clears a one-byte flag on destruction when this guard had set it.
class ReentryGuard {
 public:
  explicit ReentryGuard(volatile std::uint8_t* flag);
  ~ReentryGuard();
  ReentryGuard(const ReentryGuard&) = delete;
  ReentryGuard& operator=(const ReentryGuard&) = delete;
  bool Entered() const { return set_; }

 private:
  volatile std::uint8_t* flag_;
  bool set_;
};

namespace platform {

// The processor brand text; filled before main runs, empty when not reported.
extern const std::string CpuBrand;

// The caption of every message that keeps the game from starting.
inline constexpr const char* kStartErrorCaption = "Unable to start Vantorq - Morvath";

// Writes caption and text to standard error and the log and, where a display
// is available (DISPLAY or WAYLAND_DISPLAY) outside tests and CI
// (VANTORQ_NO_DIALOGS, CI), shows a message box until the player closes it or
// the game is asked to end (see InstallTerminationHandler); the box never
// outlives the game. The box shows the text as FitMessageBoxText makes it;
// standard error and the log get all of it. Throws utf8::exception for
// invalid UTF-8. Returns the pressed button (0 = OK).
int ShowErrorMessageBox(const std::string& text, const std::string& caption);

// The most lines and columns of text a message box shows. The box grows with
// its text and is centred on the screen, so a longer text puts its last lines
// (where the cause is) and its OK button off the screen. With the box's font
// (about 15 px a line, 7 px a column and 17 px a wide East Asian character),
// its margins and its button, 30 lines of 120 columns make a box of at most
// about 1040x540 px: within a 1280x720 screen with room for a window frame, a
// panel and a somewhat larger font.
inline constexpr std::size_t kMessageBoxLines = 30;
inline constexpr std::size_t kMessageBoxColumns = 120;

// The part of text a message box shows: a text of more than maxLines lines
// keeps its first and its last lines (the last ones get the odd line, as the
// cause comes last) around one line that says how many are left out; a line
// of more than maxColumns columns (a wide East Asian character takes two)
// keeps its start and its end around " ... ". Cuts fall between UTF-8
// characters. A text within both bounds comes back unchanged. Bounds below 3
// lines or 7 columns count as those. Throws utf8::exception where it meets
// invalid UTF-8.
std::string FitMessageBoxText(std::string_view text, std::size_t maxLines = kMessageBoxLines,
                              std::size_t maxColumns = kMessageBoxColumns);

// GLFW key code to the Windows virtual-key code the embedded browser expects.
int ToWindowsKeyCode(int glfwKey);

// Vendor decision of the GPU test: only a vendor text decided by "NVIDIA".
bool IsNvidiaVendor(const std::string& vendor);

bool IsDebuggerAttached();

// Whether an environment entry ("NAME=value", or a bare name) is one of
// WebKit's remote inspector variables ("WEBKIT_INSPECTOR_SERVER",
// "WEBKIT_INSPECTOR_HTTP_SERVER", ...): they are meant for the game's own
// browser only, never for a program the game starts.
bool IsInspectorVariable(std::string_view entry);

// Seconds the game has to end in order after a termination request: room for
// a slow machine's shutdown (the browser's processes, the sanitizer builds),
// short of a service manager's own stop timeout.
inline constexpr unsigned kTerminationGraceSeconds = 30;

// SIGTERM, SIGINT and SIGHUP ask the game to end: the frame loop sees the
// request and the game shuts down in order instead of dying mid-frame. A call
// that waits is interrupted rather than restarted, and an error message box
// that is up closes. When the process has not ended graceSeconds after the
// first request (a thread blocked in the kernel keeps the shutdown waiting),
// it writes a line to standard error and ends with the exit status 128 + the
// signal's number.
void InstallTerminationHandler(unsigned graceSeconds = kTerminationGraceSeconds);
bool TerminationRequested();

// Folder for per-user runtime files (lock file, log pipe): $XDG_RUNTIME_DIR,
// else a private 0700 folder under the temporary folder.
std::string GetUserRuntimeDirectory();

// Named operating-system text, e.g. "Debian GNU/Linux 12 (bookworm)".
std::string GetOperatingSystemName();

// The running executable's full path.
std::string GetExecutablePath();

// Installed physical memory in MiB; 0 when unknown.
std::uint64_t InstalledMemoryMiB();

// Writes all bytes, going on after interruptions and short writes.
// Async-signal-safe. Returns false on an error.
bool WriteAll(int fd, std::string_view data);

}  // namespace platform
}  // namespace vantorq
