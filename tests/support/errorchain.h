#pragma once
// The messages of an exception and of every exception nested in it, outermost
// first, for tests that check a loader's whole report.

#include <exception>
#include <string>
#include <vector>

namespace vantorq::test {

inline void CollectErrorChain(const std::exception& error, std::vector<std::string>& out) {
  out.emplace_back(error.what());
  try {
    std::rethrow_if_nested(error);
  } catch (const std::exception& inner) {
    CollectErrorChain(inner, out);
  } catch (...) {
    out.emplace_back("<unknown failure>");
  }
}

inline std::vector<std::string> ErrorChain(const std::exception& error) {
  std::vector<std::string> out;
  CollectErrorChain(error, out);
  return out;
}

// The chain of what the callable throws; empty when it throws nothing.
template <class F>
std::vector<std::string> ErrorChainOf(F&& callable) {
  try {
    callable();
  } catch (const std::exception& error) {
    return ErrorChain(error);
  }
  return {};
}

}  // namespace vantorq::test
