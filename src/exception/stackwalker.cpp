/*
 * Turns raw code addresses of the running process into frames with symbol, module and source line.
 * Capturing and symbolising are separate steps: CaptureCurrent only stores instruction pointers in
 * a fixed array, and WalkCallstack later loads the module list through libdwfl, resolves the
 * addresses one by one and hands each result to the virtual OnCallstackEntry. Resolve asks libdwfl
 * first and the dynamic linker second, so frames can still get names when the module list could
 * not be read. Failures go to OnDbgHelpErr and the walk carries on.
 */
#include "exception/stackwalker.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elfutils/libdwfl.h>
#include <unistd.h>
#include <unwind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/log/log.h"

namespace vantorq {

namespace {
// The demangler allocates its result with malloc, hence std::free as the deleter. A name it
// rejects, such as the plain C name "main", comes back unchanged; null or empty input gives an
// empty string.
std::string Demangle(const char* name) {
  if (!name || !*name) return {};
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                              std::free);
  return status == 0 && text ? std::string(text.get()) : std::string(name);
}

std::string BaseName(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Separate debug information is looked up by build id in the system's debug
// folder only. The library's standard look-up may ask a debug-information
// server over the network, which a crash report must never do.
int FindLocalDebugInfo(Dwfl_Module* module, void** userData, const char* moduleName,
                       Dwarf_Addr base, const char* file, const char* debugLink, GElf_Word crc,
                       char** debugInfoFile) {
  return dwfl_build_id_find_debuginfo(module, userData, moduleName, base, file, debugLink, crc,
                                      debugInfoFile);
}

// kCallbacks keeps the address of this pointer, so it needs static lifetime. Null selects
// libdwfl's default search path.
char* debugInfoPath = nullptr;
const Dwfl_Callbacks kCallbacks = {dwfl_linux_proc_find_elf, FindLocalDebugInfo, nullptr,
                                   &debugInfoPath};
}  // namespace

namespace detail {
// Cuts the parameter list off the end and a return type off the front. "void ns::Fn<int>(int)" has
// its list at the last '(' and its name after the blank at index 4, which leaves "ns::Fn<int>".
// Text without a ')' is returned whole.
std::string ShortSymbolName(const std::string& fullName) {
  std::string text = fullName;
  // Drop a trailing qualifier such as " const" after the parameter list.
  auto close = text.rfind(')');
  if (close == std::string::npos) return text;
  int depth = 0;
  std::size_t open = std::string::npos;
  // Walks back from the last ')' to its partner, counting depth because parameters may hold
  // brackets themselves: in "Fn(void (*)(int))" the count returns to 0 only at the '(' after Fn.
  for (std::size_t i = close + 1; i-- > 0;) {
    if (text[i] == ')') {
      ++depth;
    } else if (text[i] == '(' && --depth == 0) {
      open = i;
      break;
    }
  }
  if (open == std::string::npos || open == 0) return text;
  // A return type (template functions) ends at a blank outside any brackets.
  int nesting = 0;
  std::size_t begin = 0;
  // Blanks inside brackets belong to the name: "(anonymous namespace)::Fn" stays whole because
  // nesting is 1 at its blank.
  for (std::size_t i = open; i-- > 0;) {
    char c = text[i];
    if (c == '>' || c == ')') {
      ++nesting;
    } else if (c == '<' || c == '(') {
      --nesting;
    } else if (c == ' ' && nesting == 0) {
      begin = i + 1;
      break;
    }
  }
  return text.substr(begin, open - begin);
}
}  // namespace detail

namespace {
// Carries the target and the remaining skip count through the unwinder's untyped argument.
struct CaptureState {
  RawCallstack* stack;
  int skip;
};

// The unwinder calls this once per frame, innermost first, and goes on while it gets
// _URC_NO_REASON. Skipped frames take no room in the array. On a stack deeper than kMaxFrames the
// innermost frames are kept and the outer ones dropped.
_Unwind_Reason_Code CaptureFrame(_Unwind_Context* context, void* arg) {
  auto* state = static_cast<CaptureState*>(arg);
  if (state->skip > 0) {
    --state->skip;
    return _URC_NO_REASON;
  }
  if (state->stack->count >= RawCallstack::kMaxFrames) return _URC_END_OF_STACK;
  auto ip = _Unwind_GetIP(context);
  if (ip == 0) return _URC_END_OF_STACK;
  state->stack->frames[state->stack->count++] = reinterpret_cast<void*>(ip);
  return _URC_NO_REASON;
}
}  // namespace

// The unwinder itself, not backtrace(): sanitizers wrap the latter, which
// would shift the frames to skip.
__attribute__((noinline)) void RawCallstack::CaptureCurrent(RawCallstack& stack, int skip) {
  // Callers reuse records, as the throw hook's ring does, so both fields are reset; slots at or
  // past count may hold old addresses.
  stack.count = 0;
  stack.firstIsExact = false;
  // The first frame the unwinder reports is this function's own.
  CaptureState state{&stack, skip + 1};
  // The extra skipped frame relies on this function not being inlined. With the throw hook's skip
  // of 2, three frames go: this one, RecordThrow and __cxa_throw.
  _Unwind_Backtrace(CaptureFrame, &state);
}

StackWalker::StackWalker(int options) : options_(options) {}

StackWalker::~StackWalker() {
  if (dwfl_) dwfl_end(dwfl_);
}

// The module list is a snapshot taken at the first success. A library loaded later is missing from
// it, though dladdr in Resolve can still find it.
bool StackWalker::InitializeSymbols() {
  if (modulesLoaded_) return true;
  dwfl_ = dwfl_begin(&kCallbacks);
  if (!dwfl_) {
    OnDbgHelpErr("dwfl_begin", static_cast<unsigned long>(dwfl_errno()), 0);
    return false;
  }
  // Modules may be reported only between the begin and end calls. The end call comes before the
  // result is checked, so the report is closed on failure too.
  dwfl_report_begin(dwfl_);
  int failed = dwfl_linux_proc_report(dwfl_, ::getpid());
  dwfl_report_end(dwfl_, nullptr, nullptr);
  if (failed != 0) {
    OnDbgHelpErr("dwfl_linux_proc_report", static_cast<unsigned long>(failed), 0);
    return false;
  }
  modulesLoaded_ = true;
  return true;
}

// Fills in whatever can be found; fields without an answer keep their defaults, so the entry must
// arrive freshly reset.
void StackWalker::Resolve(std::uint64_t address, bool exact, CallstackEntry& entry) {
  entry.address = address;
  // A return address points after the call; the call itself is one byte back.
  const std::uint64_t lookup = exact ? address : address - 1;

  Dwfl_Module* module = dwfl_ ? dwfl_addrmodule(dwfl_, lookup) : nullptr;
  const char* symbol = nullptr;
  if (module) {
    Dwarf_Addr start = 0;
    const char* moduleName =
        dwfl_module_info(module, nullptr, &start, nullptr, nullptr, nullptr, nullptr, nullptr);
    entry.moduleBase = start;
    if (moduleName) {
      entry.moduleImage = moduleName;
      entry.moduleName = BaseName(moduleName);
    }
    GElf_Off offset = 0;
    GElf_Sym sym{};
    symbol = dwfl_module_addrinfo(module, lookup, &offset, &sym, nullptr, nullptr, nullptr);
    if (symbol) {
      // Adds back the byte taken off for the look-up, so the displacement refers to the reported
      // address: symbol at 0x1000, return address 0x1010, look-up 0x100f, offset 0xf, result 0x10.
      entry.symbolDisplacement = offset + (lookup != address ? 1 : 0);
      entry.symbolKind = "ELF";
    }
    // Searching by the look-up address gives the line of the call, not that of the statement the
    // call returns to.
    if (Dwfl_Line* line = dwfl_module_getsrc(module, lookup)) {
      Dwarf_Addr lineAddress = 0;
      int lineNumber = 0;
      if (const char* file =
              dwfl_lineinfo(line, &lineAddress, &lineNumber, nullptr, nullptr, nullptr)) {
        entry.lineFileName = file;
        entry.lineNumber = static_cast<std::uint32_t>(lineNumber);
        entry.lineDisplacement = static_cast<std::uint32_t>(address - lineAddress);
      }
    }
  }
  if (!symbol || !module) {
    // Fall back on the dynamic linker's view of exported symbols.
    Dl_info info{};
    // Sees dynamic symbols only, so internal functions may stay unnamed. Module fields already set
    // by libdwfl are kept.
    if (::dladdr(reinterpret_cast<void*>(lookup), &info) != 0) {
      if (entry.moduleImage.empty() && info.dli_fname) {
        entry.moduleImage = info.dli_fname;
        entry.moduleName = BaseName(info.dli_fname);
        entry.moduleBase = reinterpret_cast<std::uint64_t>(info.dli_fbase);
      }
      if (info.dli_sname) {
        symbol = info.dli_sname;
        entry.symbolDisplacement = address - reinterpret_cast<std::uint64_t>(info.dli_saddr);
        entry.symbolKind = "ELF";
      }
    }
  }
  if (symbol) {
    entry.fullName = Demangle(symbol);
    entry.name = entry.fullName;
    entry.shortName = detail::ShortSymbolName(entry.fullName);
  } else {
    // A frame without a name is still reported, with its address and any module or line found.
    entry.symbolKind = "-nosymbols-";
    OnDbgHelpErr("dwfl_module_addrinfo", static_cast<unsigned long>(dwfl_errno()), address);
  }
}

bool StackWalker::WalkCallstack(const RawCallstack* stack) {
  // The result is deliberately not checked: without a module list, Resolve still has dladdr.
  InitializeSymbols();
  RawCallstack own;
  if (!stack) {
    // Skips this function as well, so the first frame reported is the caller of WalkCallstack.
    RawCallstack::CaptureCurrent(own, 1);
    stack = &own;
  }
  CallstackEntry entry;
  for (std::size_t i = 0; i < stack->count; ++i) {
    entry = CallstackEntry{};
    auto address = reinterpret_cast<std::uint64_t>(stack->frames[i]);
    // Only the first frame can be a faulting instruction; the others are return addresses. A null
    // address is still reported, as an entry whose address is 0.
    if (address != 0) Resolve(address, i == 0 && stack->firstIsExact, entry);
    OnCallstackEntry(i == 0 ? firstEntry : nextEntry, entry);
  }
  // An end marker that repeats the last frame's data. Three frames make four calls, so an override
  // that ignores the type would handle the last frame twice; an empty stack makes none.
  if (stack->count > 0) OnCallstackEntry(lastEntry, entry);
  return true;
}

void StackWalker::OnCallstackEntry(CallstackEntryType type, const CallstackEntry& entry) {
  if (type == lastEntry || entry.address == 0) return;
  char buffer[1024];
  // Text past 1023 characters is cut. The name comes first, so a very long one pushes out file and
  // line.
  std::snprintf(buffer, sizeof(buffer), "%s [%p + %p] %s:(%d)", entry.name.c_str(),
                reinterpret_cast<void*>(entry.address),
                reinterpret_cast<void*>(entry.symbolDisplacement), entry.lineFileName.c_str(),
                static_cast<int>(entry.lineNumber));
  VANTORQ_LOG_DEBUG(buffer);
}

// Address is 0 for errors of the whole session and the frame's address for a failed symbol
// look-up.
void StackWalker::OnDbgHelpErr(const char* function, unsigned long error, std::uint64_t address) {
  char buffer[1024];
  std::snprintf(buffer, sizeof(buffer), "ERROR: %s, GetLastError: %lu (Address: %p)", function,
                error, reinterpret_cast<void*>(address));
  VANTORQ_LOG_ERROR(buffer);
}

}  // namespace vantorq
