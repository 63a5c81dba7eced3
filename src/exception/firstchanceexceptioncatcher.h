#pragma once
// The evidence of an exception or a hardware fault that ends the game: the
// first-chance record (stack and description at the moment of the throw or
// fault), the log lines and the crash report with its dump.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "exception/stackwalker.h"
#include "exception/structuredexception.h"

namespace vantorq {

// Prints each frame as "name [0xaddress + 0xdisplacement] (file:line)".
class MyStackTracePrinter : public StackWalker {
 public:
  MyStackTracePrinter() : StackWalker(kOptionsAll) {}
  std::string Text() const { return out_.str(); }

 protected:
  void OnCallstackEntry(CallstackEntryType type, const CallstackEntry& entry) override;

 private:
  std::ostringstream out_;
};

// The general registers of a faulting thread (x86-64 order of the kernel).
struct MachineRegisters {
  static constexpr int kCount = 23;
  bool valid = false;
  std::uint64_t values[kCount] = {};
  static const char* Name(int index);
};

class FirstChanceExceptionCatcher {
 public:
  // Runs body inside the global exception wrapper. A C++ exception or a fatal
  // signal of the calling thread ends body; it is logged and reported and Run
  // returns normally.
  void Run(const std::function<void()>& body);

  // The first-chance step: crash files and dump, the stack and the
  // description. A null stack means the calling thread's current stack.
  void catchSEH_Handler(const StructuredExceptionInfo* info, const RawCallstack* stack,
                        const MachineRegisters* registers);
  // After the typed catch: the log lines, then the report.
  void catchCPP_Handler();
  void AddCrashFiles(const StructuredExceptionInfo* info, const RawCallstack* stack,
                     const MachineRegisters* registers);

  std::optional<StructuredExceptionInfo> exceptionPointers;
  bool stdExceptionCaught = false;
  bool unknownExceptionCaught = false;
  bool structuredExceptionSeen = false;
  std::string stackTrace;
  std::string exceptionText;
  std::string structuredExceptionText;

 private:
  void OnThrownObject(const void* object);

  std::string thrownType_;  // demangled type of a caught C++ object
  // The folder of the report a fatal signal's handler wrote, empty without.
  std::filesystem::path signalReportFolder_;
};

// While a wrapper runs: puts its fatal-signal handlers (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT, SIGTRAP) back where a library has installed its
// own since (the web engine does at its start). The library's handler is kept
// and first offered the faults of threads the wrapper does not guard; when
// the wrapper ends it gets its place back. Nothing without a running wrapper.
void ReinstallFatalSignalHandlers();

// The text dump that stands in for a minidump: description, registers, raw
// frames and the process's memory map.
std::string FormatCrashDump(const StructuredExceptionInfo* info, const RawCallstack* stack,
                            const MachineRegisters* registers, const std::string& thrownType,
                            const std::string& exceptionText);

}  // namespace vantorq
