// A small program that runs the real process entry with a main function that
// fails in the way VANTORQ_CRASH_PROBE names.

#include <fcntl.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/log/log.h"
#include "common/platform/commandline.h"
#include "common/platform/runtimeerror.h"
#include "exception/crashreporter.h"
#include "exception/firstchanceexceptioncatcher.h"
#include "game/debug/forcecrash.h"
#include "main/entry.h"
#include "telemetry/telemetrycollector.h"
#include "telemetry/telemetrydata.h"

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

__attribute__((noinline)) void ProbeThrowRuntimeError() {
  VANTORQ_THROW("probe failure [kind: 'runtime']");
}

__attribute__((noinline)) void ProbeThrowStandardException() {
  throw std::out_of_range("probe index out of range");
}

__attribute__((noinline)) void ProbeThrowInt() { throw 42; }

// The faults below are the point of the probe: the undefined-behaviour
// sanitizer must let them reach the processor.
__attribute__((noinline, no_sanitize("undefined"))) void ProbeWriteThroughNull() {
  // Read at run time so that the compiler cannot see the null.
  volatile int* target = reinterpret_cast<volatile int*>(std::atoi("0"));
  *target = 7;
}

__attribute__((noinline)) void ProbeAbort() { std::abort(); }

__attribute__((noinline)) int ProbeDivideByZero() {
  int zero = std::atoi("0");
  int result = 1;
  // The processor's own division: the sanitizer would step around a C++ one.
  asm volatile("cltd\n\tidivl %1" : "+a"(result) : "r"(zero) : "edx");
  return result;
}

__attribute__((noinline)) int ProbeRecurseForever(int depth) {
  volatile char padding[256];
  padding[0] = static_cast<char>(depth);
  if (depth < 0) return 0;  // never: the stack runs out first
  return ProbeRecurseForever(depth + 1) + padding[0];
}

__attribute__((noinline)) void ProbeStringToInt() {
  // Thrown inside the C++ runtime library, not in our code.
  std::cout << std::stoi("not a number") << std::endl;
}

__attribute__((noinline)) void ProbeFaultOnOtherThread() {
  std::thread worker([]() __attribute__((no_sanitize("undefined"))) {
    volatile int* target = reinterpret_cast<volatile int*>(std::atoi("0"));
    *target = 1;
  });
  worker.join();
}

// A fault inside the allocator while another thread runs: the faulting
// thread holds the allocator's lock, so every later allocation waits for ever.
// g++ says it builds with AddressSanitizer by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
#define PROBE_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PROBE_UNDER_ASAN 1
#endif
#endif
#if defined(PROBE_UNDER_ASAN)
// AddressSanitizer replaces the allocator and reports a double free itself;
// its hooks run inside the allocator and stand in for it: the marked block's
// free faults there and takes the "lock" with it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            std::size_t),
                                                         void (*freeHook)(const volatile void*));
std::atomic<const volatile void*> markedBlock{nullptr};
std::atomic<bool> allocatorLocked{false};

void WaitWhileAllocatorLocked() {
  while (allocatorLocked) ::usleep(1000);
}
void OnMalloc(const volatile void*, std::size_t) { WaitWhileAllocatorLocked(); }
__attribute__((no_sanitize("undefined"))) void OnFree(const volatile void* block) {
  WaitWhileAllocatorLocked();
  if (block != nullptr && block == markedBlock.load()) {
    allocatorLocked = true;
    volatile int* target = reinterpret_cast<volatile int*>(std::atoi("0"));
    *target = 1;
  }
}

__attribute__((noinline)) void ProbeFaultInsideAllocator() {
  std::atomic<bool> stop{false};
  std::thread other([&] {
    while (!stop) ::usleep(1000);
  });
  __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree);
  void* block = std::malloc(4096);
  markedBlock = block;
  std::free(block);
  stop = true;
  other.join();
}
#else
// glibc's allocator takes its arena lock once a second thread exists and
// aborts on the second free with the lock held.
__attribute__((noinline)) void ProbeFaultInsideAllocator() {
  std::atomic<bool> stop{false};
  std::thread other([&] {
    while (!stop) ::usleep(1000);
  });
  void* volatile block = std::malloc(4096);
  std::free(block);
  std::free(block);
  stop = true;
  other.join();
}
#endif

// A library's own handler of memory faults, installed over the game's the way
// the web engine does at its start: on the normal stack (no SA_ONSTACK), owning
// the faults of threads that arm it, passing any other fault to the handler
// it found.
struct sigaction libraryFound[2];
thread_local sigjmp_buf* libraryRecovery = nullptr;

void LibraryHandler(int signo, siginfo_t* info, void* context) {
  if (libraryRecovery != nullptr) siglongjmp(*libraryRecovery, 1);
  const struct sigaction& found = libraryFound[signo == SIGSEGV ? 0 : 1];
  if ((found.sa_flags & SA_SIGINFO) != 0) {
    found.sa_sigaction(signo, info, context);
  } else if (found.sa_handler != SIG_DFL && found.sa_handler != SIG_IGN) {
    found.sa_handler(signo);
  } else {
    std::signal(signo, SIG_DFL);
  }
}

void InstallLibraryHandler() {
  struct sigaction action {};
  action.sa_sigaction = &LibraryHandler;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGSEGV, &action, &libraryFound[0]);
  ::sigaction(SIGBUS, &action, &libraryFound[1]);
  // As the game does once the browser has started.
  vantorq::ReinstallFatalSignalHandlers();
}

// A fault the library owns, twice, on a thread of its own: it recovers, and
// the game goes on.
__attribute__((noinline)) void ProbeLibraryRecoversItsFaults() {
  std::thread worker([]() __attribute__((no_sanitize("undefined"))) {
    for (int i = 0; i < 2; ++i) {
      sigjmp_buf recovery;
      if (sigsetjmp(recovery, 1) == 0) {
        libraryRecovery = &recovery;
        volatile int* target = reinterpret_cast<volatile int*>(std::atoi("0"));
        *target = 1;
      }
      libraryRecovery = nullptr;
      VANTORQ_LOG_DEBUG("[probe] the library recovered its fault");
    }
  });
  worker.join();
}

// Standard error becomes a pipe that is full and never read, as under a
// reader that has stopped: a plain write to it waits for ever.
void StallStandardError() {
  static int ends[2] = {-1, -1};
  if (::pipe(ends) != 0) return;
  const int flags = ::fcntl(ends[1], F_GETFL);
  ::fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
  static char block[4096];
  while (::write(ends[1], block, sizeof(block)) > 0) {
  }
  while (::write(ends[1], block, 1) > 0) {
  }
  ::fcntl(ends[1], F_SETFL, flags);
  ::dup2(ends[1], STDERR_FILENO);
}

// Others may enter the folder of the crash reports from here on: the reporter
// refuses to write in it, so neither the dump nor the report can be made.
void OpenTheReportFolderToOthers() {
  ::chmod(vantorq::crashreport::GetReportRootDirectory().c_str(), 0755);
}

// What GLib's g_error ends the process with.
__attribute__((noinline)) void ProbeTrap() { std::raise(SIGTRAP); }

int ProbeMain(int, char*[]) {
  using namespace vantorq;
  if (!config::GetCommandLineSwitch(config::option::kDisableCrashReport)) {
    auto options = crashreport::MakeInstallOptions(
        config::GetCommandLineSwitch(config::option::kForceCrashReportSend));
    if (Env("VANTORQ_CRASH_PROBE_DUMPS") == "0") options.allowCrashDumps = [] { return false; };
    if (crashreport::Install(options) != 0)
      std::cerr << crashreport::GetLastErrorText() << std::endl;
  } else if (Env("VANTORQ_CRASH_PROBE_DUMPS") == "0") {
    crashreport::SetCrashDumpsAllowed([] { return false; });
  }
  VANTORQ_LOG_DEBUG("[probe] running");

  const std::string kind = Env("VANTORQ_CRASH_PROBE");
  if (kind == "runtime_error") ProbeThrowRuntimeError();
  if (kind == "std_exception") ProbeThrowStandardException();
  if (kind == "int") ProbeThrowInt();
  if (kind == "null_write") ProbeWriteThroughNull();
  if (kind == "abort") ProbeAbort();
  if (kind == "divide_by_zero") ProbeDivideByZero();
  if (kind == "stack_overflow") ProbeRecurseForever(0);
  if (kind == "stoi") ProbeStringToInt();
  if (kind == "other_thread") ProbeFaultOnOtherThread();
  if (kind == "stalled_stderr:other_thread") {
    StallStandardError();
    ProbeFaultOnOtherThread();
  }
  if (kind == "stalled_stderr:null_write") {
    StallStandardError();
    ProbeWriteThroughNull();
  }
  if (kind == "allocator") ProbeFaultInsideAllocator();
  if (kind == "telemetry:runtime_error") {
    vantorq::telemetry::data::GameInfoEvent record(vantorq::telemetry::data::kNewRecord);
    record.data = "a record the run had not sent";
    vantorq::telemetry::TelemetryCollector::Get().Push(std::move(record));
    ProbeThrowRuntimeError();
  }
  if (kind == "open_reports:runtime_error") {
    OpenTheReportFolderToOthers();
    ProbeThrowRuntimeError();
  }
  if (kind == "trap") ProbeTrap();
  if (kind == "library_then_stack_overflow") {
    InstallLibraryHandler();
    ProbeRecurseForever(0);
  }
  if (kind == "library_then_null_write") {
    InstallLibraryHandler();
    ProbeWriteThroughNull();
  }
  // The debug window's crash buttons, by label.
  for (const auto& button : vantorq::debug::CrashButtons()) {
    if (kind == std::string("debug_button:") + button.label) button.crash();
  }
  if (kind == "library_recovers") {
    InstallLibraryHandler();
    ProbeLibraryRecoversItsFaults();
  }
  VANTORQ_LOG_DEBUG("[probe] done");
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) { return vantorq::RunEntry(argc, argv, &ProbeMain); }
