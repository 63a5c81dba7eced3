#include "common/platform/runtimeerror.h"

#include <mutex>
#include <ostream>
#include <unordered_map>

#include "common/platform/plainerror.h"

namespace vantorq {

namespace {
// Rethrows a nested exception if e carries one; returns null otherwise.
template <typename E>
std::exception_ptr NestedOf(const E& e) {
  if (auto nested = dynamic_cast<const std::nested_exception*>(&e)) {
    return nested->nested_ptr();
  }
  return nullptr;
}

void WriteChain(std::exception_ptr current, std::ostream& out, bool withPlaces) {
  bool first = true;
  while (current) {
    try {
      std::rethrow_exception(current);
    } catch (const std::bad_exception&) {
      out << "invalid exception context for WriteException()";
      return;
    } catch (const RuntimeError& e) {
      if (!first) out << "\n<because> ";
      if (withPlaces) out << e.file << "(" << e.line << "): ";
      out << e.message;
      current = NestedOf(e);
    } catch (const std::exception& e) {
      if (!first) out << "\n<because> ";
      out << e.what();
      current = NestedOf(e);
    } catch (...) {
      out << "\n" << (first ? "<" : "\n<because of an ") << "unknown failure>";
      current = nullptr;
    }
    first = false;
  }
}
}  // namespace

void WriteException(std::exception_ptr exception, std::ostream& out) {
  WriteChain(exception, out, true);
}

std::string ExceptionToString(std::exception_ptr exception) {
  std::ostringstream text;
  WriteException(exception, text);
  return text.str();
}

std::string ExceptionMessages(std::exception_ptr exception) {
  std::ostringstream text;
  WriteChain(exception, text, false);
  return text.str();
}

namespace detail {

std::string QualifiedFunctionName(const char* prettyFunction) {
  std::string text = prettyFunction ? prettyFunction : "";
  // Template arguments come last, as " [with T = ...]" (g++) or " [T = ...]"
  // (clang).
  if (!text.empty() && text.back() == ']') {
    int depth = 0;
    for (std::size_t i = text.size(); i-- > 1;) {
      if (text[i] == ']') {
        ++depth;
      } else if (text[i] == '[' && --depth == 0) {
        if (text[i - 1] == ' ') text.erase(i - 1);
        break;
      }
    }
  }
  // clang names an anonymous namespace "(anonymous namespace)", g++
  // "{anonymous}": one spelling, and no blank or parenthesis inside the name.
  const std::string clangAnonymous = "(anonymous namespace)";
  for (auto at = text.find(clangAnonymous); at != std::string::npos;
       at = text.find(clangAnonymous, at)) {
    text.replace(at, clangAnonymous.size(), "{anonymous}");
  }

  // Find the parameter list: the parenthesis matching the last ')'.
  auto close = text.rfind(')');
  if (close == std::string::npos) return text;
  int depth = 0;
  std::size_t open = std::string::npos;
  for (std::size_t i = close + 1; i-- > 0;) {
    if (text[i] == ')')
      ++depth;
    else if (text[i] == '(' && --depth == 0) {
      open = i;
      break;
    }
  }
  if (open == std::string::npos) return text;

  // The name starts after the last blank outside template brackets.
  int angle = 0;
  std::size_t begin = 0;
  for (std::size_t i = open; i-- > 0;) {
    char c = text[i];
    if (c == '>')
      ++angle;
    else if (c == '<')
      --angle;
    else if (c == ' ' && angle == 0) {
      begin = i + 1;
      break;
    }
  }
  // "operator()" style names keep their own parentheses.
  return text.substr(begin, open - begin);
}

const char* InternFunctionName(const char* prettyFunction) {
  static std::mutex mutex;
  static std::unordered_map<const char*, std::string> names;
  std::lock_guard lock(mutex);
  auto [it, inserted] = names.try_emplace(prettyFunction);
  if (inserted) it->second = QualifiedFunctionName(prettyFunction);
  return it->second.c_str();
}

}  // namespace detail
}  // namespace vantorq
