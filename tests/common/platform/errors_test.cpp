/*
 * Checks how failures are thrown, chained, turned into text and reported by assertions. The Throw
 * functions build exception chains, Capture holds them as pointers, and ExceptionToString or
 * ExceptionMessages writes them from the outermost to the innermost. Further tests cover the throw
 * macro and the function names it records. The assertion tests show that a failed check logs an
 * error and lets the code go on, even in a traced child process.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "common/log/log.h"
#include "common/platform/assert.h"
#include "common/platform/plainerror.h"
#include "common/platform/runtimeerror.h"
#include "logcapture.h"

namespace vantorq {
namespace {

// An exception_ptr keeps the exception and everything nested in it alive after the catch block
// ends. A thrower that returns normally gives nullptr.
std::exception_ptr Capture(void (*thrower)()) {
  try {
    thrower();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

[[noreturn]] void ThrowRuntime() { throw RuntimeError("x", "F", 13, "ns::Fn"); }
// std::throw_with_nested takes the exception being handled as the cause, so it has to be called
// inside the catch block. Outside one, nothing would be nested.
[[noreturn]] void ThrowNestedStd() {
  try {
    throw std::runtime_error("y");
  } catch (...) {
    std::throw_with_nested(RuntimeError("outer", "a.cpp", 1, "f"));
  }
}
[[noreturn]] void ThrowPlainStd() { throw std::logic_error("plain"); }
[[noreturn]] void ThrowInt() { throw 42; }
// An int has no what(), so the writer can only say that there was a cause, not which.
[[noreturn]] void ThrowIntNested() {
  try {
    throw 42;
  } catch (...) {
    std::throw_with_nested(RuntimeError("outer", "a.cpp", 1, "f"));
  }
}
// Built from the inside out: inner is thrown first and each catch wraps what it caught. The text
// therefore reads in the reverse order of the throws.
[[noreturn]] void ThrowChainOfThree() {
  try {
    try {
      throw RuntimeError("inner", "c.cpp", 3, "h");
    } catch (...) {
      std::throw_with_nested(RuntimeError("middle", "b.cpp", 2, "g"));
    }
  } catch (...) {
    std::throw_with_nested(RuntimeError("outer", "a.cpp", 1, "f"));
  }
}
// An error for the player is a RuntimeError to the chain: written with its
// place, and the places below it stay too.
[[noreturn]] void ThrowPlainAroundAChain() {
  try {
    try {
      ThrowChainOfThree();
    } catch (...) {
      std::throw_with_nested(PlainError("shown", "p.cpp", 4, "p"));
    }
  } catch (...) {
    std::throw_with_nested(RuntimeError("top", "t.cpp", 5, "t"));
  }
}

// The name also becomes the test's suffix, so it has to be unique and made of letters and digits.
struct WriteExceptionCase {
  const char* name;
  void (*thrower)();
  const char* expected;
};

// googletest finds this by its name and shows the case by it. Without it, the struct would be
// printed as raw bytes.
void PrintTo(const WriteExceptionCase& c, std::ostream* out) { *out << c.name; }

class WriteExceptionTest : public ::testing::TestWithParam<WriteExceptionCase> {};

// A RuntimeError is written as file(line): message, without its function: ThrowRuntime passes
// ns::Fn, yet the text is "F(13): x". Other exceptions give just their what(). An unknown failure
// starts with a line break of its own, so there is an empty line above it when it is nested.
TEST_P(WriteExceptionTest, WritesTheChain) {
  EXPECT_EQ(ExceptionToString(Capture(GetParam().thrower)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Chains, WriteExceptionTest,
    ::testing::Values(
        WriteExceptionCase{"RuntimeErrorAlone", &ThrowRuntime, "F(13): x"},
        WriteExceptionCase{"NestedStandard", &ThrowNestedStd, "a.cpp(1): outer\n<because> y"},
        WriteExceptionCase{"PlainStandard", &ThrowPlainStd, "plain"},
        WriteExceptionCase{"NotAnException", &ThrowInt, "\n<unknown failure>"},
        WriteExceptionCase{"UnknownNested", &ThrowIntNested,
                           "a.cpp(1): outer\n\n<because of an unknown failure>"},
        WriteExceptionCase{
            "ThreeLevels", &ThrowChainOfThree,
            "a.cpp(1): outer\n<because> b.cpp(2): middle\n<because> c.cpp(3): inner"},
        WriteExceptionCase{"UnderAPlainError", &ThrowPlainAroundAChain,
                           "t.cpp(5): top\n<because> p.cpp(4): shown\n<because> a.cpp(1): "
                           "outer\n<because> b.cpp(2): middle\n<because> c.cpp(3): inner"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RuntimeErrorTest, MessagesLeaveEverySourcePlaceOut) {
  EXPECT_EQ(ExceptionMessages(Capture(&ThrowChainOfThree)),
            "outer\n<because> middle\n<because> inner");
  EXPECT_EQ(ExceptionMessages(Capture(&ThrowNestedStd)), "outer\n<because> y");
  EXPECT_EQ(ExceptionMessages(Capture(&ThrowPlainAroundAChain)),
            "top\n<because> shown\n<because> outer\n<because> middle\n<because> inner");
}

TEST(RuntimeErrorTest, WhatIsTheMessageAlone) {
  RuntimeError e("failure [id: 'a']", "file.cpp", 7, "vantorq::Fn");
  EXPECT_STREQ(e.what(), "failure [id: 'a']");
  // Exceptions may be copied on their way to a handler, so the copy has to carry the place as
  // well.
  RuntimeError copy = e;
  EXPECT_EQ(copy.file, e.file);
  EXPECT_EQ(copy.line, 7);
}

namespace inner {
// A static template member in a named namespace inside an unnamed one: the compiler's name for it
// holds a return type, a parameter list and template arguments, all of which the macro has to
// strip.
struct Thrower {
  template <typename T>
  static void Throw(T value) {
    // The macro's argument is a stream expression, so values of different types can be chained
    // into one message.
    VANTORQ_THROW("bad value [value: " << value << ", name: '"
                                       << "n"
                                       << "']");
  }
};
}  // namespace inner

TEST(RuntimeErrorTest, ThrowMacroRecordsSiteAndQualifiedName) {
  try {
    inner::Thrower::Throw(5);
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.message, "bad value [value: 5, name: 'n']");
    EXPECT_STREQ(e.function, "vantorq::{anonymous}::inner::Thrower::Throw");
    EXPECT_NE(std::string(e.file).find("errors_test.cpp"), std::string::npos);
    EXPECT_GT(e.line, 0);
  }
}

TEST(RuntimeErrorTest, QualifiedFunctionNames) {
  // Return type, parameters and the template note in brackets have to go, and no single character
  // marks the cut. A return type can hold spaces and colons of its own, as
  // std::vector<std::pair<int, int> > does, "(anonymous namespace)" brings a parenthesis before
  // the parameter list, and operator() has one in its name.
  struct Case {
    const char* pretty;
    const char* expected;
  } cases[] = {
      {"void vantorq::file::detail::Write(const std::filesystem::path&, const std::string&)",
       "vantorq::file::detail::Write"},
      {"vantorq::Foo::Foo(int)", "vantorq::Foo::Foo"},
      {"std::vector<std::pair<int, int> > vantorq::Bar::Get() const", "vantorq::Bar::Get"},
      {"void vantorq::X<T>::Run(T) [with T = int]", "vantorq::X<T>::Run"},
      {"int main()", "main"},
      {"void vantorq::Op::operator()(int)", "vantorq::Op::operator()"},
      // clang's spellings of the same
      {"static void vantorq::(anonymous namespace)::inner::Thrower::Throw(T) [T = int]",
       "vantorq::{anonymous}::inner::Thrower::Throw"},
      {"void vantorq::X<T>::Run(T) [T = int [3]]", "vantorq::X<T>::Run"},
      {"void vantorq::X<T>::Run(T) [with T = int [3]]", "vantorq::X<T>::Run"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(detail::QualifiedFunctionName(c.pretty), c.expected) << c.pretty;
  }
}

TEST(AssertTest, FailedCheckLogsOneErrorAndGoesOn) {
  test::LogCapture capture;
  // The result is computed after the check: a check that left the function
  // (or threw) would not hand it back.
  auto rangeLength = [](int begin, int end) {
    VANTORQ_ASSERT(end > begin, "invalid range");
    return end - begin;
  };
  // 1 - 2 = -1 can only come from the line after the failed check.
  EXPECT_EQ(rangeLength(2, 1), -1);
  auto errors = capture.AtLevel(logging::kError);
  ASSERT_EQ(errors.size(), 1u);
  const auto& text = errors[0].message;
  EXPECT_EQ(text.rfind("Assertion 'end > begin' failed in ", 0), 0u) << text;
  EXPECT_NE(text.find("errors_test.cpp line "), std::string::npos);
  EXPECT_NE(text.find(": invalid range"), std::string::npos);
  // The record carries the reporting function's location, not the check's.
  EXPECT_NE(errors[0].file.find("assert.cpp"), std::string::npos);
}

TEST(AssertTest, PassingCheckLogsNothing) {
  test::LogCapture capture;
  VANTORQ_ASSERT(1 + 1 == 2, "math");
  EXPECT_TRUE(capture.Records().empty());
}

}  // namespace
}  // namespace vantorq

namespace vantorq {
namespace {

// Under a tracer that passes signals on, as strace and ltrace do, a failed
// check must not end the process.
TEST(AssertTest, FailedCheckUnderATracerThatPassesSignalsOnGoesOn) {
  // The child runs the check and the parent plays the tracer, so a signal that ends the process
  // ends only the child.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Code 3 tells the parent that tracing was refused. _exit leaves at once, without running the
    // exit handlers and buffers the child inherited from the test program.
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(3);
    ::raise(SIGSTOP);
    // Reached only once the parent has seen the stop and continued the child, so the parent is
    // already watching when the check fails.
    int begin = 1, end = 0;
    VANTORQ_ASSERT(end > begin, "traced");
    ::_exit(0);
  }
  int status = 0;
  bool first = true;
  bool trapSeen = false;
  // Each round handles one stop of the child. The loop ends when waitpid reports that the child
  // has exited or was killed.
  for (;;) {
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (!WIFSTOPPED(status)) break;
    int signal = WSTOPSIG(status);
    // The first SIGSTOP is the child's own starting signal. It is replaced by 0, meaning no
    // signal, because passing it on would stop the child again.
    if (first && signal == SIGSTOP) {
      signal = 0;
      first = false;
    }
    // SIGTRAP is noted and still passed on below. Its default action ends a process, so a normal
    // exit shows that the check copes with receiving it.
    if (signal == SIGTRAP) trapSeen = true;
    ::ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
  }
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  // Has to come before the check for 0, or a system that forbids ptrace would fail the test
  // instead of skipping it.
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "ptrace is not permitted here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(trapSeen) << "a debugger would not have been stopped";
}

}  // namespace
}  // namespace vantorq
