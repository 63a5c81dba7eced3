#include "common/platform/platform.h"

#include <cpuid.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL_messagebox.h>
#include <utf8.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "common/log/log.h"

namespace vantorq {

ThreadId CurrentThreadId() { return static_cast<ThreadId>(::syscall(SYS_gettid)); }

namespace {
struct ThreadNameRegistry {
  std::shared_mutex mutex;  // layouts read it from every logging thread
  std::map<ThreadId, std::string> names;
  std::map<pthread_t, std::string> byHandle;  // threads named by their starter
};
ThreadNameRegistry& Registry() {
  static auto* registry = new ThreadNameRegistry;  // outlives static destructors
  return *registry;
}

std::int64_t NowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

void RegisterThreadName(ThreadId id, const std::string& name) {
  auto& registry = Registry();
  std::unique_lock lock(registry.mutex);
  registry.names[id] = name;
}

void SetDebuggerThreadName(ThreadId id, const std::string& name) {
  if (id != ThreadId(-1) && id != CurrentThreadId()) {
    // Only the calling thread can be named from here without a handle.
    return;
  }
  std::string shortName = name.substr(0, 15);
  pthread_setname_np(pthread_self(), shortName.c_str());
}

void SetThreadName(std::thread& thread, const std::string& name) {
  if (!thread.joinable()) return;
  // The kernel id of another thread is not at hand; keep the name by handle and
  // match it against the OS name so a reused handle is not misnamed.
  pthread_setname_np(thread.native_handle(), name.substr(0, 15).c_str());
  auto& registry = Registry();
  std::unique_lock lock(registry.mutex);
  registry.byHandle[thread.native_handle()] = name;
}

std::string GetThreadName(ThreadId id) {
  auto& registry = Registry();
  std::shared_lock lock(registry.mutex);
  if (auto it = registry.names.find(id); it != registry.names.end()) return it->second;
  return std::to_string(id) + "<u>";
}

std::string GetCurrentThreadName() {
  ThreadId id = CurrentThreadId();
  auto& registry = Registry();
  std::shared_lock lock(registry.mutex);
  if (auto it = registry.names.find(id); it != registry.names.end()) return it->second;
  if (auto it = registry.byHandle.find(pthread_self()); it != registry.byHandle.end()) {
    char osName[16] = {};
    pthread_getname_np(pthread_self(), osName, sizeof osName);
    if (it->second.compare(0, 15, osName) == 0) return it->second;
  }
  return std::to_string(id) + "<u>";
}

Stopwatch::Stopwatch() : start_(NowNanoseconds()) {}
double Stopwatch::GetElapsedSeconds() const {
  return static_cast<double>(NowNanoseconds() - start_) / 1e9;
}
void Stopwatch::Restart() { start_ = NowNanoseconds(); }

const Stopwatch& GetGlobalStopwatch() {
  static const Stopwatch stopwatch;
  return stopwatch;
}

ReentryGuard::ReentryGuard(volatile std::uint8_t* flag) : flag_(flag), set_(false) {
  if (flag_ && *flag_ == 0) {
    *flag_ = 1;
    set_ = true;
  }
}
ReentryGuard::~ReentryGuard() {
  if (set_) *flag_ = 0;
}

namespace platform {

namespace {
std::string ReadCpuBrand() {
  unsigned int regs[4] = {};
  if (!__get_cpuid(0x80000000u, &regs[0], &regs[1], &regs[2], &regs[3])) return {};
  if (regs[0] < 0x80000004u) return {};
  char brand[49] = {};
  for (unsigned int i = 0; i < 3; ++i) {
    __get_cpuid(0x80000002u + i, &regs[0], &regs[1], &regs[2], &regs[3]);
    std::memcpy(brand + i * 16, regs, 16);
  }
  return std::string(brand);  // up to the first zero byte
}
}  // namespace

const std::string CpuBrand = ReadCpuBrand();

namespace {
// The process that shows a message box, for the termination handler to end;
// 0 while there is none.
std::atomic<pid_t> messageBoxProcess{0};
static_assert(std::atomic<pid_t>::is_always_lock_free, "used by a signal handler");
// The request to end, set by the handler before it looks for a box.
std::atomic<int> terminationRequested{0};
static_assert(std::atomic<int>::is_always_lock_free, "used by a signal handler");

// In the box's process: its own pid, which every child it starts watches.
pid_t messageBoxOwner = 0;

// Ends the calling process together with its parent. A parent that ended
// before the request was made has no way to take it along: end now.
void EndWithParent(pid_t parent) {
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(1);
}
extern "C" void EndBoxHelperWithOwner() { EndWithParent(messageBoxOwner); }

// The body of the box's process; does not return.
[[noreturn]] void RunMessageBoxProcess(pid_t game, const std::string& text,
                                       const std::string& caption) {
  // The game's own answers to an end request are not this process's: the
  // request ends it.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigset_t ends;
  sigemptyset(&ends);
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGALRM}) {
    ::sigaction(signal, &fallback, nullptr);
    sigaddset(&ends, signal);
  }
  ::pthread_sigmask(SIG_UNBLOCK, &ends, nullptr);
  EndWithParent(game);
  // SDL shows the box from a process it starts itself (and a helper program
  // where there is no X server): each of those ends with this one.
  messageBoxOwner = ::getpid();
  ::pthread_atfork(nullptr, nullptr, &EndBoxHelperWithOwner);
  const int status =
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr);
  // No exit handlers or static destructors: they are the game's.
  ::_exit(status == 0 ? 0 : 1);
}

// Shows the box in a process of our own and waits until it ends. The box
// ends with the game: an end request closes it at once, and a game that dies
// takes it along, so no box waits for a click on a game that is gone while it
// holds the game's window and the browser's connections open. One box at a
// time, so that the handler always knows the box that is up. False when no
// process could be started.
bool ShowMessageBoxInOwnProcess(const std::string& text, const std::string& caption) {
  static std::mutex oneBox;
  std::lock_guard lock(oneBox);
  const pid_t game = ::getpid();
  // The handler may not see the box's pid yet: after it is stored, a request
  // that came before is looked for once more.
  sigset_t ends, previous;
  sigemptyset(&ends);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ends, signal);
  ::pthread_sigmask(SIG_BLOCK, &ends, &previous);
  const pid_t box = ::fork();
  if (box == 0) RunMessageBoxProcess(game, text, caption);
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (box < 0) return false;
  messageBoxProcess.store(box);
  if (terminationRequested.load() != 0) ::kill(box, SIGKILL);
  // The pid stays the box's until it is collected: only then may the handler
  // no longer use it.
  siginfo_t ended{};
  while (::waitid(P_PID, static_cast<id_t>(box), &ended, WEXITED | WNOWAIT) != 0 &&
         errno == EINTR) {
  }
  messageBoxProcess.store(0);
  while (::waitpid(box, nullptr, 0) < 0 && errno == EINTR) {
  }
  return true;
}
}  // namespace

int ShowErrorMessageBox(const std::string& text, const std::string& caption) {
  // Validate as the UTF-16 conversion would; throws for invalid input.
  std::u16string wideText, wideCaption;
  utf8::utf8to16(text.begin(), text.end(), std::back_inserter(wideText));
  utf8::utf8to16(caption.begin(), caption.end(), std::back_inserter(wideCaption));
  std::cerr << caption << "\n" << text << std::endl;
  VANTORQ_LOG_ERROR(caption << ": " << text);
  // A player who started the game from a launcher sees no terminal: show a
  // real box where a display is there to show it on. Never in tests or CI,
  // and never without a display, where it would wait for nobody.
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  if ((set("DISPLAY") || set("WAYLAND_DISPLAY")) && !set("VANTORQ_NO_DIALOGS") && !set("CI")) {
    // The whole text is in standard error and the log; the box shows what
    // fits on the screen.
    const std::string shown = FitMessageBoxText(text);
    // A box that cannot be shown leaves the text where it already is.
    if (!ShowMessageBoxInOwnProcess(shown, caption)) {
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), shown.c_str(), nullptr);
    }
  }
  return 0;
}

int ToWindowsKeyCode(int key) {
  static const std::unordered_map<int, int> table = [] {
    std::unordered_map<int, int> t{
        {39, 222},  {44, 188},  {45, 189},  {46, 190},  {47, 191},  {59, 186},  {61, 187},
        {91, 219},  {92, 220},  {93, 221},  {96, 192},  {161, 223}, {162, 226}, {256, 27},
        {257, 13},  {258, 9},   {259, 8},   {260, 45},  {261, 46},  {262, 39},  {263, 37},
        {264, 40},  {265, 38},  {266, 33},  {267, 34},  {268, 36},  {269, 35},  {280, 20},
        {281, 145}, {282, 144}, {283, 44},  {284, 19},  {330, 110}, {331, 111}, {332, 106},
        {333, 109}, {334, 107}, {335, 13},  {336, 13},  {340, 160}, {341, 162}, {342, 164},
        {343, 91},  {344, 161}, {345, 163}, {346, 165}, {347, 92},  {348, 93}};
    for (int f = 0; f < 24; ++f) t[290 + f] = 112 + f;
    for (int k = 0; k < 10; ++k) t[320 + k] = 96 + k;
    return t;
  }();
  auto it = table.find(key);
  return it == table.end() ? key : it->second;
}

bool IsNvidiaVendor(const std::string& vendor) {
  for (const char* name : {"AMD", "ATI", "NVIDIA", "INTEL"}) {
    if (vendor.find(name) != std::string::npos) return std::strcmp(name, "NVIDIA") == 0;
  }
  return false;
}

bool IsInspectorVariable(std::string_view entry) { return entry.rfind("WEBKIT_INSPECTOR", 0) == 0; }

bool IsDebuggerAttached() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
  }
  return false;
}

namespace {
volatile std::sig_atomic_t terminationSignal = 0;
unsigned terminationGraceSeconds = kTerminationGraceSeconds;

extern "C" void OnTerminationGraceOver(int) {
  static const char note[] =
      "[main] the game did not end in time after the termination request; it ends now\n";
  ssize_t ignored = ::write(STDERR_FILENO, note, sizeof(note) - 1);
  (void)ignored;
  ::_exit(128 + terminationSignal);
}

extern "C" void OnTerminationSignal(int signo) {
  if (terminationRequested.exchange(1) != 0) return;
  terminationSignal = signo;
  // A box up ends now, so the game goes on to end in order.
  if (const pid_t box = messageBoxProcess.load(); box > 0) ::kill(box, SIGKILL);
  // The orderly end may wait for ever on a thread blocked in the kernel (a
  // loader reading a file that never answers): it gets a bound.
  struct sigaction action {};
  action.sa_handler = &OnTerminationGraceOver;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGALRM, &action, nullptr);
  ::alarm(terminationGraceSeconds);
}
}  // namespace

void InstallTerminationHandler(unsigned graceSeconds) {
  terminationGraceSeconds = graceSeconds;
  struct sigaction action {};
  action.sa_handler = &OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a call that waits (an open, a read) is interrupted, so the
  // request reaches the frame loop instead of waiting with the call.
  action.sa_flags = 0;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

bool TerminationRequested() { return terminationRequested.load() != 0; }

std::string GetUserRuntimeDirectory() {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) {
    struct stat st {};
    if (::stat(xdg, &st) == 0 && S_ISDIR(st.st_mode)) return xdg;
  }
  std::error_code ec;
  auto base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  auto dir = base / ("vantorq-" + std::to_string(::getuid()));
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return base.string();
  // Only a folder we own and nobody else can enter is ours to use.
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
    return base.string();
  }
  if ((st.st_mode & 0077) != 0) ::chmod(dir.c_str(), 0700);
  return dir.string();
}

std::string GetOperatingSystemName() {
  std::ifstream osRelease("/etc/os-release");
  std::string line;
  while (std::getline(osRelease, line)) {
    if (line.rfind("PRETTY_NAME=", 0) == 0) {
      std::string value = line.substr(12);
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      return value;
    }
  }
  struct utsname names {};
  if (::uname(&names) == 0) return std::string(names.sysname) + " " + names.release;
  return "unknown";
}

std::string GetExecutablePath() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

std::uint64_t InstalledMemoryMiB() {
  long pages = ::sysconf(_SC_PHYS_PAGES);
  long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return (static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize)) >> 20;
}

bool WriteAll(int fd, std::string_view data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace platform
}  // namespace vantorq
