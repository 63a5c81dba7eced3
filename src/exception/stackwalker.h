#pragma once
// Walks a call stack and reports its frames one by one, with module, symbol,
// source file and line where the process's debug information has them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct Dwfl;

namespace vantorq {

// Raw return addresses of a stack, captured without symbolising them. Plain
// data so that a throw hook or a signal handler can fill it.
struct RawCallstack {
  static constexpr std::size_t kMaxFrames = 128;
  std::array<void*, kMaxFrames> frames{};
  std::size_t count = 0;
  // The first address is the faulting instruction itself rather than a return
  // address (a signal's context).
  bool firstIsExact = false;

  // The calling thread's stack, leaving out `skip` frames of the caller's own.
  static void CaptureCurrent(RawCallstack& stack, int skip);
};

class StackWalker {
 public:
  enum CallstackEntryType { firstEntry = 0, nextEntry = 1, lastEntry = 2 };

  struct CallstackEntry {
    std::uint64_t address = 0;  // 0: no valid entry
    std::string name;           // demangled symbol name
    std::string shortName;      // the name alone, without parameters
    std::string fullName;       // demangled with parameters
    std::uint64_t symbolDisplacement = 0;
    std::uint32_t lineDisplacement = 0;
    std::uint32_t lineNumber = 0;
    std::string lineFileName;
    std::string symbolKind;  // "ELF" or "-nosymbols-"
    std::string moduleName;
    std::uint64_t moduleBase = 0;
    std::string moduleImage;
  };

  static constexpr int kOptionBuildSymbolPath = 0x10;
  static constexpr int kOptionsAll = 0x3F;

  explicit StackWalker(int options = kOptionsAll);
  virtual ~StackWalker();
  StackWalker(const StackWalker&) = delete;
  StackWalker& operator=(const StackWalker&) = delete;

  // Reports the frames of `stack`, or of the calling thread when null.
  bool WalkCallstack(const RawCallstack* stack = nullptr);
  // Reads the module list of the process once per walker.
  bool InitializeSymbols();

 protected:
  virtual void OnCallstackEntry(CallstackEntryType type, const CallstackEntry& entry);
  virtual void OnDbgHelpErr(const char* function, unsigned long error, std::uint64_t address);

 private:
  void Resolve(std::uint64_t address, bool exact, CallstackEntry& entry);

  // Kept as given; no walk reads them yet.
  [[maybe_unused]] int options_;
  bool modulesLoaded_ = false;
  ::Dwfl* dwfl_ = nullptr;
};

namespace detail {
// "ns::Class::Fn<int>(int) const" -> "ns::Class::Fn<int>".
std::string ShortSymbolName(const std::string& fullName);
}  // namespace detail

}  // namespace vantorq
