#pragma once
// The system's own exception type. Throw sites compose the message with a
// stream: VANTORQ_THROW("can't load image [path: '" << p << "']");
// Details follow the lower-case failure text in square brackets.

#include <exception>
#include <iosfwd>
#include <sstream>
#include <string>

namespace vantorq {

struct ErrorBase : public std::exception {
  explicit ErrorBase(std::string msg) : message(std::move(msg)) {}
  ~ErrorBase() override = default;
  const char* what() const noexcept override { return message.c_str(); }
  virtual const std::string& GetMessage() const { return message; }

  std::string message;
};

struct RuntimeError : public ErrorBase {
  // file and function must have static storage (see VANTORQ_FUNCTION_NAME).
  RuntimeError(std::string msg, const char* file, int line, const char* function)
      : ErrorBase(std::move(msg)), file(file), function(function), line(line) {}

  const char* file;
  const char* function;  // qualified name without parameters
  int line;
};

// Writes the exception and the chain of exceptions it nests, innermost last.
void WriteException(std::exception_ptr exception, std::ostream& out);
std::string ExceptionToString(std::exception_ptr exception);

namespace detail {
// Cuts "ret ns::Class::Fn(args) const" down to "ns::Class::Fn".
std::string QualifiedFunctionName(const char* prettyFunction);
// Returns a pointer with static storage to the qualified name; cached per text.
const char* InternFunctionName(const char* prettyFunction);
}  // namespace detail

}  // namespace vantorq

#define VANTORQ_FUNCTION_NAME (::vantorq::detail::InternFunctionName(__PRETTY_FUNCTION__))

#define VANTORQ_THROW(streamExpr)                                                        \
  do {                                                                                   \
    std::ostringstream vantorqThrowText_;                                                \
    vantorqThrowText_ << streamExpr;                                                     \
    throw ::vantorq::RuntimeError(vantorqThrowText_.str(), __FILE__, __LINE__, VANTORQ_FUNCTION_NAME); \
  } while (false)

// Adds context to the exception being handled: the caught one becomes the cause.
#define VANTORQ_THROW_NESTED(streamExpr)                                                 \
  do {                                                                                   \
    std::ostringstream vantorqThrowText_;                                                \
    vantorqThrowText_ << streamExpr;                                                     \
    std::throw_with_nested(::vantorq::RuntimeError(vantorqThrowText_.str(), __FILE__, __LINE__, \
                                                   VANTORQ_FUNCTION_NAME));              \
  } while (false)
