#pragma once
// Descriptions of hardware faults in the code table that crash reports use,
// and the mapping from a POSIX signal to that table.

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <iosfwd>

namespace vantorq {

namespace exceptioncode {
inline constexpr std::uint32_t kGuardPage = 0x80000001;
inline constexpr std::uint32_t kDatatypeMisalignment = 0x80000002;
inline constexpr std::uint32_t kBreakpoint = 0x80000003;
inline constexpr std::uint32_t kSingleStep = 0x80000004;
inline constexpr std::uint32_t kAccessViolation = 0xC0000005;
inline constexpr std::uint32_t kInPageError = 0xC0000006;
inline constexpr std::uint32_t kIllegalInstruction = 0xC000001D;
inline constexpr std::uint32_t kArrayBoundsExceeded = 0xC000008C;
inline constexpr std::uint32_t kFltDivideByZero = 0xC000008E;
inline constexpr std::uint32_t kFltInexactResult = 0xC000008F;
inline constexpr std::uint32_t kFltInvalidOperation = 0xC0000090;
inline constexpr std::uint32_t kFltOverflow = 0xC0000091;
inline constexpr std::uint32_t kFltUnderflow = 0xC0000093;
inline constexpr std::uint32_t kIntDivideByZero = 0xC0000094;
inline constexpr std::uint32_t kIntOverflow = 0xC0000095;
inline constexpr std::uint32_t kPrivInstruction = 0xC0000096;
inline constexpr std::uint32_t kStackOverflow = 0xC00000FD;
// A thrown C++ object or an abort: no entry of the table.
inline constexpr std::uint32_t kCppException = 0xE06D7363;
inline constexpr std::uint32_t kAbort = 0x40000015;
}  // namespace exceptioncode

// The record of one fault: its code, the instruction address and up to two
// parameters (for an access violation: 1 = write / 0 = read, and the address
// that was accessed).
struct StructuredExceptionInfo {
  std::uint32_t code = 0;
  std::uint64_t address = 0;
  std::uint32_t numberParameters = 0;
  std::uint64_t parameters[2] = {0, 0};
  int signal = 0;  // the POSIX signal it came from, 0 for none
};

// One line, no line break: the named code and its address, the access
// violation's own text, or "Unknown SEH exception". A null record writes the
// latter too.
void WriteStructuredException(const StructuredExceptionInfo* info, std::ostream& out);
// The same text without allocating, for a signal handler; returns its length.
std::size_t FormatStructuredExceptionSignalSafe(const StructuredExceptionInfo* info, char* buffer,
                                                std::size_t size);

// Maps a caught signal to the table. Async-signal-safe; ucontext may be null.
StructuredExceptionInfo DescribeSignal(int signo, const siginfo_t* info, const void* ucontext);

// "SIGSEGV" and so on; async-signal-safe.
const char* SignalName(int signo);

}  // namespace vantorq
