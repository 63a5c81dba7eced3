/*
 * Checks how faults, signals and thrown exceptions become readable text and stack traces.
 * Hand-made records and signals go to the describing functions, while real and hand-built stacks
 * go through walkers whose callback receives one entry per frame plus a closing one. The throw
 * record tests raise exceptions, look up the stack kept for them on the current thread and replay
 * it through the printing walker. Several expectations name functions, source files and the test
 * executable, so they depend on symbols and line information being available.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "exception/firstchanceexceptioncatcher.h"
#include "exception/stackwalker.h"
#include "exception/structuredexception.h"
#include "exception/throwrecord.h"
#include "logcapture.h"

namespace vantorq {
namespace {

std::string Describe(const StructuredExceptionInfo& info) {
  std::ostringstream out;
  WriteStructuredException(&info, out);
  return out.str();
}

// For an access violation the first parameter selects the wording, 0 for read and 1 for write, and
// the second is the address touched: {1, 0xdead} gives "trying to write address 0xdead". Codes
// without a known name produce the generic text, with neither code nor address.
TEST(StructuredExceptionTest, WritesNamedCodesAndAccessViolations) {
  struct Case {
    StructuredExceptionInfo info;
    std::string expected;
  } cases[] = {
      {{0xC0000094, 0x401000, 0, {0, 0}, 0},
       "Exception INT_DIVIDE_BY_ZERO (0xc0000094) at address 0x401000"},
      {{0x80000002, 0x10, 0, {0, 0}, 0},
       "Exception DATATYPE_MISALIGNMENT (0x80000002) at address 0x10"},
      {{0xC00000FD, 0x7f00, 0, {0, 0}, 0},
       "Exception STACK_OVERFLOW (0xc00000fd) at address 0x7f00"},
      {{0xC0000005, 0x401234, 2, {0, 0}, 0},
       "Exception ACCESS_VIOLATION (0xc0000005) at address 0x401234 trying to read address 0x0"},
      {{0xC0000005, 0x401234, 2, {1, 0xdead}, 0},
       "Exception ACCESS_VIOLATION (0xc0000005) at address 0x401234 trying to write address "
       "0xdead"},
      {{0xE06D7363, 0x401234, 0, {0, 0}, 0}, "Unknown SEH exception"},
      {{0x12345678, 0, 0, {0, 0}, 0}, "Unknown SEH exception"},
  };
  for (const auto& c : cases) EXPECT_EQ(Describe(c.info), c.expected);

  std::ostringstream none;
  // A null record is allowed and gives the same text as an unknown code.
  WriteStructuredException(nullptr, none);
  EXPECT_EQ(none.str(), "Unknown SEH exception");
}

// The signal number alone is not enough: SIGFPE, SIGILL and SIGBUS each map to different codes
// depending on si_code.
TEST(StructuredExceptionTest, MapsSignalsToCodes) {
  struct Case {
    int signo;
    int code;
    std::uint32_t expected;
  } cases[] = {
      {SIGSEGV, SEGV_MAPERR, 0xC0000005},  {SIGFPE, FPE_INTDIV, 0xC0000094},
      {SIGFPE, FPE_INTOVF, 0xC0000095},    {SIGFPE, FPE_FLTDIV, 0xC000008E},
      {SIGFPE, FPE_FLTOVF, 0xC0000091},    {SIGFPE, FPE_FLTUND, 0xC0000093},
      {SIGFPE, FPE_FLTRES, 0xC000008F},    {SIGFPE, FPE_FLTINV, 0xC0000090},
      {SIGFPE, FPE_FLTSUB, 0xC000008C},    {SIGILL, ILL_PRVOPC, 0xC0000096},
      {SIGILL, ILL_ILLOPC, 0xC000001D},    {SIGBUS, BUS_ADRALN, 0x80000002},
      {SIGBUS, BUS_OBJERR, 0xC0000006},    {SIGTRAP, TRAP_BRKPT, 0x80000003},
      {SIGABRT, 0, exceptioncode::kAbort},
  };
  for (const auto& c : cases) {
    siginfo_t info{};
    info.si_signo = c.signo;
    info.si_code = c.code;
    info.si_addr = reinterpret_cast<void*>(0x40);
    auto described = DescribeSignal(c.signo, &info, nullptr);
    EXPECT_EQ(described.code, c.expected) << SignalName(c.signo) << " " << c.code;
    EXPECT_EQ(described.signal, c.signo);
  }
  siginfo_t segv{};
  segv.si_code = SEGV_MAPERR;
  segv.si_addr = reinterpret_cast<void*>(0x40);
  auto described = DescribeSignal(SIGSEGV, &segv, nullptr);
  // The touched address comes from si_addr.
  EXPECT_EQ(described.parameters[1], 0x40u);
  EXPECT_EQ(described.parameters[0], 0u);  // no context: read
  // SIGABRT can be described without a siginfo. Its code has no printable name, so the generic
  // text results.
  EXPECT_EQ(Describe(DescribeSignal(SIGABRT, nullptr, nullptr)), "Unknown SEH exception");
}

// Cutting at the first parenthesis or space would not do: "(anonymous namespace)" is part of a
// name, and template arguments may contain spaces. In the fourth case both the leading "void" and
// the parameter list go, but "<int>" stays.
TEST(StackWalkerTest, ShortNamesDropParametersAndReturnTypes) {
  struct Case {
    std::string full, expected;
  } cases[] = {
      {"vantorq::Core::Update(float)", "vantorq::Core::Update"},
      {"vantorq::Foo::Bar() const", "vantorq::Foo::Bar"},
      {"(anonymous namespace)::Probe(int)", "(anonymous namespace)::Probe"},
      {"void vantorq::Run<int>(std::vector<int, std::allocator<int> >)", "vantorq::Run<int>"},
      {"main", "main"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(detail::ShortSymbolName(c.full), c.expected) << c.full;
}

// Keeps a copy of each entry the walker reports, in order, so a test can inspect them after the
// walk.
class RecordingWalker : public StackWalker {
 public:
  std::vector<std::pair<CallstackEntryType, CallstackEntry>> entries;
  // When set, entries also reach the base class, which writes the log records that the first walk
  // test counts.
  bool forwardToBase = false;

 protected:
  void OnCallstackEntry(CallstackEntryType type, const CallstackEntry& entry) override {
    entries.emplace_back(type, entry);
    if (forwardToBase) StackWalker::OnCallstackEntry(type, entry);
  }
};

// Must not be inlined, since the tests expect a frame that carries this function's own name.
__attribute__((noinline)) void WalkFromAKnownFunction(RecordingWalker& walker) {
  walker.WalkCallstack();
  asm volatile("");  // keeps the call above from becoming a tail call
}

TEST(StackWalkerTest, WalksTheCurrentThreadWithNamesFilesAndLines) {
  test::LogCapture capture;
  RecordingWalker walker;
  walker.forwardToBase = true;
  WalkFromAKnownFunction(walker);

  // Stops the test on a short walk, because size() - 2 further down would wrap around with fewer
  // than two entries.
  ASSERT_GE(walker.entries.size(), 3u);
  EXPECT_EQ(walker.entries.front().first, StackWalker::firstEntry);
  // Covers the entries strictly between the first and the last, which have their own types.
  for (std::size_t i = 1; i + 1 < walker.entries.size(); ++i) {
    EXPECT_EQ(walker.entries[i].first, StackWalker::nextEntry) << i;
  }
  EXPECT_EQ(walker.entries.back().first, StackWalker::lastEntry);
  // The end of the stack repeats the last frame's entry.
  EXPECT_EQ(walker.entries.back().second.address,
            walker.entries[walker.entries.size() - 2].second.address);

  const auto& first = walker.entries.front().second;
  EXPECT_EQ(first.shortName, "vantorq::(anonymous namespace)::WalkFromAKnownFunction");
  EXPECT_NE(first.lineFileName.find("stackwalker_test.cpp"), std::string::npos)
      << first.lineFileName;
  EXPECT_GT(first.lineNumber, 0u);
  EXPECT_EQ(first.symbolKind, "ELF");
  // This is the name of the test executable, so renaming the build target means changing it here.
  EXPECT_EQ(first.moduleName, "vantorq_stackwalker_tests");
  EXPECT_NE(first.moduleBase, 0u);
  // The recorded address lies after the call inside the function, so its offset from the
  // function's start cannot be zero.
  EXPECT_GT(first.symbolDisplacement, 0u);

  // One DEBUG record per frame, none for the end of the stack.
  std::size_t frameRecords = 0;
  for (const auto& record : capture.AtLevel(logging::kDebug)) {
    // The bracketed address marks a frame line, which separates it from other DEBUG messages.
    if (record.message.find(" [0x") != std::string::npos) ++frameRecords;
  }
  EXPECT_EQ(frameRecords, walker.entries.size() - 1);
  EXPECT_TRUE(capture.Contains("WalkFromAKnownFunction"));
}

TEST(StackWalkerTest, AFrameWithoutSymbolsIsReportedAndTheWalkGoesOn) {
  RawCallstack stack;
  stack.frames[0] = reinterpret_cast<void*>(0x10);  // mapped by nothing
  // A return address: the walk looks up the byte before it, here the
  // function's first.
  stack.frames[1] = reinterpret_cast<char*>(&WalkFromAKnownFunction) + 1;
  stack.count = 2;
  // Frame 0 is taken as an exact address, while frame 1 is treated as a return address and looked
  // up one byte lower.
  stack.firstIsExact = true;
  test::LogCapture capture;
  RecordingWalker walker;
  walker.WalkCallstack(&stack);
  // Two frames plus the closing entry.
  ASSERT_EQ(walker.entries.size(), 3u);
  EXPECT_TRUE(walker.entries[0].second.name.empty());
  EXPECT_EQ(walker.entries[0].second.symbolDisplacement, 0u);
  EXPECT_EQ(walker.entries[0].second.symbolKind, "-nosymbols-");
  EXPECT_FALSE(walker.entries[1].second.name.empty());
  // Only the unmapped frame causes an error record; the frame after it still resolves.
  EXPECT_EQ(capture.AtLevel(logging::kError).size(), 1u);
}

// Makes the callback callable from outside, so entries can be formatted without walking a stack.
class PrinterProbe : public MyStackTracePrinter {
 public:
  void Feed(CallstackEntryType type, const CallstackEntry& entry) { OnCallstackEntry(type, entry); }
};

TEST(StackTracePrinterTest, FormatsFramesLikeTheLog) {
  PrinterProbe printer;
  StackWalker::CallstackEntry named;
  named.address = 0x401a2b;
  named.name = "vantorq::Core::Update(float)";
  named.symbolDisplacement = 0x1f;
  named.lineFileName = "src/core/core.cpp";
  named.lineNumber = 120;
  // With no name and no file set, the printer writes "<not resolvable>" and leaves out the source
  // position.
  StackWalker::CallstackEntry bare;
  bare.address = 0xdeadbeef;
  printer.Feed(StackWalker::firstEntry, named);
  printer.Feed(StackWalker::nextEntry, bare);
  // The closing entry is printed too, but without a newline after it, so three entries give three
  // lines and two line breaks.
  printer.Feed(StackWalker::lastEntry, bare);
  EXPECT_EQ(printer.Text(),
            "vantorq::Core::Update(float) [0x401a2b + 0x1f] (src/core/core.cpp:120)\n"
            "<not resolvable> [0xdeadbeef + 0x0]\n"
            "<not resolvable> [0xdeadbeef + 0x0]");
}

__attribute__((noinline)) void ThrowFromAKnownFunction() { VANTORQ_THROW("thrown for the record"); }

// The throw happens inside std::stoi, so this function appears in the trace only as a caller.
__attribute__((noinline)) int ParseInsideTheRuntime() { return std::stoi("not a number"); }

// Replays a recorded stack instead of walking the current one, which by now would show the
// catching code.
std::string PrintRecord(const detail::ThrowRecord& record) {
  MyStackTracePrinter printer;
  printer.WalkCallstack(&record.stack);
  return printer.Text();
}

TEST(ThrowRecordTest, KeepsTheStackOfTheThrowUntilTheCatch) {
  // Drops what this thread threw earlier, so a lookup can only match throws made below.
  detail::ClearThrowRecords();
  try {
    ThrowFromAKnownFunction();
  } catch (const std::exception& e) {
    // Unrelated throws in between do not take its place.
    try {
      throw std::runtime_error("other");
    } catch (const std::exception&) {
    }
    detail::ThrowRecord record;
    // Records are found by the address of the thrown object. The cast to const void* yields the
    // start of the complete object, which a reference to a base class need not point to.
    ASSERT_TRUE(detail::FindThrowRecord(dynamic_cast<const void*>(&e), record));
    EXPECT_EQ(*record.type, typeid(RuntimeError));
    std::string trace = PrintRecord(record);
    // Searching backwards from position 0 can match only at the start, so this requires the
    // throwing function to be the very first frame, with no frames of the throw machinery above
    // it.
    EXPECT_EQ(trace.rfind("vantorq::(anonymous namespace)::ThrowFromAKnownFunction()", 0), 0u)
        << trace;
    EXPECT_NE(trace.find("stackwalker_test.cpp:"), std::string::npos) << trace;
  }

  // Throws inside the C++ runtime library are recorded too.
  try {
    ParseInsideTheRuntime();
  } catch (const std::invalid_argument& e) {
    detail::ThrowRecord record;
    ASSERT_TRUE(detail::FindThrowRecord(dynamic_cast<const void*>(&e), record));
    EXPECT_EQ(*record.type, typeid(std::invalid_argument));
    // Frames of the runtime library come before the caller, so the name is searched for anywhere
    // in the trace.
    EXPECT_NE(PrintRecord(record).find("ParseInsideTheRuntime"), std::string::npos);
  }
}

TEST(ThrowRecordTest, ThreadsKeepTheirOwnRecords) {
  detail::ClearThrowRecords();
  detail::ThrowRecord record;
  // A null address names no particular object. It finds nothing while this thread has no records,
  // and succeeds at the end of the test once the thread has thrown.
  EXPECT_FALSE(detail::FindThrowRecord(nullptr, record));
  std::thread other([] {
    try {
      throw 5;
    } catch (...) {
    }
  });
  // Joining first makes sure the other thread has thrown before this thread looks.
  other.join();
  EXPECT_FALSE(detail::FindThrowRecord(nullptr, record));

  // An exception carried over from another thread has no record here, even
  // when this thread threw something else since.
  std::exception_ptr carried;
  std::thread worker([&] {
    try {
      ThrowFromAKnownFunction();
    } catch (...) {
      // The exception_ptr keeps the object alive after the worker has ended.
      carried = std::current_exception();
    }
  });
  worker.join();
  try {
    // Gives this thread a record of its own, so the failed lookup below shows that the address is
    // compared, not merely that there are no records.
    throw 1;
  } catch (...) {
  }
  try {
    // Rethrowing raises the worker's exception here without making a record for it on this thread.
    std::rethrow_exception(carried);
  } catch (const std::exception& e) {
    EXPECT_FALSE(detail::FindThrowRecord(dynamic_cast<const void*>(&e), record));
    EXPECT_TRUE(detail::FindThrowRecord(nullptr, record));
  }
}

}  // namespace
}  // namespace vantorq
