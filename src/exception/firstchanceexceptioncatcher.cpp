#include "exception/firstchanceexceptioncatcher.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "common/log/log.h"
#include "common/platform/commandline.h"
#include "common/platform/paths.h"
#include "common/platform/platform.h"
#include "common/platform/runtimeerror.h"
#include "exception/crashreporter.h"
#include "exception/signalsafetext.h"
#include "exception/throwrecord.h"

namespace vantorq {

namespace {

// SIGTRAP too: a library that gives up (GLib's g_error) ends the process with it.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
constexpr std::size_t kSignalCount = std::size(kFatalSignals);

// Handlers another library installed over ours (the web engine's for its own
// memory faults), set aside when ours are put back: faults of other threads
// go to them first.
struct sigaction chainedActions[kSignalCount] = {};
bool chained[kSignalCount] = {};

int FatalSignalIndex(int signo) {
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    if (kFatalSignals[i] == signo) return static_cast<int>(i);
  }
  return -1;
}

// Shared with the signal handler; written by it only on the guarded thread.
struct FaultState {
  std::atomic<long> guardedThread{0};
  std::atomic<int> handling{0};
  sigjmp_buf* jump = nullptr;
  StructuredExceptionInfo info;
  RawCallstack stack;
  MachineRegisters registers;
  // The report written inside the handler (static storage), null without one.
  const char* reportFolder = nullptr;
};
FaultState faultState;

// After a fatal signal the process ends within this time whatever happens:
// the code after the fault may wait for ever on a lock the faulting code held.
constexpr unsigned kWatchdogSeconds = 10;
// The wrapper's result for a crash, as the process's exit status.
constexpr int kCrashExitStatus = -1 & 0xFF;

// Dump lines prepared before any fault: they need the allocator.
char dumpPreamble[8192] = {};

// Big enough for the unwinder and the sanitizers' handlers.
alignas(16) char alternateStack[256 * 1024];

long ThreadIdForSignal() { return ::syscall(SYS_gettid); }

using signalsafe::AppendDecimal;
using signalsafe::AppendHex;
using signalsafe::AppendText;

// The game's log file, as an absolute path taken before any fault: a fault
// on another thread can only append plain text to it.
char logFilePath[4096] = {};

// How long a write of the fault's note waits for its reader (standard error
// may be a pipe nobody empties): once it has waited that long, that file
// gets no more of the note.
constexpr int kNoteWriteWaitMs = 200;
std::atomic<bool> stderrStalled{false};

// Async-signal-safe: the whole text, or less once the file has not taken
// any of it for the wait; false then.
bool WriteBounded(int fd, const char* text, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    pollfd ready{fd, POLLOUT, 0};
    const int polled = ::poll(&ready, 1, kNoteWriteWaitMs);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0 || (ready.revents & POLLOUT) == 0) return false;
    const ssize_t n = ::write(fd, text + done, length - done);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void WriteToStderrAndLog(const char* text, std::size_t length, int logFd) {
  if (!stderrStalled.load() && !WriteBounded(STDERR_FILENO, text, length)) {
    stderrStalled.store(true);
  }
  if (logFd >= 0) WriteBounded(logFd, text, length);
}

// Async-signal-safe: the fault, its thread and the raw frames.
void WriteFaultNote(int signo, const siginfo_t* info) {
  // Without waiting: the log's path may name something other than a file.
  int logFd = logFilePath[0]
                  ? ::open(logFilePath, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)
                  : -1;
  char buffer[256];
  std::size_t at = 0;
  at = AppendText(buffer, at, sizeof(buffer), "[crash] fatal ");
  at = AppendText(buffer, at, sizeof(buffer), SignalName(signo));
  at = AppendText(buffer, at, sizeof(buffer), " on thread ");
  at = AppendDecimal(buffer, at, sizeof(buffer), ThreadIdForSignal());
  at = AppendText(buffer, at, sizeof(buffer), " (address ");
  at = AppendHex(buffer, at, sizeof(buffer),
                 info ? reinterpret_cast<std::uint64_t>(info->si_addr) : 0);
  at = AppendText(buffer, at, sizeof(buffer), ")\n");
  WriteToStderrAndLog(buffer, at, logFd);

  RawCallstack stack;
  RawCallstack::CaptureCurrent(stack, 0);
  for (std::size_t i = 0; i < stack.count; ++i) {
    at = AppendText(buffer, 0, sizeof(buffer), "  #");
    at = AppendDecimal(buffer, at, sizeof(buffer), static_cast<long>(i));
    at = AppendText(buffer, at, sizeof(buffer), " ");
    at = AppendHex(buffer, at, sizeof(buffer), reinterpret_cast<std::uint64_t>(stack.frames[i]));
    at = AppendText(buffer, at, sizeof(buffer), "\n");
    WriteToStderrAndLog(buffer, at, logFd);
  }
  if (logFd >= 0) ::close(logFd);
}

extern "C" void OnWatchdog(int) {
  static const char note[] = "[crash] the crash handling did not end in time; the process ends\n";
  ssize_t ignored = ::write(STDERR_FILENO, note, sizeof(note) - 1);
  (void)ignored;
  // The system call itself: a library's _exit may run exit hooks that need
  // the very lock that hangs.
  ::syscall(SYS_exit_group, kCrashExitStatus);
}

void ArmWatchdog() {
  struct sigaction action {};
  // A termination request would put its own, longer bound in the place of
  // this one: the process ends anyway.
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  for (int request : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(request, &action, nullptr);
  action.sa_handler = OnWatchdog;
  ::sigaction(SIGALRM, &action, nullptr);
  // This thread at least takes it, whatever it blocked before.
  sigset_t alarmOnly;
  sigemptyset(&alarmOnly);
  sigaddset(&alarmOnly, SIGALRM);
  ::pthread_sigmask(SIG_UNBLOCK, &alarmOnly, nullptr);
  ::alarm(kWatchdogSeconds);
}

// Writes the dump's text up to the memory map; async-signal-safe.
void WriteDumpBody(int fd, void*) {
  static char line[512];
  auto put = [fd](const char* text, std::size_t length) {
    platform::WriteAll(fd, std::string_view(text, length));
  };
  put(dumpPreamble, std::strlen(dumpPreamble));
  std::size_t at = AppendText(line, 0, sizeof(line), "exception: ");
  at += FormatStructuredExceptionSignalSafe(&faultState.info, line + at, sizeof(line) - at);
  at = AppendText(line, at, sizeof(line), "\nsignal: ");
  at = AppendText(line, at, sizeof(line), SignalName(faultState.info.signal));
  at = AppendText(line, at, sizeof(line), " (");
  at = AppendDecimal(line, at, sizeof(line), faultState.info.signal);
  at = AppendText(line, at, sizeof(line), ")\n");
  put(line, at);
  if (faultState.registers.valid) {
    put("registers:\n", 11);
    for (int i = 0; i < MachineRegisters::kCount; ++i) {
      at = AppendText(line, 0, sizeof(line), "  ");
      at = AppendText(line, at, sizeof(line), MachineRegisters::Name(i));
      while (at < 10) line[at++] = ' ';
      at = AppendText(line, at, sizeof(line), " 0x");
      // Sixteen digits, as the formatted dump has them.
      for (int shift = 60; shift >= 0; shift -= 4)
        line[at++] = "0123456789abcdef"[(faultState.registers.values[i] >> shift) & 0xF];
      at = AppendText(line, at, sizeof(line), "\n");
      put(line, at);
    }
  }
  put("frames:\n", 8);
  for (std::size_t i = 0; i < faultState.stack.count; ++i) {
    at = AppendText(line, 0, sizeof(line), "  #");
    std::size_t number = at;
    at = AppendDecimal(line, at, sizeof(line), static_cast<long>(i));
    while (at < number + 3) line[at++] = ' ';
    at = AppendText(line, at, sizeof(line), " ");
    at = AppendHex(line, at, sizeof(line),
                   reinterpret_cast<std::uint64_t>(faultState.stack.frames[i]));
    at = AppendText(line, at, sizeof(line), "\n");
    put(line, at);
  }
}

void DieWithDefaultAction(int signo) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signo, &action, nullptr);
  // Delivered when the handler returns (the signal is blocked until then); a
  // hardware fault also repeats on return.
  ::raise(signo);
}

void OnFatalSignal(int signo, siginfo_t* info, void* context);

// A fault of a thread the wrapper does not guard: the library handler set
// aside may own it (and then returns); otherwise the note, and the end.
void ChainOrDie(int signo, siginfo_t* info, void* context) {
  // The set-aside handler passes what it does not own to the handler it found
  // (ours), with the same context: that second entry, deeper on the stack,
  // must not go round again. A handler that recovers a fault jumps out of
  // both, leaving these behind; a later fault has a context of its own or
  // stands no deeper, and is offered again.
  static thread_local const char* chainedFrame = nullptr;
  static thread_local const void* chainedContext = nullptr;
  static thread_local bool endedInside = false;
  const char here = 0;
  const bool reentered =
      chainedFrame != nullptr && &here < chainedFrame && context == chainedContext;
  if (reentered) endedInside = true;
  const int index = FatalSignalIndex(signo);
  if (!reentered && index >= 0 && chained[index]) {
    const struct sigaction& action = chainedActions[index];
    chainedFrame = &here;
    chainedContext = context;
    if ((action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction != nullptr) {
      action.sa_sigaction(signo, info, context);
    } else if (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN) {
      action.sa_handler(signo);
    }
    chainedFrame = nullptr;
    chainedContext = nullptr;
    // Noted and set to end on the way back in: nothing more to do here.
    if (endedInside) return;
    // Ours still in place: the fault was dealt with (or the process ends).
    struct sigaction now {};
    if (::sigaction(signo, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) != 0 &&
        now.sa_sigaction == &OnFatalSignal) {
      return;
    }
  }
  // From here on the process ends, in the watchdog's time at the latest.
  ArmWatchdog();
  WriteFaultNote(signo, info);
  DieWithDefaultAction(signo);
}

void OnFatalSignal(int signo, siginfo_t* info, void* context) {
  if (faultState.jump == nullptr || faultState.guardedThread.load() != ThreadIdForSignal()) {
    ChainOrDie(signo, info, context);
    return;
  }
  if (faultState.handling.exchange(1) != 0) {
    WriteFaultNote(signo, info);
    DieWithDefaultAction(signo);
    return;
  }
  faultState.info = DescribeSignal(signo, info, context);
  faultState.registers.valid = false;
#if defined(__x86_64__)
  if (context) {
    const auto* uc = static_cast<const ucontext_t*>(context);
    for (int i = 0; i < MachineRegisters::kCount; ++i) {
      faultState.registers.values[i] = static_cast<std::uint64_t>(uc->uc_mcontext.gregs[i]);
    }
    faultState.registers.valid = true;
  }
#endif
  // The stack from the faulting instruction on; the frames of this handler
  // and the kernel's return path come before it and are left out.
  RawCallstack all;
  RawCallstack::CaptureCurrent(all, 0);
  RawCallstack& stack = faultState.stack;
  stack.count = 0;
  stack.firstIsExact = true;
  // When the unwinder did not pass the faulting instruction, every frame is
  // kept: a few too many beat none.
  std::size_t from = 0;
  for (std::size_t i = 0; i < all.count; ++i) {
    if (reinterpret_cast<std::uint64_t>(all.frames[i]) == faultState.info.address) {
      from = i + 1;
      break;
    }
  }
  stack.frames[stack.count++] = reinterpret_cast<void*>(faultState.info.address);
  for (std::size_t i = from; i < all.count && stack.count < RawCallstack::kMaxFrames; ++i) {
    stack.frames[stack.count++] = all.frames[i];
  }
  // The evidence first, with nothing but prepared memory; what follows the
  // jump may hang on a lock the faulting code holds, so the watchdog ends
  // the process in any case.
  ArmWatchdog();
  WriteFaultNote(signo, info);
  faultState.reportFolder = crashreport::WriteFaultReport(&WriteDumpBody, nullptr);
  siglongjmp(*faultState.jump, 1);
}

// The dump's first lines and the files and properties of every report, while
// the allocator can be used.
void PrepareFaultReport() {
  try {
    std::string preamble = "vantorq crash dump\n";
    preamble += "version: " + config::GetVersionString() + "\n";
    preamble += fmt::format("process: {} {}\n", ::getpid(), platform::GetExecutablePath());
    std::ostringstream thread;
    thread << "thread: " << CurrentThreadId() << " " << GetCurrentThreadName() << "\n";
    preamble += thread.str();
    if (preamble.size() < sizeof(dumpPreamble))
      std::memcpy(dumpPreamble, preamble.c_str(), preamble.size() + 1);
    crashreport::SetFaultAttachments(
        {{config::GetLogFilePath(), "Game Log"},
         {std::filesystem::path("logs") / "last_cef_run.log", "Chromium Log"},
         {config::GetConfigFilePath("config.json"), "Game Config"},
         {config::GetConfigFilePath("userconfig.json"), "User Config"}},
        {{"build", config::GetVersionString()},
         {"commit", config::GetBuildCommit()},
         {"branch", config::GetBuildBranch()},
         {"date", config::GetBuildDate()}});
  } catch (const std::exception& e) {
    VANTORQ_LOG_WARN("[crash] unable to prepare the report of a fault: " << e.what());
  }
}

// Catches the fatal signals of the guarded thread on an alternate stack
// while it lives; restores the previous handlers after.
class SignalGuard {
 public:
  explicit SignalGuard(sigjmp_buf* jump) {
    stack_t alternate{};
    alternate.ss_sp = alternateStack;
    alternate.ss_size = sizeof(alternateStack);
    alternate.ss_flags = 0;
    hasOldStack_ = ::sigaltstack(&alternate, &oldStack_) == 0;

    try {
      std::string path = std::filesystem::absolute(config::GetLogFilePath()).string();
      if (path.size() < sizeof(logFilePath))
        std::memcpy(logFilePath, path.c_str(), path.size() + 1);
    } catch (...) {
      logFilePath[0] = '\0';
    }
    PrepareFaultReport();
    faultState.jump = jump;
    faultState.reportFolder = nullptr;
    faultState.handling = 0;
    faultState.guardedThread = ThreadIdForSignal();
    // Loads the unwinder now rather than inside a handler.
    RawCallstack warmUp;
    RawCallstack::CaptureCurrent(warmUp, 0);

    const struct sigaction action = OwnAction();
    for (std::size_t i = 0; i < kSignalCount; ++i) {
      installed_[i] = ::sigaction(kFatalSignals[i], &action, &old_[i]) == 0;
      chained[i] = false;
    }
    active_ = this;
  }

  // Later faults are no longer turned into a return to the wrapper.
  static void Disarm() { faultState.guardedThread = 0; }

  // Puts our handlers back where a library replaced them; theirs are kept
  // for the faults of other threads.
  static void Reinstall() {
    if (active_ == nullptr) return;
    const struct sigaction action = OwnAction();
    for (std::size_t i = 0; i < kSignalCount; ++i) {
      struct sigaction current {};
      if (::sigaction(kFatalSignals[i], nullptr, &current) != 0) continue;
      if ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == &OnFatalSignal) continue;
      chainedActions[i] = current;
      chained[i] = current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
      ::sigaction(kFatalSignals[i], &action, nullptr);
      active_->installed_[i] = true;
    }
  }

  ~SignalGuard() {
    Disarm();
    active_ = nullptr;
    for (std::size_t i = 0; i < kSignalCount; ++i) {
      // A library's handler outlives the wrapper: it gets its place back.
      if (installed_[i])
        ::sigaction(kFatalSignals[i], chained[i] ? &chainedActions[i] : &old_[i], nullptr);
      chained[i] = false;
    }
    faultState.jump = nullptr;
    if (hasOldStack_) ::sigaltstack(&oldStack_, nullptr);
  }

  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

 private:
  static struct sigaction OwnAction() {
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    return action;
  }

  static SignalGuard* active_;
  struct sigaction old_[kSignalCount] {};
  bool installed_[kSignalCount] = {};
  stack_t oldStack_{};
  bool hasOldStack_ = false;
};

SignalGuard* SignalGuard::active_ = nullptr;

std::string DemangleType(const std::type_info* type) {
  if (!type) return {};
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> text(
      abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), std::free);
  return status == 0 && text ? std::string(text.get()) : std::string(type->name());
}

std::string ReadProcFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

const char* MachineRegisters::Name(int index) {
  static const char* const names[kCount] = {"r8",     "r9",  "r10",    "r11",     "r12", "r13",
                                            "r14",    "r15", "rdi",    "rsi",     "rbp", "rbx",
                                            "rdx",    "rax", "rcx",    "rsp",     "rip", "eflags",
                                            "csgsfs", "err", "trapno", "oldmask", "cr2"};
  return index >= 0 && index < kCount ? names[index] : "?";
}

void MyStackTracePrinter::OnCallstackEntry(CallstackEntryType type, const CallstackEntry& entry) {
  out_ << (entry.name.empty() ? std::string("<not resolvable>") : entry.name);
  out_ << fmt::format(" [0x{:x} + 0x{:x}]", entry.address, entry.symbolDisplacement);
  if (!entry.lineFileName.empty())
    out_ << " (" << entry.lineFileName << ":" << entry.lineNumber << ")";
  if (type != lastEntry) out_ << "\n";
}

std::string FormatCrashDump(const StructuredExceptionInfo* info, const RawCallstack* stack,
                            const MachineRegisters* registers, const std::string& thrownType,
                            const std::string& exceptionText) {
  std::ostringstream out;
  out << "vantorq crash dump\n";
  out << "version: " << config::GetVersionString() << "\n";
  out << "process: " << ::getpid() << " " << platform::GetExecutablePath() << "\n";
  out << "thread: " << CurrentThreadId() << " " << GetCurrentThreadName() << "\n";
  out << "exception: ";
  WriteStructuredException(info, out);
  out << "\n";
  if (info && info->signal != 0)
    out << "signal: " << SignalName(info->signal) << " (" << info->signal << ")\n";
  if (!thrownType.empty()) out << "thrown type: " << thrownType << "\n";
  if (!exceptionText.empty()) out << "exception text: " << exceptionText << "\n";
  if (registers && registers->valid) {
    out << "registers:\n";
    for (int i = 0; i < MachineRegisters::kCount; ++i) {
      out << fmt::format("  {:<8} 0x{:016x}\n", MachineRegisters::Name(i), registers->values[i]);
    }
  }
  if (stack) {
    out << "frames:\n";
    for (std::size_t i = 0; i < stack->count; ++i) {
      out << fmt::format("  #{:<3} {}\n", i, stack->frames[i]);
    }
  }
  out << "memory map:\n" << ReadProcFile("/proc/self/maps");
  return out.str();
}

void ReinstallFatalSignalHandlers() { SignalGuard::Reinstall(); }

void FirstChanceExceptionCatcher::Run(const std::function<void()>& body) {
  sigjmp_buf jump;
  SignalGuard guard(&jump);
  if (sigsetjmp(jump, 1) == 0) {
    try {
      try {
        body();
      } catch (const std::exception& e) {
        SignalGuard::Disarm();
        stdExceptionCaught = true;
        exceptionText = ExceptionToString(std::current_exception());
        OnThrownObject(dynamic_cast<const void*>(&e));
        throw;
      } catch (...) {
        SignalGuard::Disarm();
        unknownExceptionCaught = true;
        OnThrownObject(nullptr);
        throw;
      }
    } catch (...) {
      catchCPP_Handler();
    }
  } else {
    SignalGuard::Disarm();
    if (faultState.reportFolder) signalReportFolder_ = faultState.reportFolder;
    catchSEH_Handler(&faultState.info, &faultState.stack, &faultState.registers);
    catchCPP_Handler();
  }
}

void FirstChanceExceptionCatcher::OnThrownObject(const void* object) {
  detail::ThrowRecord record;
  StructuredExceptionInfo info;
  info.code = exceptioncode::kCppException;
  if (detail::FindThrowRecord(object, record)) {
    thrownType_ = DemangleType(record.type);
    if (record.stack.count > 0)
      info.address = reinterpret_cast<std::uint64_t>(record.stack.frames[0]);
    catchSEH_Handler(&info, &record.stack, nullptr);
  } else {
    // Only the stack of the catch is left.
    thrownType_ = DemangleType(abi::__cxa_current_exception_type());
    catchSEH_Handler(&info, nullptr, nullptr);
  }
}

void FirstChanceExceptionCatcher::catchSEH_Handler(const StructuredExceptionInfo* info,
                                                   const RawCallstack* stack,
                                                   const MachineRegisters* registers) {
  RawCallstack current;
  if (!stack) {
    RawCallstack::CaptureCurrent(current, 1);
    stack = &current;
  }
  AddCrashFiles(info, stack, registers);
  if (info) exceptionPointers = *info;
  structuredExceptionSeen = true;
  try {
    MyStackTracePrinter printer;
    printer.WalkCallstack(stack);
    stackTrace = printer.Text();
  } catch (const std::exception& e) {
    stackTrace = std::string("<stack not available: ") + e.what() + ">";
  }
  std::ostringstream text;
  WriteStructuredException(info, text);
  structuredExceptionText = text.str();
}

void FirstChanceExceptionCatcher::catchCPP_Handler() {
  std::string headline;
  if (stdExceptionCaught) {
    headline = "--- unhandled exception (catched std::exception&) ---\n" + exceptionText;
  } else if (unknownExceptionCaught) {
    headline = "--- unknown exception (catch(...)) ---";
  } else if (structuredExceptionSeen) {
    headline = "--- seh exception ---\n" + structuredExceptionText;
  }
  if (!headline.empty()) {
    VANTORQ_LOG_FATAL(headline);
    VANTORQ_LOG_DEBUG(stackTrace);
  }

  if (config::GetCommandLineSwitch(config::option::kDisableCrashReport)) return;
  if (!crashreport::CrashDumpsAllowed()) return;
  if (!crashreport::IsInstalled()) return;
  // A report that cannot be made leaves the log lines and the dump.
  crashreport::GenerateReport(crashreport::ExceptionRecord{});
}

void FirstChanceExceptionCatcher::AddCrashFiles(const StructuredExceptionInfo* info,
                                                const RawCallstack* stack,
                                                const MachineRegisters* registers) {
  try {
    AddCrashReportFile(config::GetLogFilePath(), "Game Log");
    AddCrashReportFile(std::filesystem::path("logs") / "last_cef_run.log", "Chromium Log");
    AddCrashReportFile(config::GetConfigFilePath("config.json"), "Game Config");
    AddCrashReportFile(config::GetConfigFilePath("userconfig.json"), "User Config");

    const auto hardware = crashreport::GetHardwareProperties();
    AddCrashReportProperty("build", config::GetVersionString());
    AddCrashReportProperty("commit", config::GetBuildCommit());
    AddCrashReportProperty("branch", config::GetBuildBranch());
    AddCrashReportProperty("date", config::GetBuildDate());
    AddCrashReportProperty("cpu", hardware.cpuName);
    AddCrashReportProperty("glsl_version", hardware.openglGlslVersion);
    AddCrashReportProperty("gpu", hardware.openglRenderer);
    AddCrashReportProperty("vendor", hardware.openglVendor);
    AddCrashReportProperty("opengl_version", hardware.openglVersion);
    AddCrashReportProperty("ram", std::to_string(hardware.ramSize));
  } catch (...) {
    // Whatever could be added goes out with the report.
  }

  if (!crashreport::CrashDumpsAllowed()) {
    // The setting may have changed since the handler read it.
    if (!signalReportFolder_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(signalReportFolder_, ec);
    }
    VANTORQ_LOG_INFO(
        "[crash] crash dumps are turned off (game.cvar.allow_crashdumps): no dump and no crash "
        "report are written");
    return;
  }
  if (!signalReportFolder_.empty()) {
    // The handler wrote the dump; the report is completed in its folder.
    crashreport::AdoptReportFolder(signalReportFolder_);
    VANTORQ_LOG_DEBUG("writing tmp files to: " << signalReportFolder_.string());
    AddCrashReportFile(signalReportFolder_ / "crashdump.dmp", "Minidump");
    return;
  }
  try {
    auto folder = crashreport::PrepareReportFolder();
    VANTORQ_LOG_DEBUG("writing tmp files to: " << folder.string());
    auto dumpPath = folder / "crashdump.dmp";
    int fd = crashreport::CreatePrivateFile(dumpPath);
    if (fd < 0) {
      std::printf("CreateFile failed. Error: %lu \n", static_cast<unsigned long>(errno));
      std::fflush(stdout);
      return;
    }
    std::string dump = FormatCrashDump(info, stack, registers, thrownType_, exceptionText);
    if (!platform::WriteAll(fd, dump)) {
      std::printf("MiniDumpWriteDump failed. Error: %lu \n", static_cast<unsigned long>(errno));
      std::fflush(stdout);
    }
    ::fsync(fd);
    ::close(fd);
    AddCrashReportFile(dumpPath, "Minidump");
  } catch (...) {
    // The report goes out without the dump.
  }
}

}  // namespace vantorq
