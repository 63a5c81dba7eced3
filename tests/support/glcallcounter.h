#pragma once
// Counts calls of selected GL entry points while it lives, by swapping the
// loader's function pointers for counting wrappers (one counter at a time).

#include <cstdint>
#include <string>

namespace vantorq::test {

class GlCallCounter {
 public:
  GlCallCounter();
  ~GlCallCounter();
  GlCallCounter(const GlCallCounter&) = delete;
  GlCallCounter& operator=(const GlCallCounter&) = delete;

  // Calls of one entry point, e.g. "glBindTexture".
  int Count(const std::string& name) const;
  // Calls of all counted entry points.
  int Total() const;
  // Sum of the vertex counts handed to glDrawArrays.
  std::int64_t DrawnVertices() const;
  void Reset();
};

}  // namespace vantorq::test
