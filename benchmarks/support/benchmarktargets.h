#pragma once
// Stated targets of a benchmark, as counters that scripts/bench.sh reads from
// the program's JSON output and sums up, one line per target:
//   target <name>: <figure> (want <= <bound>) met|MISSED
// A target's name is unique among all benchmarks (prefix it with the
// subject). Report it after the timing loop, from the figures of that run.

#include <benchmark/benchmark.h>

#include <string>

namespace vantorq::bench {

// The figure must not exceed the bound (a cost, a ratio of costs, a count).
inline void TargetAtMost(benchmark::State& state, const std::string& name, double figure,
                         double bound) {
  state.counters["target_" + name] = figure;
  state.counters["want_max_" + name] = bound;
}

// The figure must reach the bound (a speed-up).
inline void TargetAtLeast(benchmark::State& state, const std::string& name, double figure,
                          double bound) {
  state.counters["target_" + name] = figure;
  state.counters["want_min_" + name] = bound;
}

// The benchmark's own real time per iteration, in milliseconds, must not
// exceed the bound; bench.sh takes the figure from the run's timing.
inline void TimeTargetAtMostMs(benchmark::State& state, const std::string& name, double bound) {
  state.counters["want_max_ms_" + name] = bound;
}

}  // namespace vantorq::bench
