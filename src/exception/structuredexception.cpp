/*
 * Turns a POSIX signal into a fault record with a code from the header's table, and a record into
 * one line of text. DescribeSignal builds the record inside the handler;
 * FormatStructuredExceptionSignalSafe renders it there without allocating, while
 * WriteStructuredException renders it through fmt and a stream for use outside a handler. Both
 * renderers share CodeName and the same wording, so a change to one text has to be made in the
 * other too.
 */
#include "exception/structuredexception.h"

#include <fmt/format.h>
#include <ucontext.h>

#include <iostream>
#include <ostream>

#include "exception/signalsafetext.h"

namespace vantorq {

namespace {
// Returns string literals, so a signal handler may call it. The access violation is absent because
// both renderers treat it before they ask here. Codes without a case, kAbort and kCppException
// among them, give null and end up as "Unknown SEH exception".
const char* CodeName(std::uint32_t code) {
  switch (code) {
    case 0x80000001:
      return "GUARD_PAGE";
    case 0x80000002:
      return "DATATYPE_MISALIGNMENT";
    case 0x80000003:
      return "BREAKPOINT";
    case 0x80000004:
      return "SINGLE_STEP";
    case 0xC0000006:
      return "IN_PAGE_ERROR";
    case 0xC0000008:
      return "INVALID_HANDLE";
    case 0xC000001D:
      return "ILLEGAL_INSTRUCTION";
    case 0xC0000025:
      return "NONCONTINUABLE_EXCEPTION";
    case 0xC0000026:
      return "INVALID_DISPOSITION";
    case 0xC000008C:
      return "ARRAY_BOUNDS_EXCEEDED";
    case 0xC000008D:
      return "FLT_DENORMAL_OPERAND";
    case 0xC000008E:
      return "FLT_DIVIDE_BY_ZERO";
    case 0xC000008F:
      return "FLT_INEXACT_RESULT";
    case 0xC0000090:
      return "FLT_INVALID_OPERATION";
    case 0xC0000091:
      return "FLT_OVERFLOW";
    case 0xC0000092:
      return "FLT_STACK_CHECK";
    case 0xC0000093:
      return "FLT_UNDERFLOW";
    case 0xC0000094:
      return "INT_DIVIDE_BY_ZERO";
    case 0xC0000095:
      return "INT_OVERFLOW";
    case 0xC0000096:
      return "PRIV_INSTRUCTION";
    case 0xC00000FD:
      return "STACK_OVERFLOW";
    default:
      return nullptr;
  }
}
}  // namespace

// The line is built completely before it reaches the stream, so a formatting error leaves out
// without a partial text.
void WriteStructuredException(const StructuredExceptionInfo* info, std::ostream& out) {
  try {
    std::string text;
    const void* address = info ? reinterpret_cast<const void*>(info->address) : nullptr;
    if (info && info->code == exceptioncode::kAccessViolation) {
      // Code 0xC0000005 at 0x401000 with parameters {1, 0x10} reads "Exception ACCESS_VIOLATION
      // (0xc0000005) at address 0x401000 trying to write address 0x10".
      text = fmt::format(
          "Exception ACCESS_VIOLATION ({:#x}) at address {:p} trying to {} address {:#x}",
          info->code, address, info->parameters[0] != 0 ? "write" : "read", info->parameters[1]);
    } else if (const char* name = info ? CodeName(info->code) : nullptr) {
      text = fmt::format("Exception {} ({:#x}) at address {:p}", name, info->code, address);
    } else {
      text = "Unknown SEH exception";
    }
    out << text;
  } catch (const std::exception& e) {
    // The error ends here so that describing one exception does not raise a second std::exception
    // in the caller.
    std::cout << e.what();
  }
}

// Each append starts at the end the last one returned. Once the buffer is full that end stays at
// size - 1 and later appends add nothing, so a short buffer holds a cut but terminated line. With
// size 0 nothing is written and the result is 0.
std::size_t FormatStructuredExceptionSignalSafe(const StructuredExceptionInfo* info, char* buffer,
                                                std::size_t size) {
  using signalsafe::AppendHex;
  using signalsafe::AppendText;
  std::size_t at = 0;
  if (size > 0) buffer[0] = '\0';
  if (info && info->code == exceptioncode::kAccessViolation) {
    at = AppendText(buffer, at, size, "Exception ACCESS_VIOLATION (");
    at = AppendHex(buffer, at, size, info->code);
    at = AppendText(buffer, at, size, ") at address ");
    at = AppendHex(buffer, at, size, info->address);
    at = AppendText(
        buffer, at, size,
        info->parameters[0] != 0 ? " trying to write address " : " trying to read address ");
    return AppendHex(buffer, at, size, info->parameters[1]);
  }
  if (const char* name = info ? CodeName(info->code) : nullptr) {
    at = AppendText(buffer, at, size, "Exception ");
    at = AppendText(buffer, at, size, name);
    at = AppendText(buffer, at, size, " (");
    at = AppendHex(buffer, at, size, info->code);
    at = AppendText(buffer, at, size, ") at address ");
    return AppendHex(buffer, at, size, info->address);
  }
  return AppendText(buffer, at, size, "Unknown SEH exception");
}

// Returns literals, so there is nothing to free; a signal outside the six handled ones is called
// "signal".
const char* SignalName(int signo) {
  switch (signo) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    case SIGABRT:
      return "SIGABRT";
    case SIGTRAP:
      return "SIGTRAP";
    default:
      return "signal";
  }
}

// Works on the stack only, without allocation or locks. Without a context, or on a processor other
// than x86-64, the address stays 0 and a SIGSEGV counts as a read.
StructuredExceptionInfo DescribeSignal(int signo, const siginfo_t* info, const void* ucontext) {
  StructuredExceptionInfo result;
  result.signal = signo;
  const auto* uc = static_cast<const ucontext_t*>(ucontext);
#if defined(__x86_64__)
  if (uc) result.address = static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
#endif
  // Without siginfo the code is 0, which matches none of the cases below, so each signal takes its
  // general entry: SIGFPE becomes an invalid operation, SIGBUS an in-page error, SIGTRAP a
  // breakpoint.
  const int code = info ? info->si_code : 0;
  const auto faultAddress = info ? reinterpret_cast<std::uint64_t>(info->si_addr) : 0;
  switch (signo) {
    case SIGSEGV: {
      result.code = exceptioncode::kAccessViolation;
      result.numberParameters = 2;
      bool write = false;
#if defined(__x86_64__)
      // Bit 1 of the page-fault error code: the access was a write.
      if (uc) write = (uc->uc_mcontext.gregs[REG_ERR] & 0x2) != 0;
#endif
      result.parameters[0] = write ? 1 : 0;
      // On x86-64 the kernel reports 0 for a non-canonical address, so a 0 here does not prove a
      // null pointer.
      result.parameters[1] = faultAddress;
#if defined(__x86_64__)
      // A fault near the stack pointer is the stack running over its guard:
      // the memory above it is the thread's own stack, mapped unless the
      // pointer has already gone past its end, and a function writes its
      // locals above it (with the sanitizers' padding, a hundred bytes or
      // more).
      if (uc && faultAddress != 0) {
        auto sp = static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_RSP]);
        // The window is 64 KiB to either side. With the stack pointer at 0x7ffc00010000, faults
        // from 0x7ffc00000000 up to 0x7ffc0001ffff count as overflow. Adding to the fault address
        // instead of subtracting from the pointer avoids unsigned wrap-around.
        if (faultAddress + 65536 >= sp && faultAddress < sp + 65536) {
          result.code = exceptioncode::kStackOverflow;
          // Only the access violation's text uses the parameters, so the record no longer
          // announces them.
          result.numberParameters = 0;
        }
      }
#endif
      break;
    }
    // Integer faults arrive as SIGFPE too; only si_code tells them from floating-point ones.
    case SIGFPE:
      switch (code) {
        case FPE_INTDIV:
          result.code = exceptioncode::kIntDivideByZero;
          break;
        case FPE_INTOVF:
          result.code = exceptioncode::kIntOverflow;
          break;
        case FPE_FLTDIV:
          result.code = exceptioncode::kFltDivideByZero;
          break;
        case FPE_FLTOVF:
          result.code = exceptioncode::kFltOverflow;
          break;
        case FPE_FLTUND:
          result.code = exceptioncode::kFltUnderflow;
          break;
        case FPE_FLTRES:
          result.code = exceptioncode::kFltInexactResult;
          break;
        case FPE_FLTSUB:
          result.code = exceptioncode::kArrayBoundsExceeded;
          break;
        default:
          result.code = exceptioncode::kFltInvalidOperation;
          break;
      }
      break;
    case SIGILL:
      result.code =
          code == ILL_PRVOPC ? exceptioncode::kPrivInstruction : exceptioncode::kIllegalInstruction;
      break;
    case SIGBUS:
      // Other causes, such as touching a mapped file beyond its end, count as a failed page-in.
      result.code =
          code == BUS_ADRALN ? exceptioncode::kDatatypeMisalignment : exceptioncode::kInPageError;
      break;
    case SIGTRAP:
      result.code = code == TRAP_TRACE ? exceptioncode::kSingleStep : exceptioncode::kBreakpoint;
      break;
    default:
      // Covers SIGABRT and signals without a case. The code has no name in the text, but
      // result.signal still tells which signal it was.
      result.code = exceptioncode::kAbort;
      break;
  }
  return result;
}

}  // namespace vantorq
