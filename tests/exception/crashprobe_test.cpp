// Runs the probe program, which really crashes inside the real process entry,
// and checks the evidence it leaves: exit code, log lines with the stack, and
// the report folder with its dump.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "childprocess.h"
#include "logcapture.h"

namespace vantorq {
namespace {

namespace fs = std::filesystem;

// What one run of the probe left behind, gathered after the process has ended so that the checks
// need no further access to it.
struct ProbeRun {
  test::ChildResult result;
  std::string log;  // the game's log file
  // Holds each entry found in root, whatever its name; a test that puts other things there has to
  // filter them itself.
  std::vector<fs::path> reportFolders;
  fs::path root;
};

class CrashProbeTest : public ::testing::Test {
 protected:
  // Lays out the folder the probe runs in: configuration and browser log for the report to copy,
  // plus private places for temporary and runtime files. Nothing here touches the real folders of
  // the user who runs the tests.
  void SetUp() override {
    // The files a report attaches.
    workdir_.WriteFile("assets/config/config.json",
                       "[{\"game.cvar.allow_crashdumps\": \"true\"}]\n");
    workdir_.WriteFile("assets/config/userconfig.json", "[]\n");
    workdir_.WriteFile("logs/last_cef_run.log", "browser log\n");
    fs::create_directories(workdir_.Path() / "tmp");
    fs::create_directories(workdir_.Path() / "run");
    // XDG_RUNTIME_DIR is expected to be accessible to its owner alone, so the mode is set outright
    // and does not depend on the umask.
    fs::permissions(workdir_.Path() / "run", fs::perms::owner_all);
  }

  // Starts the probe with kind in its environment, waits at most limit, then collects the logs and
  // the report root. It clears neither tmp nor logs, so a second run in the same test also reads
  // whatever files the first one left. The logs folder must exist, because directory_iterator
  // throws on a missing one.
  ProbeRun Run(const std::string& kind, std::vector<std::string> args = {}, bool dumps = true,
               const std::string& debugInfoServer = "",
               std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    test::ChildProcess child(VANTORQ_CRASH_PROBE_PATH, std::move(args));
    child.WorkingDirectory(workdir_.Path())
        .Env("DEBUGINFOD_URLS", debugInfoServer)
        .Env("VANTORQ_CRASH_PROBE", kind)
        .Env("VANTORQ_CRASH_PROBE_DUMPS", dumps ? "1" : "0")
        .Env("TMPDIR", (workdir_.Path() / "tmp").string())
        .Env("XDG_RUNTIME_DIR", (workdir_.Path() / "run").string())
        .Env("VANTORQ_NO_DIALOGS", "1")
        // The sanitizer must leave the fatal signals to the game.
        .Env("ASAN_OPTIONS",
             "handle_segv=0:handle_abort=0:handle_sigbus=0:handle_sigfpe=0:"
             "handle_sigill=0:allow_user_segv_handler=1:detect_leaks=0");
    ProbeRun run;
    run.result = child.Run(limit);
    // The name of the game's log is not assumed: each file but the browser's is appended.
    // Directory order is unspecified, so positions in run.log are only comparable within one file.
    for (const auto& entry : fs::directory_iterator(workdir_.Path() / "logs")) {
      if (entry.path().filename() != "last_cef_run.log")
        run.log += test::ReadWholeFile(entry.path());
    }
    // Has to match the root the reporter builds from TMPDIR and the user id; for user 1000 it ends
    // in vantorq-crash-1000.
    run.root = workdir_.Path() / "tmp" / ("vantorq-crash-" + std::to_string(::getuid()));
    // A run that reports nothing may leave no root at all, and iterating over a missing folder
    // would throw.
    if (fs::exists(run.root)) {
      for (const auto& entry : fs::directory_iterator(run.root))
        run.reportFolders.push_back(entry.path());
    }
    return run;
  }

  test::TempWorkdir workdir_;
};

// Streamed into assertion messages, where it is evaluated only on failure, so its cost does not
// matter to a passing run.
std::string Describe(const ProbeRun& run) {
  return "exit " + std::to_string(run.result.exitCode) + " signal " +
         std::to_string(run.result.signal) + "\nstdout:\n" + run.result.out + "\nstderr:\n" +
         run.result.err + "\nlog:\n" + run.log;
}

// Each case gives the probe one way to fail and follows the evidence through log, dump, report and
// copied files. The thrown cases are expected under a C++ exception headline with the thrown type
// in the dump, the faults under the SEH headline with the signal in the dump.
TEST_F(CrashProbeTest, EachWayOfFailingIsLoggedWithItsStackAndReported) {
  struct Case {
    std::string kind;
    std::vector<std::string> headline;  // texts of the FATAL record
    std::string function;               // named by the stack trace
    std::string dumpText;               // in the dump
  } cases[] = {
      {"runtime_error",
       {"--- unhandled exception (catched std::exception&) ---", "probe failure [kind: 'runtime']",
        "crashprobe.cpp"},
       "ProbeThrowRuntimeError",
       "thrown type: vantorq::RuntimeError"},
      {"std_exception",
       {"--- unhandled exception (catched std::exception&) ---", "probe index out of range"},
       "ProbeThrowStandardException",
       "thrown type: std::out_of_range"},
      {"stoi",
       {"--- unhandled exception (catched std::exception&) ---", "stoi"},
       "ProbeStringToInt",
       "thrown type: std::invalid_argument"},
      {"int", {"--- unknown exception (catch(...)) ---"}, "ProbeThrowInt", "thrown type: int"},
      {"null_write",
       {"--- seh exception ---", "Exception ACCESS_VIOLATION (0xc0000005) at address 0x",
        "trying to write address 0x0"},
       "ProbeWriteThroughNull",
       "signal: SIGSEGV (11)"},
      {"abort",
       {"--- seh exception ---", "Unknown SEH exception"},
       "ProbeAbort",
       "signal: SIGABRT (6)"},
      {"divide_by_zero",
       {"--- seh exception ---", "Exception INT_DIVIDE_BY_ZERO (0xc0000094) at address 0x"},
       "ProbeDivideByZero",
       "signal: SIGFPE (8)"},
      {"stack_overflow",
       {"--- seh exception ---", "Exception STACK_OVERFLOW (0xc00000fd) at address 0x"},
       "ProbeRecurseForever",
       "signal: SIGSEGV (11)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // Starts each case with empty folders, so that a record or report of the previous case cannot
    // satisfy the checks of this one. TMPDIR must exist again before the probe starts.
    fs::remove_all(workdir_.Path() / "tmp");
    fs::create_directories(workdir_.Path() / "tmp");
    fs::remove_all(workdir_.Path() / "logs");
    // The browser log went with the folder, and the report is expected to attach it.
    workdir_.WriteFile("logs/last_cef_run.log", "browser log\n");
    auto run = Run(c.kind);
    // Even the cases that begin with a signal, such as abort or stack_overflow, must end by an
    // ordinary exit with code 255 and not be killed by that signal.
    EXPECT_EQ(run.result.signal, 0) << Describe(run);
    EXPECT_EQ(run.result.exitCode, 255) << Describe(run);
    for (const auto& text : c.headline)
      EXPECT_NE(run.log.find(text), std::string::npos) << text << "\n" << run.log;
    // The stack trace follows the FATAL record and starts at the failing function.
    auto fatal = run.log.find(c.headline.front());
    // The search starts at the headline, so a function name logged earlier does not count. If the
    // headline is missing it starts at 0, because a search from npos would fail by itself and hide
    // whether the stack was logged.
    auto frame = run.log.find(c.function, fatal == std::string::npos ? 0 : fatal);
    EXPECT_NE(frame, std::string::npos) << run.log;
    EXPECT_NE(run.log.find("crashprobe.cpp:", frame == std::string::npos ? 0 : frame),
              std::string::npos);
    EXPECT_NE(run.log.find("writing tmp files to: "), std::string::npos);

    // ASSERT and not EXPECT, because front() on an empty vector is undefined. A second folder
    // would mean that one failure was reported twice.
    ASSERT_EQ(run.reportFolders.size(), 1u) << Describe(run);
    const auto& folder = run.reportFolders.front();
    std::string dump = test::ReadWholeFile(folder / "crashdump.dmp");
    EXPECT_NE(dump.find(c.dumpText), std::string::npos) << dump.substr(0, 2000);
    EXPECT_NE(dump.find("frames:\n"), std::string::npos);
    EXPECT_NE(dump.find("memory map:\n"), std::string::npos);
    EXPECT_NE(dump.find("vantorq_crash_probe"), std::string::npos);
    if (c.kind == "null_write") {
      // r8 comes first because the register array of the x86-64 Linux signal context begins with
      // it.
      EXPECT_NE(dump.find("registers:\n  r8 "), std::string::npos);
    }

    std::string report = test::ReadWholeFile(folder / "crashreport.txt");
    // Each text is matched as "file: <description>: <source> -> <name in the folder>". The game
    // log's entry stops at its directory since its file name is not fixed, and the minidump's
    // stops at its description.
    for (const char* file :
         {"Game Log: logs/", "Chromium Log: logs/last_cef_run.log -> last_cef_run.log",
          "Game Config: assets/config/config.json -> config.json",
          "User Config: assets/config/userconfig.json -> userconfig.json", "Minidump: "}) {
      EXPECT_NE(report.find(std::string("file: ") + file), std::string::npos) << file << "\n"
                                                                              << report;
    }
    // Only the names are checked, as the values depend on the build and the machine. The ": "
    // after the name makes the whole name match, not just its beginning.
    for (const char* name : {"build", "commit", "branch", "date", "cpu", "glsl_version", "gpu",
                             "vendor", "opengl_version", "ram"}) {
      EXPECT_NE(report.find(std::string("property: ") + name + ": "), std::string::npos) << name;
    }
    EXPECT_NE(report.find("exception code: 1337"), std::string::npos);
    EXPECT_NE(report.find("flags: 0x460000"), std::string::npos);
    EXPECT_EQ(test::ReadWholeFile(folder / "last_cef_run.log"), "browser log\n");
    // The copied log already holds the FATAL record.
    std::string copiedLog;
    // Finds the copied game log by elimination: a .log file that is not the browser's. If there is
    // none, copiedLog stays empty and the search for the headline below fails.
    for (const auto& entry : fs::directory_iterator(folder)) {
      auto name = entry.path().filename().string();
      if (name.size() > 4 && name.ends_with(".log") && name != "last_cef_run.log") {
        copiedLog = test::ReadWholeFile(entry.path());
      }
    }
    EXPECT_NE(copiedLog.find(c.headline.front()), std::string::npos);

    struct stat st {};
    // On failure st would keep its zeros and the mode check below would report a misleading 0.
    ASSERT_EQ(::stat((folder / "crashdump.dmp").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries; for a regular file 0100600
    // becomes 0600, which is access for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
}

// The label is sent to the probe, which compares it exactly with the labels of the real buttons. A
// renamed button matches nothing, so the probe runs to its normal end and the check for 255 fails.
TEST_F(CrashProbeTest, TheDebugWindowsCrashButtonsEndTheRunWithAReport) {
  const struct {
    const char* label;
    const char* function;  // named by the stack trace
    const char* signal;    // in the dump
  } buttons[] = {
      {"Access violation", "WriteThroughNull", "signal: SIGSEGV (11)"},
      {"Divide by zero", "DivideByZero", "signal: SIGFPE (8)"},
      {"Abort", "Abort", "signal: SIGABRT (6)"},
  };
  for (const auto& button : buttons) {
    SCOPED_TRACE(button.label);
    fs::remove_all(workdir_.Path() / "tmp");
    fs::create_directories(workdir_.Path() / "tmp");
    fs::remove_all(workdir_.Path() / "logs");
    workdir_.WriteFile("logs/last_cef_run.log", "browser log\n");
    auto run = Run(std::string("debug_button:") + button.label);
    EXPECT_EQ(run.result.exitCode, 255) << Describe(run);
    const auto fatal = run.log.find("--- seh exception ---");
    // Stops here because the position is the starting point of the searches below.
    ASSERT_NE(fatal, std::string::npos) << run.log;
    // The stack names the function that crashed; its source line only
    // where the game was built with debug information.
    EXPECT_NE(run.log.find(button.function, fatal), std::string::npos) << run.log;
    if (VANTORQ_GAME_HAS_DEBUG_INFO) {
      EXPECT_NE(run.log.find("forcecrash.cpp:", fatal), std::string::npos) << run.log;
    }
    ASSERT_EQ(run.reportFolders.size(), 1u) << Describe(run);
    const std::string dump = test::ReadWholeFile(run.reportFolders.front() / "crashdump.dmp");
    EXPECT_NE(dump.find(button.signal), std::string::npos) << dump.substr(0, 2000);
    EXPECT_TRUE(fs::exists(run.reportFolders.front() / "crashreport.txt"));
  }
}

// With this switch the probe never installs the reporter, so the dump has to come from the crash
// handling itself. The folder is still made, holding crashdump.dmp but no crashreport.txt.
TEST_F(CrashProbeTest, WithoutTheReporterTheDumpIsStillWritten) {
  auto run = Run("runtime_error", {"--disable-crash-report"});
  EXPECT_EQ(run.result.exitCode, 255) << Describe(run);
  EXPECT_NE(run.log.find("--- unhandled exception (catched std::exception&) ---"),
            std::string::npos);
  EXPECT_NE(run.log.find("ProbeThrowRuntimeError"), std::string::npos);
  ASSERT_EQ(run.reportFolders.size(), 1u) << Describe(run);
  EXPECT_TRUE(fs::exists(run.reportFolders.front() / "crashdump.dmp"));
  EXPECT_FALSE(fs::exists(run.reportFolders.front() / "crashreport.txt"));
}

// The two argument lists cover both ways the probe passes on the refusal: through the reporter's
// install options, and through SetCrashDumpsAllowed when the reporter is switched off. The failure
// must still be logged with its stack in both.
TEST_F(CrashProbeTest, NoDumpNorReportWhenThePlayerForbidsThem) {
  for (const auto& args :
       {std::vector<std::string>{}, std::vector<std::string>{"--disable-crash-report"}}) {
    auto run = Run("null_write", args, /*dumps=*/false);
    EXPECT_EQ(run.result.exitCode, 255) << Describe(run);
    EXPECT_NE(run.log.find("--- seh exception ---"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("ProbeWriteThroughNull"), std::string::npos);
    EXPECT_NE(run.log.find("crash dumps are turned off"), std::string::npos);
    EXPECT_EQ(run.log.find("writing tmp files to: "), std::string::npos);
    EXPECT_TRUE(run.reportFolders.empty()) << Describe(run);
  }
}

// The shutdown steps do not run after an exception, but the records the
// run had not sent still reach their file.
TEST_F(CrashProbeTest, UnsentTelemetryIsSavedAfterAnException) {
  // The probe pushes one record carrying the text searched for below and throws straight
  // afterwards, so the record is still pending when the exception leaves the main function.
  auto run = Run("telemetry:runtime_error");
  EXPECT_EQ(run.result.exitCode, 255) << Describe(run);
  const fs::path unsent = workdir_.Path() / "tmp/unsend_telemetry.txt";
  ASSERT_TRUE(fs::exists(unsent)) << Describe(run);
  EXPECT_NE(test::ReadWholeFile(unsent).find("a record the run had not sent"), std::string::npos);
}

// The report's folder cannot be used when the failure comes: neither the dump
// nor the report is made, that is ignored, and the failure is still logged.
TEST_F(CrashProbeTest, AReportThatCannotBeMadeIsIgnored) {
  // The probe sets the report root to mode 0755 just before it throws, which is what makes the
  // reporter refuse it.
  auto run = Run("open_reports:runtime_error");
  EXPECT_EQ(run.result.exitCode, 255) << Describe(run);
  EXPECT_NE(run.log.find("--- unhandled exception (catched std::exception&) ---"),
            std::string::npos)
      << run.log;
  EXPECT_NE(run.log.find("ProbeThrowRuntimeError"), std::string::npos) << run.log;
  // Only entries inside the root are listed, so a root that exists but holds nothing still counts
  // as no report.
  EXPECT_TRUE(run.reportFolders.empty()) << Describe(run);
  EXPECT_EQ(run.log.find("unable to write the crash report"), std::string::npos) << run.log;
  // The refusal has to stay silent: not just the one message above but any WARN record fails the
  // test.
  EXPECT_EQ(run.log.find(" WARN "), std::string::npos) << run.log;
}

TEST_F(CrashProbeTest, ForcedSendingIsMarkedInTheReport) {
  auto run = Run("int", {"--force-crash-report-send"});
  EXPECT_EQ(run.result.exitCode, 255) << Describe(run);
  ASSERT_EQ(run.reportFolders.size(), 1u) << Describe(run);
  // This is the 0x460000 of an unforced run with the bit 0x2000 added.
  EXPECT_NE(
      test::ReadWholeFile(run.reportFolders.front() / "crashreport.txt").find("flags: 0x462000"),
      std::string::npos);
}

TEST_F(CrashProbeTest, TheStackWalkAsksNoDebugInformationServer) {
  // A listener on a loopback port that the system picks, named as the
  // debug-information server: a crash must not connect to it.
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  // The port stays 0, which lets bind choose a free one; getsockname then reads back the real
  // number for the URL.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  // The kernel completes connections into this backlog without an accept, so an attempt made while
  // the test waits for the probe is still there to be found afterwards.
  ASSERT_EQ(::listen(listener, 8), 0);
  socklen_t length = sizeof(address);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";

  // The stoi case is thrown inside the C++ runtime library, so the walk passes through frames of a
  // system library, the kind for which a debuginfod client would ask a server.
  auto run = Run("stoi", {}, true, url);
  EXPECT_EQ(run.result.exitCode, 255) << Describe(run);
  // Shows that the stack was really walked and named; without that, the absence of a connection
  // would prove nothing.
  EXPECT_NE(run.log.find("ProbeStringToInt"), std::string::npos);
  // The listener is non-blocking, so with no connection pending this returns -1 at once instead of
  // waiting.
  int connection = ::accept(listener, nullptr, nullptr);
  EXPECT_LT(connection, 0) << "the crash report asked " << url;
  if (connection >= 0) ::close(connection);
  ::close(listener);
}

// With the handler switched off the exception is uncaught, so the C++ runtime calls terminate and
// then abort. Unlike in the abort case above, the SIGABRT is not turned into exit code 255 and a
// report.
TEST_F(CrashProbeTest, WithoutTheWrapperTheExceptionReachesThePlatform) {
  auto run = Run("runtime_error", {"--disable-global-exception-handler"});
  EXPECT_EQ(run.result.signal, SIGABRT) << Describe(run);
  EXPECT_EQ(run.log.find("--- unhandled exception"), std::string::npos);
  EXPECT_TRUE(run.reportFolders.empty());
}

TEST_F(CrashProbeTest, ANormalRunLeavesNoReport) {
  // No branch of the probe matches this kind, so it falls through to its last log line and returns
  // 0.
  auto run = Run("none");
  EXPECT_EQ(run.result.exitCode, 0) << Describe(run);
  EXPECT_NE(run.log.find("[probe] done"), std::string::npos);
  EXPECT_TRUE(run.reportFolders.empty());
}

// A library (the web engine) puts its own handler of memory faults over the
// game's at its start, without the alternate stack a stack overflow needs;
// GLib's g_error ends the process with SIGTRAP. With the game's handlers put
// back, both are reported like any fault of the game, and the faults the
// library owns on its own threads still reach it.
TEST_F(CrashProbeTest, FaultsAreReportedOverALibrarysHandlerAndItKeepsItsOwn) {
  struct Case {
    std::string kind;
    int exitCode;
    // An empty text also makes the loop stop before it opens a dump, since there is no folder to
    // take one from.
    std::string dumpText;  // empty: no report
    std::string logText;
  } cases[] = {
      {"trap", 255, "signal: SIGTRAP (5)", "--- seh exception ---"},
      {"library_then_stack_overflow", 255, "signal: SIGSEGV (11)",
       "Exception STACK_OVERFLOW (0xc00000fd) at address 0x"},
      {"library_then_null_write", 255, "signal: SIGSEGV (11)", "trying to write address 0x0"},
      {"library_recovers", 0, "", "[probe] done"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    fs::remove_all(workdir_.Path() / "tmp");
    fs::create_directories(workdir_.Path() / "tmp");
    fs::remove_all(workdir_.Path() / "logs");
    // Created empty, without the browser log: Run needs the folder to exist, and nothing here
    // looks at the attached files.
    fs::create_directories(workdir_.Path() / "logs");
    auto run = Run(c.kind);
    EXPECT_EQ(run.result.signal, 0) << Describe(run);
    EXPECT_EQ(run.result.exitCode, c.exitCode) << Describe(run);
    EXPECT_NE(run.log.find(c.logText), std::string::npos) << run.log;
    if (c.dumpText.empty()) {
      EXPECT_TRUE(run.reportFolders.empty()) << Describe(run);
      continue;
    }
    ASSERT_EQ(run.reportFolders.size(), 1u) << Describe(run);
    const std::string dump = test::ReadWholeFile(run.reportFolders.front() / "crashdump.dmp");
    EXPECT_NE(dump.find(c.dumpText), std::string::npos) << dump.substr(0, 2000);
  }
  // The library recovered each of its faults.
  fs::remove_all(workdir_.Path() / "logs");
  fs::create_directories(workdir_.Path() / "logs");
  auto run = Run("library_recovers");
  std::size_t recoveries = 0;
  // Counts occurrences by resuming one character past each match: a hit at 100 continues from 101.
  // The later searches use a shorter text that begins the same line, so they find the same
  // records.
  for (std::size_t at = run.log.find("[probe] the library recovered its fault");
       at != std::string::npos; at = run.log.find("[probe] the library recovered", at + 1)) {
    ++recoveries;
  }
  // The probe faults twice on one thread. The second recovery shows that the library's handler is
  // still reached after the first jump out of it.
  EXPECT_EQ(recoveries, 2u) << run.log;
}

// The fault is not on the thread that runs the main function, so no exit code 255 is expected: the
// process dies by the signal itself, after writing a note with its stack to standard error and to
// the log.
TEST_F(CrashProbeTest, AFaultOnAnotherThreadEndsTheProcessWithANote) {
  auto run = Run("other_thread");
  EXPECT_EQ(run.result.signal, SIGSEGV) << Describe(run);
  EXPECT_NE(run.result.err.find("[crash] fatal SIGSEGV on thread "), std::string::npos)
      << Describe(run);
  EXPECT_NE(run.result.err.find("  #0 0x"), std::string::npos);
  // The game's log holds the note too.
  EXPECT_NE(run.log.find("[crash] fatal SIGSEGV on thread "), std::string::npos) << run.log;
}

}  // namespace
}  // namespace vantorq

namespace vantorq {
namespace {

// The faulting code holds the allocator's lock and another thread runs: the
// report is written without the allocator and the watchdog ends the process
// with the wrapper's exit code when what follows the fault hangs.
TEST_F(CrashProbeTest, AFaultInsideTheAllocatorEndsInTimeWithItsReport) {
  const auto start = std::chrono::steady_clock::now();
  // The limit is 60 seconds instead of the default 120 so that a hang shows sooner. The bound of
  // 30 below is stricter: a run that ends after 45 seconds has not timed out but still fails.
  auto run = Run("allocator", {}, true, "", std::chrono::seconds(60));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(run.result.timedOut) << "the crashed process hung\n" << Describe(run);
  EXPECT_LT(elapsed, std::chrono::seconds(30));
  EXPECT_EQ(run.result.signal, 0) << Describe(run);
  EXPECT_EQ(run.result.exitCode, 255) << Describe(run);
  // The signal's name is left open because it depends on the build: glibc aborts on the double
  // free, while under AddressSanitizer the probe's free hook writes through null.
  EXPECT_NE(run.log.find("[crash] fatal SIG"), std::string::npos) << run.log;
  ASSERT_EQ(run.reportFolders.size(), 1u) << Describe(run);
  const auto folder = run.reportFolders.front();
  std::string dump = test::ReadWholeFile(folder / "crashdump.dmp");
  EXPECT_NE(dump.find("vantorq crash dump\nversion: "), std::string::npos) << dump.substr(0, 2000);
  EXPECT_NE(dump.find("\nsignal: SIG"), std::string::npos);
  EXPECT_NE(dump.find("registers:\n  r8 "), std::string::npos);
  EXPECT_NE(dump.find("frames:\n  #0   0x"), std::string::npos);
  EXPECT_NE(dump.find("memory map:\n"), std::string::npos);
  std::string report = test::ReadWholeFile(folder / "crashreport.txt");
  for (const char* text : {"exception code: 1337", "file: Game Log: ", "file: User Config: ",
                           "file: Minidump: ", "property: build: ", "property: cpu: "}) {
    EXPECT_NE(report.find(text), std::string::npos) << text << "\n" << report;
  }
  EXPECT_EQ(test::ReadWholeFile(folder / "last_cef_run.log"), "browser log\n");
}

// Starts with twelve old folders and lets one crash add a thirteenth. Ten may remain, so 12 + 1 -
// 10 = 3 have to go, those numbered 10, 11 and 12.
TEST_F(CrashProbeTest, OnlyTheNewestReportFoldersAreKept) {
  const auto root = workdir_.Path() / "tmp" / ("vantorq-crash-" + std::to_string(::getuid()));
  fs::create_directories(root);
  // The reporter refuses a root that others may enter, so a looser mode would leave this run
  // without its new report.
  fs::permissions(root, fs::perms::owner_all);
  const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24);
  for (int i = 0; i < 12; ++i) {
    auto folder = root / ("crash-2020-01-01-00-00-" + std::to_string(10 + i) + "-1");
    fs::create_directories(folder);
    workdir_.WriteFile(folder / "crashdump.dmp", "old\n");
    // Set after the dump is written, since creating a file in a folder updates the folder's own
    // time. Names and times rise together, one minute per folder, so both give the same order of
    // age.
    fs::last_write_time(folder, past + std::chrono::minutes(i));
  }
  fs::create_directories(root / "not-a-report");

  auto run = Run("null_write");
  EXPECT_EQ(run.result.exitCode, 255) << Describe(run);
  std::vector<std::string> reports;
  for (const auto& folder : run.reportFolders) {
    // rfind with position 0 tests for a prefix; it leaves out not-a-report, which must neither be
    // counted nor removed.
    if (folder.filename().string().rfind("crash-", 0) == 0)
      reports.push_back(folder.filename().string());
  }
  // Directory order is unspecified. The names carry fixed-width dates, so sorting them as text
  // puts the oldest first and the new report last.
  std::sort(reports.begin(), reports.end());
  ASSERT_EQ(reports.size(), 10u);
  // The oldest three went; the new report stays.
  EXPECT_EQ(reports.front(), "crash-2020-01-01-00-00-13-1");
  EXPECT_NE(reports.back().rfind("crash-2020", 0), 0u) << "the new report was removed";
  EXPECT_TRUE(fs::exists(root / "not-a-report"));
}

}  // namespace
}  // namespace vantorq

namespace vantorq {
namespace {

// Standard error is a full pipe nobody reads: the fault's note cannot wait on
// it. A fault of another thread still ends the process by its signal with the
// note in the log; a fault of the guarded thread still writes its report.
TEST_F(CrashProbeTest, AStalledStandardErrorNeverKeepsTheCrashHandlingFromItsEnd) {
  const struct {
    const char* kind;
    int signal;
    // Compared only when signal is 0; a process killed by a signal has no exit code of its own, so
    // the 0 in the first case is never checked.
    int exitCode;  // when it ends without a signal
    std::size_t reports;
  } cases[] = {{"stalled_stderr:other_thread", SIGSEGV, 0, 0},
               {"stalled_stderr:null_write", 0, 255, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // Keeps the folder counts of the two cases apart: the first expects no report, the second
    // exactly one.
    fs::remove_all(workdir_.Path() / "tmp");
    fs::create_directories(workdir_.Path() / "tmp");
    auto run = Run(c.kind, {}, true, "", std::chrono::seconds(60));
    ASSERT_FALSE(run.result.timedOut) << "the crash handling hung\n" << Describe(run);
    EXPECT_EQ(run.result.signal, c.signal) << Describe(run);
    if (c.signal == 0) {
      EXPECT_EQ(run.result.exitCode, c.exitCode) << Describe(run);
    }
    // The log is the place to look for the note, because the probe has replaced its standard error
    // with the full pipe and nothing written there reaches the test.
    EXPECT_NE(run.log.find("[crash] fatal SIGSEGV on thread "), std::string::npos) << run.log;
    EXPECT_EQ(run.reportFolders.size(), c.reports) << Describe(run);
  }
}

}  // namespace
}  // namespace vantorq
