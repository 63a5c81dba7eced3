#pragma once
// The uniform integer draw of the level generator. Written out rather than
// taken from std::uniform_int_distribution, whose way of turning engine
// outputs into a number differs between standard libraries: one seed must
// give one level everywhere.

#include <cstdint>

namespace vantorq::random {

// A value in [lo, hi] (lo <= hi) from an engine of 32-bit outputs. Equal
// bounds take no output; the full 32-bit range takes one. Otherwise, with
// n = hi - lo + 1, an output x is taken until x / n < 0xFFFFFFFF / n (or n
// divides 2^32), and the result is lo + x mod n.
template <class Engine>
std::uint32_t UniformIndexDraw(Engine& engine, std::uint32_t lo, std::uint32_t hi) {
  if (lo >= hi) return lo;
  constexpr std::uint32_t kMax = 0xFFFFFFFFu;
  if (hi - lo == kMax) return lo + static_cast<std::uint32_t>(engine());
  const std::uint32_t n = hi - lo + 1;
  const std::uint32_t limit = kMax / n;
  const bool exact = kMax % n == n - 1;
  for (;;) {
    const auto x = static_cast<std::uint32_t>(engine());
    if (exact || x / n < limit) return lo + x % n;
  }
}

}  // namespace vantorq::random
