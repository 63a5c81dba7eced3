#include "game/debug/forcecrash.h"

#include <cstdlib>

namespace vantorq::debug {

namespace {
// The faults are the point: the undefined-behaviour sanitizer must let them
// reach the processor, and the compiler must not see the null.
__attribute__((noinline, no_sanitize("undefined"))) void WriteThroughNull() {
  volatile int* target = reinterpret_cast<volatile int*>(std::atoi("0"));
  *target = 1;
}

__attribute__((noinline)) void DivideByZero() {
  int zero = std::atoi("0");
  int result = 1;
  // The processor's own division: the sanitizer would step around a C++ one.
  asm volatile("cltd\n\tidivl %1" : "+a"(result) : "r"(zero) : "edx");
}

__attribute__((noinline)) void Abort() { std::abort(); }

}  // namespace

const std::vector<CrashButton>& CrashButtons() {
  static const std::vector<CrashButton> buttons = {
      {"Access violation", &WriteThroughNull},
      {"Divide by zero", &DivideByZero},
      {"Abort", &Abort},
  };
  return buttons;
}

}  // namespace vantorq::debug
